/*
 * Checks how a visited isle with an unfound thing fades and then moves while the player is away.
 * The tests build a Fading world, step it through fadeIsles at 60 ticks a second and look at the
 * isle's timer, fade, gone and visited. The isle stays whole up to 240 s, fades to nothing over
 * the next 60 s and moves at 300 s. An unchanged random state shows that no move was tried.
 */
#include "test_worldbuild_support.h"

#include <limits>

using skerrows::Game;
using namespace worldbuildtest;

namespace
{
    /** A world with one visited isle whose thing is unfound, and the player 5000 away. */
    struct Fading
    {
        // The order of these three members matters: they are initialised as declared, so thing
        // needs the built game and isle needs thing.
        std::unique_ptr<Game> game = makeWorld (1);
        int thing = shoreThing (*game);
        int isle = game->things[thing].isle;

        Fading()
        {
            game->isleStates[isle].visited = 1;
            standAway();
        }

        void standAway()
        {
            const auto& s = game->isles[(size_t) isle];
            game->x = skerrows::wrapX (s.x + 5000.0);
            game->z = s.z;
            game->altitude = 0.0;
        }

        void blockEverywhere()
        {
            // In a world of 63000 by 42000 this radius makes every gap to row 1006 negative, so no
            // place is clear. gone is reset because a gone row would not block.
            game->isles[1006].radius = 1.0e6f;
            game->isleStates[1006].gone = 0;
        }

        void unblock() { game->isles[1006] = skerrows::baseSkerrows()[1006]; }

        void run (int ticks) { for (int i = 0; i < ticks; ++i) game->fadeIsles(); }

        const skerrows::IsleState& state() const { return game->isleStates[isle]; }
    };
}

TEST (WorldFading, AVisitedIsleStaysWholeThenFadesThenMoves)
{
    Fading f;
    const float x0 = f.game->isles[(size_t) f.isle].x;
    const float z0 = f.game->isles[(size_t) f.isle].z;

    struct Step { int ticks; float fade; };
    // Ticks add up from row to row. Past 240 s the fade is (300 - timer) / 60, so 270 s gives 30 /
    // 60 = 0.5 and 299 s gives 1 / 60.
    const Step table[] = {
        { 60 * 60, 1.0f },        // 60 s
        { 60 * 180, 1.0f },       // 240 s: still whole
        { 60 * 30, 0.5f },        // 270 s: half gone
        { 60 * 29, 1.0f / 60.0f },// 299 s
    };

    int total = 0;
    for (const auto& step : table)
    {
        f.run (step.ticks);
        total += step.ticks;
        EXPECT_NEAR (f.state().timer, total / 60.0f, 0.05f) << total;
        EXPECT_NEAR (f.state().fade, step.fade, 0.01f) << total;
        EXPECT_EQ (f.state().visited, 1);
        EXPECT_EQ (f.game->isles[(size_t) f.isle].x, x0);
    }

    // Within the last second the isle moves, whole again and no longer visited.
    int more = 0;
    // Rounding in the timer may shift the move a few ticks from the nominal 60; the bound of 120
    // ends the loop if no move comes.
    while (f.game->isles[(size_t) f.isle].x == x0 && more < 120)
    {
        f.run (1);
        ++more;
    }
    EXPECT_LE (more, 70);
    EXPECT_TRUE (f.game->isles[(size_t) f.isle].x != x0 || f.game->isles[(size_t) f.isle].z != z0);
    EXPECT_EQ (f.state().visited, 0);
    EXPECT_EQ (f.state().gone, 0);
    EXPECT_EQ (f.state().timer, 0.0f);
    EXPECT_EQ (f.state().fade, 1.0f);
    EXPECT_EQ (f.game->things[f.thing].isle, f.isle) << "its thing went with it";
}

