#include "test_player_support.h"

#include <algorithm>
#include <cmath>

using skerrows::Game;
using namespace playertest;

namespace
{
    constexpr float twoPi = 6.2831855f;
}

class PlayerFlight : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        findOpenSea (seaX, seaZ);
    }

    double seaX = 0.0, seaZ = 0.0;
};

//==============================================================================
TEST_F (PlayerFlight, CeilingStopsClimbing)
{
    // Full climb from 2200: the bird eases toward 2400 and never passes it.
    placeAt (seaX, seaZ, 2200.0, false);
    game->speed = 15.0f;
    pointer (0.0f, -1.0f, true);

    double highest = 0.0;
    for (int i = 0; i < 60 * 90; ++i)
    {
        step();
        highest = std::max (highest, game->altitude);
    }
    EXPECT_LT (highest, 2400.0);
    EXPECT_GT (highest, 2300.0);

    // Above the ceiling the climb target is 0: a bird that does not climb stays where it is.
    placeAt (seaX, seaZ, 2401.0, false);
    game->speed = 15.0f;
    for (int i = 0; i < 600; ++i)
    {
        step();
        EXPECT_LE (game->climb, 0.0f);
    }
    EXPECT_LE (game->altitude, 2401.0);
}

TEST_F (PlayerFlight, SeaSurfaceFloatsOrDivesAtThePointerThreshold)
{
    struct Case { float pointerY; double altitude; bool under; };
    const Case cases[] = {
        { 0.0f, 0.6, false },
        { 0.3f, 0.6, false },
        { 0.31f, -0.5, true },
        { 0.9f, -0.5, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointerY);
        placeAt (seaX, seaZ, 0.6, false);
        game->climb = -0.3f;
        game->speed = 14.0f;
        pointer (0.0f, c.pointerY, true);
        step();

        EXPECT_DOUBLE_EQ (game->altitude, c.altitude);
        EXPECT_EQ (game->underWater, c.under);
        EXPECT_FALSE (game->onLand);
        if (! c.under)
        {
            EXPECT_GE (game->climb, 0.0f) << "a floating bird does not sink";
        }
    }
}

TEST_F (PlayerFlight, SwimsSlowlyAndBurstsOut)
{
    placeAt (seaX, seaZ, -20.0, false);
    game->speed = 14.0f;
    pointer (0.0f, 0.0f, true);
    steps (60 * 20);
    const float cruise = 15.0f; // gull
    EXPECT_NEAR (game->speed, 0.44f * cruise, 0.05f);
    EXPECT_TRUE (game->underWater);

    // Pointer up: the bird rises; the tick it reaches the surface it bursts out.
    pointer (0.0f, -0.5f, true);
    bool burst = false;
    for (int i = 0; i < 60 * 30 && ! burst; ++i)
    {
        const bool wasUnder = game->underWater;
        step();
        if (wasUnder && ! game->underWater)
        {
            burst = true;
            EXPECT_GE (game->climb, 3.5f);
        }
    }
    EXPECT_TRUE (burst);
}

TEST_F (PlayerFlight, DeadZoneGivesNoSteering)
{
    struct Case { float px, py; bool turns, climbs; };
    const Case cases[] = {
        { 0.059f, -0.059f, false, false },
        { -0.059f, 0.059f, false, false },
        { 0.06f, 0.0f, true, false },
        { 0.0f, -0.06f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.px << ", " << c.py);
        placeAt (seaX, seaZ, 300.0, false);
        game->heading = 1.0f;
        game->speed = 15.0f;
        game->bank = 0.0f;
        pointer (c.px, c.py, true);
        steps (30);

        EXPECT_EQ (game->heading != 1.0f, c.turns);
        EXPECT_EQ (game->bank != 0.0f, c.turns);
        EXPECT_EQ (game->climb > 0.0f, c.climbs);
        if (! c.climbs)
        {
            EXPECT_EQ (game->climb, 0.0f);
        }
    }

    // A pointer outside the surface with the button up does not steer at all.
    placeAt (seaX, seaZ, 300.0, false);
    game->heading = 1.0f;
    pointer (0.9f, -0.9f, false);
    steps (30);
    EXPECT_EQ (game->heading, 1.0f);
    EXPECT_EQ (game->climb, 0.0f);
}

