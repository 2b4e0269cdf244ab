/*
 * Checks what a sing does: it finds at most one thing in reach, starts the banner, sounds a call,
 * queues an echo and a chime, and draws random numbers for the throw and the answering birds. Some
 * tests call sing() directly to look at its results alone; others raise the click counter and run
 * a step, so that the banner's hold on clicks and flight takes part. The player is placed over
 * open sea first, because things are then positioned relative to the player. Exact times,
 * velocities and random draws are compared, so reordering the draws or events breaks these tests.
 */
#include "test_player_support.h"

#include <algorithm>
#include <cmath>

using skerrows::Game;
using namespace playertest;

namespace
{
    // Returns the lowest matching index, or -1 when the world has no thing of that kind, so
    // callers must check before indexing.
    int firstThingOfKind (const Game& game, int kind)
    {
        for (int i = 0; i < skerrows::numThings; ++i)
            if (game.things[i].kind == kind)
                return i;
        return -1;
    }

    // Raises the counter and nothing more; the click takes effect in the next step(), which brings
    // seenSing level with it.
    void clickSing (Game& game) { game.singClicks.fetch_add (1); }
}

class PlayerSing : public PlayerTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the search for sea reads the terrain of the
        // game it builds.
        PlayerTest::SetUp();
        findOpenSea (seaX, seaZ);
    }

    /** Moves thing i to the player's position plus (dx, dz). */
    void putThing (int i, double dx, double dz)
    {
        // The offset is taken from where the player is now, so placeAt() must come before this
        // call. Wrapping keeps the thing in the world's range when the player is near an edge.
        game->things[i].x = (float) skerrows::wrapX (game->x + dx);
        game->things[i].z = (float) skerrows::wrapZ (game->z + dz);
    }

    /** A fresh world, as for a new test. */
    void restart()
    {
        // Calls the fixture's own hooks by hand, so that a find, its count or its banner cannot
        // leak from one table row into the next.
        TearDown();
        SetUp();
    }

    double seaX = 0.0, seaZ = 0.0;
};