TEST (WorldFading, TheTimerWaitsWhileThePlayerIsNear)
{
    Fading f;
    f.run (600);
    const float timer = f.state().timer;
    const auto state = f.game->rng.state;

    const auto& s = f.game->isles[(size_t) f.isle];
    // At 999 the timer is held and at 1001 it runs. It keeps its 10 s instead of restarting,
    // though 400 s away would be enough to fade and move the isle.
    f.game->x = skerrows::wrapX (s.x + 999.0);
    f.run (60 * 400);
    EXPECT_EQ (f.state().timer, timer);
    EXPECT_EQ (f.state().fade, 1.0f);
    EXPECT_EQ (f.game->rng.state, state);

    f.game->x = skerrows::wrapX (s.x + 1001.0);
    f.run (60);
    EXPECT_GT (f.state().timer, timer);
}

TEST (WorldFading, IslesThatAreNotVisitedOrHaveNoUnfoundThingNeverFade)
{
    Fading f;

    // Not visited: left alone.
    f.game->isleStates[f.isle].visited = 0;
    f.run (60 * 400);
    EXPECT_EQ (f.state().timer, 0.0f);
    EXPECT_EQ (f.state().fade, 1.0f);

    // Visited, but its thing is found: restored and kept visited.
    f.game->isleStates[f.isle] = { 1, 0, {}, 250.0f, 0.8f };
    f.game->things[f.thing].found = 1;
    f.run (1);
    EXPECT_EQ (f.state().visited, 1);
    EXPECT_EQ (f.state().timer, 0.0f);
    EXPECT_EQ (f.state().fade, 1.0f);
    f.run (60 * 400);
    EXPECT_EQ (f.state().fade, 1.0f);
}

TEST (WorldFading, AFailedMoveLeavesTheIsleGoneAndItTriesEveryTick)
{
    Fading f;
    f.blockEverywhere();
    const float x0 = f.game->isles[(size_t) f.isle].x;

    f.run (60 * 300 + 60);
    EXPECT_EQ (f.state().gone, 1);
    EXPECT_EQ (f.state().fade, 0.0f);
    EXPECT_EQ (f.game->isles[(size_t) f.isle].x, x0);

    // Each tick spends a full round of tries.
    for (int t = 0; t < 3; ++t)
    {
        const auto before = f.game->rng.state;
        f.run (1);
        // A try draws at least once, to pick a row, so 240 tries cost at least 240 draws; tries
        // that get past the row check cost more.
        EXPECT_GE (drawsBetween (before, f.game->rng.state), 240);
        EXPECT_EQ (f.state().gone, 1);
    }

    // Once there is room, the next tick moves it.
    f.unblock();
    f.run (1);
    EXPECT_EQ (f.state().gone, 0);
    EXPECT_EQ (f.state().visited, 0);
    EXPECT_NE (f.game->isles[(size_t) f.isle].x, x0);
}

TEST (WorldFading, AGoneIsleReturnsWhenItsThingIsFound)
{
    Fading f;
    f.blockEverywhere();
    f.run (60 * 301);
    ASSERT_EQ (f.state().gone, 1);

    f.game->things[f.thing].found = 1;
    const auto state = f.game->rng.state;
    f.run (1);
    EXPECT_EQ (f.state().gone, 0);
    // A gone isle comes back unvisited, while one that was still fading stays visited when its
    // thing is found.
    EXPECT_EQ (f.state().visited, 0);
    EXPECT_EQ (f.state().timer, 0.0f);
    EXPECT_EQ (f.state().fade, 1.0f);
    EXPECT_EQ (f.game->rng.state, state) << "no relocation was tried";
}

TEST (WorldFading, OnlyAuthoredIslesFadeAndLoadedTimersThatAreNotSecondsStartOver)
{
    Fading f;
    f.game->isleStates[f.isle].visited = 0;

    // An islet marked visited is not the fading rule's business.
    f.game->isleStates[700].visited = 1;
    f.game->isleStates[700].timer = 299.99f;
    f.run (600);
    EXPECT_EQ (f.game->isleStates[700].timer, 299.99f);

    f.game->isleStates[f.isle] = { 1, 0, {}, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    // NaN plus a tick is still NaN, so the timer has to restart from zero before 60 ticks can
    // bring it to 1 s.
    f.run (60);
    EXPECT_NEAR (f.state().timer, 1.0f, 1e-3f);
    EXPECT_EQ (f.state().fade, 1.0f);
}