TEST_F (PlayerFlight, HeadingAndPhasesStayWrapped)
{
    placeAt (seaX, seaZ, 300.0, false);
    game->speed = 15.0f;
    game->heading = 4.0e6f; // far beyond where a 1/60 s turn still changes a float
    pointer (1.0f, 0.0f, true, true);

    step();
    ASSERT_GE (game->heading, 0.0f);
    ASSERT_LT (game->heading, twoPi);

    // Small steering steps act again, and the values stay in [0, 2 pi) however long it flies.
    const float before = game->heading;
    step();
    EXPECT_NEAR (std::remainder (game->heading - before, twoPi), 0.95f / 60.0f, 1.0e-5f);

    for (int i = 0; i < 60 * 60; ++i)
    {
        step();
        ASSERT_GE (game->heading, 0.0f);
        ASSERT_LT (game->heading, twoPi);
        ASSERT_GE (game->wingPhase, 0.0f);
        ASSERT_LT (game->wingPhase, twoPi);
    }

    EXPECT_EQ (Game::wrapAngle (-0.0f), 0.0f);
    EXPECT_NEAR (Game::wrapAngle (-0.5f), twoPi - 0.5f, 1.0e-6f);
    EXPECT_LT (Game::wrapAngle (-1.0e-9f), twoPi);
    EXPECT_EQ (Game::wrapAngle (std::nanf ("")), 0.0f);
}

TEST_F (PlayerFlight, HeldButtonFliesFastWithStrokes)
{
    placeAt (seaX, seaZ, 300.0, false);
    game->speed = 15.0f;
    pointer (0.0f, 0.0f, true, true);
    game->strokeTimer = 0.0f;

    int strokes = 0;
    for (int i = 0; i < 60 * 10; ++i)
    {
        const float before = game->strokeTimer;
        step();
        if (game->strokeTimer > before)
        {
            ++strokes;
            EXPECT_FLOAT_EQ (game->wingPhase, 1.2f);
        }
    }
    EXPECT_NEAR (strokes, 15, 1) << "one stroke per 0.6667 s";
    EXPECT_NEAR (game->speed, 30.0f, 1.0f);
    EXPECT_GT (game->flap, 0.55f);
    EXPECT_NE (game->hintsSeen.load() & 8, 0);

    pointer (0.0f, 0.0f, true, false);
    step();
    EXPECT_EQ (game->strokeTimer, 0.0f);
}

//==============================================================================
TEST_F (PlayerFlight, LandsOnGroundOrSkimsWhenHeld)
{
    double lx = 0.0, lz = 0.0;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findHighLand (lx, lz, isle));
    const float g = groundAt (lx, lz);

    // Held: the bird skims 1.4 above the ground.
    placeAt (lx, lz, g + 1.0, false);
    pointer (0.0f, 0.0f, true, true);
    step();
    EXPECT_FALSE (game->onLand);
    EXPECT_NEAR (game->altitude, game->terrain.height (game->x, game->z) + 1.4, 1.0e-4);

    // Not held and not climbing: it lands, and the isle under it counts as visited.
    game->isleStates[isle].visited = 0;
    placeAt (lx, lz, g + 1.0, false);
    game->stepCount = 5;
    pointer (0.0f, 0.0f, false);
    step();
    EXPECT_TRUE (game->onLand);
    EXPECT_EQ (game->perched, 0);
    EXPECT_EQ (game->climb, 0.0f);
    EXPECT_EQ (game->stepCount, 0);
    EXPECT_EQ (game->isleStates[game->terrain.picked[0].isle].visited, 1);
    EXPECT_EQ (game->terrain.picked[0].isle, isle);

    // On the ground it stands still.
    step();
    EXPECT_TRUE (game->onLand);
    EXPECT_EQ (game->speed, 0.0f);
    EXPECT_NEAR (game->altitude, game->terrain.height (game->x, game->z), 1.0e-4);
}