//==============================================================================
TEST_F (PlayerSing, FindTable)
{
    // Heights are measured from the thing's display height; kind 0 is found at any altitude.
    struct Case
    {
        const char* name;
        int kind;
        double horizontal;
        double above;          // player altitude over the thing's display height (kind 0: absolute)
        bool found;
    };

    // Reach is a distance of 7 in three dimensions, except for kind 0, where height is ignored.
    // With 3 across, 6.3 up gives sqrt(9 + 39.69), about 6.98, and is found; 6.4 up gives about
    // 7.07 and is not.
    const Case cases[] = {
        { "shore thing, high above, just inside", 0, 6.9, 1000.0, true },
        { "shore thing just outside 7", 0, 7.01, 40.0, false },
        { "sea-floor thing, 3 across and 5 up", 5, 3.0, 5.0, true },
        { "sea-floor thing, 3 across and 6.3 up", 5, 3.0, 6.3, true },
        { "sea-floor thing, 3 across and 6.3 down", 5, 3.0, -6.3, true },
        { "sea-floor thing, 3 across and 6.4 up", 5, 3.0, 6.4, false },
        { "sea-floor thing, 7.5 across", 5, 7.5, 0.0, false },
        { "sky thing, right below it", 2, 0.0, -6.9, true },
        { "sky thing, 8 below", 2, 0.0, -8.0, false },
        { "floating thing, 2 across, 4 up", 1, 2.0, 4.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();

        const int i = firstThingOfKind (*game, c.kind);
        ASSERT_GE (i, 0);

        // The player is placed twice: here to give putThing() its origin, and again below once the
        // thing's display height is known. The horizontal position is the same both times.
        placeAt (seaX, seaZ, 100.0, false);
        // The factors 0.6 and 0.8 split the distance over both axes without changing it: 7.01
        // becomes 4.206 and 5.608, whose hypotenuse is 7.01 again.
        putThing (i, c.horizontal * 0.6, c.horizontal * 0.8);

        const double display = c.kind == 0 ? 0.0 : (double) game->thingY (i);
        placeAt (seaX, seaZ, display + c.above, false);

        game->sing();

        EXPECT_EQ (game->things[i].found != 0, c.found);
        EXPECT_EQ (game->foundCount, c.found ? 1 : 0);
        EXPECT_FLOAT_EQ (game->foundBanner, c.found ? 2.8f : 0.0f);
        // The level and the hint bit are set whether or not anything was found; the banner depends
        // on a find.
        EXPECT_FLOAT_EQ (game->singLevel, 1.0f);
        EXPECT_NE (game->hintsSeen.load() & 2, 0);
    }
}

TEST_F (PlayerSing, TwoThingsInRangeAreFoundOneSingAtATime)
{
    placeAt (seaX, seaZ, 30.0, false);
    const int a = 3, b = 5;
    // Thing b is the nearer across, at 2.0 against about 2.24 for a, so a win for a shows that
    // index decides and not distance.
    putThing (b, 2.0, 0.0);
    putThing (a, 2.0, 1.0);

    const double heading = game->heading = 1.25f;
    game->dayPhase = 0.61f;
    game->things[a].isle = 17;

    clickSing (*game);
    step();

    ASSERT_EQ (game->things[a].found, 1) << "the lower index wins";
    EXPECT_EQ (game->things[b].found, 0);
    EXPECT_EQ (game->things[a].foundOrder, 1);
    EXPECT_FLOAT_EQ (game->things[a].foundX, (float) game->x);
    EXPECT_FLOAT_EQ (game->things[a].foundZ, (float) game->z);
    EXPECT_FLOAT_EQ (game->things[a].foundHeading, (float) heading);
    EXPECT_FLOAT_EQ (game->things[a].foundDay, 0.61f);
    EXPECT_EQ (game->things[a].foundIsle, 17);

    // A click during the banner is taken and does not sing, now or later.
    const auto callsBefore = noteOns (3).size();
    // Half a second at 60 steps a second, well inside the banner's 2.8 seconds.
    steps (30);
    clickSing (*game);
    step();
    EXPECT_EQ (game->seenSing, game->singClicks.load());
    EXPECT_EQ (noteOns (3).size(), callsBefore);
    EXPECT_EQ (game->things[b].found, 0);

    // The banner lasts 168 steps and about 32 have passed, so 200 more outlast it. A click that
    // had merely been put off would find b here. The bird can move again by then, which is why b
    // is set beside it afresh.
    steps (200);
    EXPECT_FLOAT_EQ (game->foundBanner, 0.0f);
    EXPECT_EQ (game->things[b].found, 0);

    // After the banner the next click finds the other.
    putThing (b, 1.0, 1.0);
    clickSing (*game);
    step();
    EXPECT_EQ (game->things[b].found, 1);
    EXPECT_EQ (game->things[b].foundOrder, 2);
    EXPECT_EQ (game->foundCount, 2);
}

TEST_F (PlayerSing, BirdHangsStillDuringTheBanner)
{
    placeAt (seaX, seaZ, 30.0, false);
    // Set after placeAt(), which zeroes the speed. Together with the held, off-centre pointer it
    // gives the bird motion that the banner must suppress.
    game->speed = 15.0f;
    putThing (0, 1.0, 1.0);
    pointer (0.8f, -0.8f, true, true);

    clickSing (*game);
    step();
    ASSERT_EQ (game->things[0].found, 1);

    const double hx = game->x, hz = game->z, halt = game->altitude;
    const float heading = game->heading, speed = game->speed;
    // 2.8 seconds at 60 steps a second make 168 steps. The checks fall at 166 and 170, leaving two
    // steps either side for rounding in the countdown.
    const int banner = (int) std::ceil (2.8f * 60.0f);

    steps (banner - 2);
    EXPECT_EQ (game->x, hx);
    EXPECT_EQ (game->z, hz);
    EXPECT_EQ (game->altitude, halt);
    EXPECT_EQ (game->heading, heading);
    EXPECT_EQ (game->speed, speed);

    steps (4);
    EXPECT_NE (game->x, hx) << "flight resumes after the banner";
}

TEST_F (PlayerSing, HundredthFindBuildsTheVillageOnce)
{
    placeAt (seaX, seaZ, 30.0, false);

    const int last = 42;
    for (int i = 0; i < skerrows::numThings; ++i)
        game->things[i].found = i == last ? 0 : 1;
    // The flags are written directly, so the count must be set to agree with them: 99 found and
    // one left.
    game->foundCount = 99;
    game->village = 0;
    game->villageBirdCount = 0;
    ASSERT_EQ (game->isleStates[skerrows::villageIsle].gone, 1);
    // Values unlike the expected 0 and 1, so that the reset of the isle can be seen.
    game->isleStates[skerrows::villageIsle].timer = 12.0f;
    game->isleStates[skerrows::villageIsle].fade = 0.3f;

    putThing (last, 3.0, 0.0);
    game->sing();

    EXPECT_EQ (game->foundCount, 100);
    EXPECT_EQ (game->things[last].foundOrder, 100);
    EXPECT_EQ (game->village, 1);
    EXPECT_EQ (game->villageBirdCount, 14);
    EXPECT_EQ (game->isleStates[skerrows::villageIsle].gone, 0);
    EXPECT_FLOAT_EQ (game->isleStates[skerrows::villageIsle].timer, 0.0f);
    EXPECT_FLOAT_EQ (game->isleStates[skerrows::villageIsle].fade, 1.0f);

    // Nothing is left to find: later sings change nothing and the village is not made again.
    game->villageBirds[0].x = 1.0;
    // Marker values: building the village again would put the count back to 14 and move the bird.
    game->villageBirdCount = 3;
    // Cleared so that a running banner cannot be the reason why nothing is found.
    game->foundBanner = 0.0f;
    EXPECT_EQ (game->findThing (game->currentVoicing), -1);
    game->sing();
    EXPECT_EQ (game->foundCount, 100);
    EXPECT_EQ (game->villageBirds[0].x, 1.0);
    EXPECT_EQ (game->villageBirdCount, 3);
}

//==============================================================================
TEST_F (PlayerSing, CallEchoAndChimeAreTheirEvents)
{
    placeAt (seaX, seaZ, 100.0, false);
    game->time = 50.0;
    putThing (7, 2.0, 2.0);
    // Kind 0 is found at any altitude, so the find, and with it the chime, does not depend on the
    // height of 100.
    game->things[7].kind = 0;

    // Must use the same place and altitude as the sing, or the expected notes differ. At least two
    // notes are needed, because the echo takes the one before the last.
    const auto v = game->voicing (game->zoneDeg (game->x, game->z), 100.0f, false, false, false);
    ASSERT_GE (v.count, 2);

    const std::uint32_t before = game->rng.state;
    game->sing();
    EXPECT_EQ (drawsBetween (before, game->rng.state), 1) << "one draw for the throw, no bird near";

    // The call is the voicing's last note placed from 78 up, and the asserts hold it within the
    // twelve semitones 78 to 89. The echo is placed from 73.
    const int call = Game::placeNote (v.notes[v.count - 1], 78);
    const int echo = Game::placeNote (v.notes[v.count - 2], 73);
    ASSERT_GE (call, 78);
    ASSERT_LE (call, 89);

    // The call sounds now on the wildlife channel.
    const auto calls = noteOns (3);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].data1, call);
    EXPECT_EQ (calls[0].data2, 57) << "0.9 x 0.5 of 127";

    // Echo then chime, queued in that order.
    const auto queued = noteOnEvents();
    ASSERT_EQ ((int) queued.size(), 1 + v.count);

    EXPECT_DOUBLE_EQ (queued[0].time, 50.16);
    EXPECT_EQ (queued[0].kind, 4);
    EXPECT_EQ (queued[0].note, echo);
    EXPECT_EQ (queued[0].program, -1);
    EXPECT_FLOAT_EQ (queued[0].velocity, 0.4f);
    EXPECT_FLOAT_EQ (queued[0].duration, 1.4f);
    EXPECT_EQ (queued[0].handle.voice, -1);

    for (int i = 0; i < v.count; ++i)
    {
        const auto& e = queued[(size_t) (1 + i)];
        EXPECT_DOUBLE_EQ (e.time, 50.0 + 0.3 + 0.13 * i);
        EXPECT_EQ (e.kind, 1);
        EXPECT_EQ (e.note, v.notes[i] + 12);
        EXPECT_EQ (e.program, -1);
        EXPECT_FLOAT_EQ (e.velocity, 0.5f);
        EXPECT_FLOAT_EQ (e.duration, 2.0f);
    }

    // When due they play: the echo on the wildlife channel, the chime on the steps channel.
    game->midiOutQueue.clear();
    // Falls between the echo at 50.16 and the first chime note at 50.3, so the echo plays alone.
    // The queue was cleared first to drop the call, which is on the same channel.
    game->time = 50.2;
    game->runEvents();
    const auto echoes = noteOns (3);
    ASSERT_EQ (echoes.size(), 1u);
    EXPECT_EQ (echoes[0].data1, echo);
    // The product is 45.72, so the velocity is rounded and not cut off.
    EXPECT_EQ (echoes[0].data2, 46) << "0.9 x 0.4 of 127";

    // Late enough for six chime notes, the sixth being due at 50.3 + 5 x 0.13 = 50.95.
    game->time = 51.0;
    game->runEvents();
    std::vector<int> heard, wanted;
    for (const auto& m : noteOns (1))
    {
        heard.push_back (m.data1);
        EXPECT_EQ (m.data2, 79) << "1.25 x 0.5 of 127";
    }
    for (int i = 0; i < v.count; ++i)
        wanted.push_back (v.notes[i] + 12);
    // Both lists are sorted because this compares which notes sound, not their order.
    std::sort (heard.begin(), heard.end());
    std::sort (wanted.begin(), wanted.end());
    EXPECT_EQ (heard, wanted);
}