TEST_F (PlayerFlight, PerchedBirdFallsWhenItsTreeGoes)
{
    double tx = 0.0, tz = 0.0;
    float top = 0.0f;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findTree (tx, tz, top, isle));

    // Gliding down onto the crown perches.
    placeAt (tx, tz, top + 1.0, false);
    game->speed = 0.0f;
    game->climb = -0.5f;
    pointer (0.0f, 0.0f, false);
    step();
    ASSERT_TRUE (game->onLand);
    ASSERT_EQ (game->perched, 1);
    EXPECT_NEAR (game->altitude, top, 0.01);

    steps (10);
    EXPECT_EQ (game->perched, 1);
    EXPECT_NEAR (game->altitude, game->treeTop (game->x, game->z), 1.0e-4);

    // The isle goes: no crown is left, the bird falls off.
    game->isleStates[isle].gone = 1;
    step();
    EXPECT_EQ (game->perched, 0);
    EXPECT_FALSE (game->onLand);
    EXPECT_EQ (game->climb, -1.0f);
    EXPECT_EQ (game->speed, 4.0f);
}

TEST_F (PlayerFlight, ShallowSeaFloorHoldsTheDiverUp)
{
    // Find a point of shallow water near a shore, where the floor lies less than 0.5 below the
    // dive depth.
    double sx = 0.0, sz = 0.0;
    bool found = false;
    for (int i = 65; i < skerrows::numAuthoredIsles && ! found; ++i)
    {
        const auto& row = game->isles[(size_t) i];
        for (double r = row.radius * 0.9; r < row.radius * 1.6 && ! found; r += 0.5)
        {
            const double px = row.x + r, pz = row.z;
            const float g = groundAt (px, pz);
            if (g < -1.25f && g > -1.45f)
            {
                sx = px;
                sz = pz;
                found = true;
            }
        }
    }
    ASSERT_TRUE (found);
    const float g = groundAt (sx, sz);

    placeAt (sx, sz, 0.6, false);
    game->heading = 0.0f;
    game->speed = 0.0f;
    game->climb = -0.1f;
    pointer (0.0f, 0.9f, true);
    step();
    EXPECT_NEAR (game->altitude, (double) g + 1.0, 0.01);
    EXPECT_TRUE (game->underWater);
}

//==============================================================================
TEST_F (PlayerFlight, WalkingStepsAndRefusesTheSea)
{
    double lx = 0.0, lz = 0.0;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findHighLand (lx, lz, isle));

    placeAt (lx, lz, groundAt (lx, lz), true);
    game->heading = 0.3f;
    pointer (0.0f, 0.0f, true, true, true);
    game->midiOutQueue.clear();

    const double x0 = game->x, z0 = game->z;
    steps (60);
    const double walked = std::hypot (skerrows::wrapDx (game->x, x0), skerrows::wrapDz (game->z, z0));
    EXPECT_NEAR (walked, 1.6, 0.01) << "1.6 units a second";
    EXPECT_EQ (game->stepCount, 3) << "a footstep at once, then every 0.38 s";
    EXPECT_EQ (noteOns (1).size(), 3u);
    EXPECT_NE (game->hintsSeen.load() & 1, 0);

    const auto w = game->voicing (game->zoneDeg (game->x, game->z), 0.0f, false, false, false);
    ASSERT_GT (w.count, 2);
    EXPECT_EQ (noteOns (1)[2].data1, w.notes[2 % w.count]);

    // At the shore the bird stops and keeps stepping in place.
    game->stepCount = 0;
    bool reachedShore = false;
    double lastX = game->x, lastZ = game->z;
    for (int i = 0; i < 60 * 400 && ! reachedShore; ++i)
    {
        step();
        if (game->x == lastX && game->z == lastZ)
            reachedShore = true;
        lastX = game->x;
        lastZ = game->z;
    }
    ASSERT_TRUE (reachedShore);
    EXPECT_TRUE (game->onLand);
    EXPECT_GT (game->terrain.height (game->x, game->z), 0.25f);
    const int stepsBefore = game->stepCount;
    steps (60);
    EXPECT_EQ (game->x, lastX);
    EXPECT_GT (game->stepCount, stepsBefore);
}

TEST_F (PlayerFlight, TakeOffByClickAndWhenTheLandSinks)
{
    double lx = 0.0, lz = 0.0;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findHighLand (lx, lz, isle));
    const float g = groundAt (lx, lz);

    placeAt (lx, lz, g, true);
    pointer (0.0f, 0.0f, false);
    game->flyClicks.fetch_add (1);
    step();
    EXPECT_FALSE (game->onLand);
    EXPECT_EQ (game->takeOffCountdown, 3.2f);
    EXPECT_NE (game->hintsSeen.load() & 4, 0);
    EXPECT_GT (game->altitude, g + 2.4);
    EXPECT_GT (game->flap, 0.05f);

    // A fly click in the air does nothing but is taken.
    game->takeOffCountdown = 0.0f;
    game->flyClicks.fetch_add (1);
    step();
    EXPECT_EQ (game->seenFly, game->flyClicks.load());
    EXPECT_EQ (game->takeOffCountdown, 0.0f);

    // The tide lifts the sea over the ground: the bird takes off without a hint.
    placeAt (lx, lz, g, true);
    game->hintsSeen.store (0);
    game->terrain.tide = g - 0.04f;
    step();
    EXPECT_FALSE (game->onLand);
    EXPECT_NEAR (game->altitude, 0.04 + 2.5, 0.01);
    EXPECT_EQ (game->climb, 4.0f);
    EXPECT_EQ (game->flapBoost, 1.4f) << "flight begins with the next tick";
    EXPECT_EQ (game->takeOffCountdown, 3.2f);
    EXPECT_EQ (game->hintsSeen.load(), 0);
}

//==============================================================================
// Over open sea with the pointer centred and the button up, flapping comes in bouts of
// 1 to 1.6 s between glides of 3 to 6 s, and the wings ease toward their level with the
// rise and fall rates of 7 and 2.2 per second.
TEST_F (PlayerFlight, FlapsInBoutsBetweenGlidesAndEasesTheWings)
{
    placeAt (seaX, seaZ, 300.0, false);
    game->speed = 15.0f;
    game->flapTimer = 0.0f;
    game->flapBoost = 0.0f;
    game->flap = 0.05f;
    pointer (0.0f, 0.0f, true);

    const double rise = 1.0 - std::exp (-7.0 / 60.0), fall = 1.0 - std::exp (-2.2 / 60.0);
    std::vector<std::pair<bool, int>> runs; // (flapping, ticks)
    for (int i = 0; i < 60 * 90; ++i)
    {
        const double flapBefore = game->flap;
        const float phaseBefore = game->wingPhase;
        step();

        const bool flapping = game->flapTimer > 0.0f;
        const double target = flapping ? 0.5 : 0.05;
        const double expected = flapBefore + (target - flapBefore) * (target > flapBefore ? rise : fall);
        ASSERT_NEAR (game->flap, expected, 1.0e-5) << "tick " << i;

        const double beat = 0.25 * (game->flap > 0.12f ? 1.0 : 0.3);
        const double turned = std::remainder ((double) game->wingPhase - phaseBefore - beat, (double) twoPi);
        ASSERT_NEAR (turned, 0.0, 1.0e-4) << "tick " << i;

        if (runs.empty() || runs.back().first != flapping)
            runs.push_back ({ flapping, 0 });
        ++runs.back().second;
    }

    ASSERT_GE (runs.size(), 12u);
    std::vector<int> bouts;
    // The first glide starts from a timer of 0, the last run is cut off: both left out.
    for (size_t i = 1; i + 1 < runs.size(); ++i)
    {
        const double seconds = runs[i].second / 60.0;
        if (runs[i].first)
        {
            EXPECT_GE (seconds, 1.0 - 1.0e-6) << "bout " << i;
            EXPECT_LE (seconds, 1.6 + 1.0 / 60.0) << "bout " << i;
            bouts.push_back (runs[i].second);
        }
        else
        {
            EXPECT_GE (seconds, 3.0 - 1.0e-6) << "glide " << i;
            EXPECT_LE (seconds, 6.0 + 1.0 / 60.0) << "glide " << i;
        }
    }
    EXPECT_NE (*std::min_element (bouts.begin(), bouts.end()), *std::max_element (bouts.begin(), bouts.end()))
        << "the bouts vary in length";
}