TEST_F (PlayerSing, FullEventPoolDropsEchoAndChimeWithoutHarm)
{
    placeAt (seaX, seaZ, 100.0, false);
    putThing (7, 2.0, 2.0);

    Game::Event filler;
    // Far in the future, so no filler falls due and frees a place.
    filler.time = 1.0e9;
    filler.type = 1;
    // Stops at the capacity, so filling never reallocates and the storage pointer taken next stays
    // a fair reference.
    while (game->events.size() < game->events.capacity())
        game->events.push_back (filler);

    const auto* storage = game->events.data();
    const auto size = game->events.size();

    game->sing();

    EXPECT_EQ (game->events.size(), size);
    EXPECT_EQ (game->events.data(), storage) << "the pool never grows";
    EXPECT_EQ (game->things[7].found, 1) << "the find itself still happens";
    EXPECT_TRUE (noteOns (3).empty()) << "a call with no room for its note-off would hang";
    for (const auto& e : game->events)
        EXPECT_EQ (e.time, 1.0e9);
}

TEST_F (PlayerSing, ThrowAndAnswersDrawInOrder)
{
    placeAt (seaX, seaZ, 100.0, false);
    game->time = 10.0;

    // Bird 0 is of the player's own mode, bird 1 of another within 500, bird 2 beyond it.
    game->modeBirdCount = 3;
    // 499 and 501 straddle the answering distance of 500.
    const double offsets[3] = { 50.0, 499.0, 501.0 };
    const int species[3] = { 1, 4, 5 };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = game->modeBirds[i];
        b.species = species[i];
        b.x = skerrows::wrapX (game->x + offsets[i]);
        b.z = game->z;
        // A marker that shows which birds had their next song rescheduled.
        b.nextSong = -5.0f;
    }

    // A copy of the generator predicts the draws without disturbing the game's own. The throw's
    // draw comes first, then the answer's.
    skerrows::Random expected = game->rng;
    const float u = expected.draw();
    const float a = expected.draw();

    game->sing();

    EXPECT_EQ (game->rng.state, expected.state) << "one draw for the throw, one per answer";
    EXPECT_EQ (game->throwRequests.count, 1);
    EXPECT_FLOAT_EQ (game->throwRequests.u, u);
    EXPECT_FLOAT_EQ (game->throwRequests.gate, 0.9f);

    EXPECT_FLOAT_EQ (game->modeBirds[0].nextSong, -5.0f);
    // The answer comes 0.7 seconds after the sing plus up to 0.8 scaled by the draw: a draw of 0.5
    // gives 11.1.
    EXPECT_FLOAT_EQ (game->modeBirds[1].nextSong, (float) (10.0 + 0.7 + 0.8 * (double) a));
    EXPECT_FLOAT_EQ (game->modeBirds[2].nextSong, -5.0f);

    // With the space amount below 0.05 nothing is thrown, but the draws are the same.
    game->spaceTarget = 0.04f;
    // The throw's number is drawn even when unused, so the space setting does not shift later
    // random results.
    expected = game->rng;
    expected.draw();
    expected.draw();
    game->sing();
    EXPECT_EQ (game->rng.state, expected.state);
    EXPECT_EQ (game->throwRequests.count, 1);
}

TEST_F (PlayerSing, HundredthFindLeavesAnExistingVillageAlone)
{
    placeAt (seaX, seaZ, 30.0, false);

    for (int i = 0; i < skerrows::numThings; ++i)
        game->things[i].found = i == 0 ? 0 : 1;
    game->foundCount = 99;
    game->village = 1;
    // Called by hand because setting the flag alone makes no birds; the changed position below
    // then marks this village as the existing one.
    game->makeVillage();
    game->villageBirds[3].x = 2.0;

    putThing (0, 1.0, 0.0);
    game->sing();

    EXPECT_EQ (game->foundCount, 100);
    EXPECT_EQ (game->villageBirds[3].x, 2.0) << "the village birds are not made again";
}