// Steering turns at 0.95 rad/s in flight and 1.6 rad/s on foot; in flight the body banks
// toward 0.6 of the steer at a rate of 4 per second, on foot the bank falls by a tenth a tick.
TEST_F (PlayerFlight, TurnAndBankRates)
{
    double lx = 0.0, lz = 0.0;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findHighLand (lx, lz, isle));

    struct Case { float steer; };
    for (const Case c : { Case { 0.5f }, Case { -1.0f }, Case { 0.2f } })
    {
        placeAt (seaX, seaZ, 300.0, false);
        game->heading = 1.0f;
        game->bank = 0.0f;
        game->speed = 15.0f;
        pointer (c.steer, 0.0f, true);
        step();
        EXPECT_NEAR (game->heading, 1.0 + c.steer * 0.95 / 60.0, 1.0e-5) << c.steer;
        EXPECT_NEAR (game->bank, 0.6 * c.steer * (1.0 - std::exp (-4.0 / 60.0)), 1.0e-5) << c.steer;
        steps (59);
        EXPECT_NEAR (game->heading, 1.0 + c.steer * 0.95, 1.0e-3) << c.steer << ": one second of flight";
        EXPECT_NEAR (game->bank, 0.6 * c.steer * (1.0 - std::exp (-4.0)), 1.0e-4) << c.steer;

        placeAt (lx, lz, groundAt (lx, lz), true);
        game->heading = 1.0f;
        game->bank = 0.5f;
        pointer (c.steer, 0.0f, true, true, true);
        step();
        EXPECT_NEAR (game->heading, 1.0 + c.steer * 1.6 / 60.0, 1.0e-5) << c.steer;
        EXPECT_NEAR (game->bank, 0.45, 1.0e-6) << c.steer;
        steps (29);
        EXPECT_NEAR (game->heading, 1.0 + c.steer * 0.8, 1.0e-3) << c.steer << ": half a second on foot";
        EXPECT_NEAR (game->bank, 0.5 * std::pow (0.9, 30.0), 1.0e-5) << c.steer;
    }
}

// A walking bird stops short of a tree trunk (its next point within 0.55 of the foot)
// and keeps stepping in place.
TEST_F (PlayerFlight, WalkingStopsAtATreeTrunk)
{
    double tx = 0.0, tz = 0.0;
    float top = 0.0f;
    int isle = -1;
    ASSERT_NO_FATAL_FAILURE (findTree (tx, tz, top, isle));

    // Start two units from the foot, facing it.
    const double a = 0.7;
    const double sx = tx - 2.0 * std::sin (a), sz = tz - 2.0 * std::cos (a);
    placeAt (sx, sz, groundAt (sx, sz), true);
    ASSERT_GT (groundAt (sx, sz), 0.25f);
    game->heading = (float) a;
    pointer (0.0f, 0.0f, true, true, true);

    steps (120);
    const double left = skerrows::wrappedDistance (game->x, game->z, tx, tz);
    EXPECT_GE (left, 0.55) << "the bird never steps into the trunk";
    EXPECT_LT (left, 0.55 + 1.6 / 60.0 + 1.0e-6) << "it walks up to it";
    EXPECT_TRUE (game->onLand);
    EXPECT_EQ (game->perched, 0);

    const double x0 = game->x, z0 = game->z;
    const int stepsBefore = game->stepCount;
    steps (60);
    EXPECT_EQ (game->x, x0);
    EXPECT_EQ (game->z, z0);
    EXPECT_GT (game->stepCount, stepsBefore) << "footsteps go on in place";
}
