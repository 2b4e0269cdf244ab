/*
 * Tests how the mode birds steer, fly and take off. The fixture puts the birds in the air round a
 * player over open sea, and most tests then call modeBirdsStep alone, so nothing else in the world
 * interferes. A bird beyond 2600 turns toward the player and one within 300 turns away, at no more
 * than 0.22 rad/s. The take-off test rebuilds the world with its birds on the ground and runs
 * whole steps instead.
 */
#include "test_weather_support.h"

#include <cmath>

#include "engine/harmony/HarmonyTables.h"

using namespace weathertest;

namespace
{
    constexpr double pi = 3.14159265358979323846;
}

/** The seven mode birds in flight around the player, as a loaded world puts them. */
class BirdsFlight : public WorldTest
{
protected:
    // The order matters: build comes before the overrides, the voicing is chosen from the player's
    // final position, and the birds go up last because they are placed around the player.
    void SetUp() override
    {
        WorldTest::SetUp();
        game->build();
        game->pickState = 0;
        game->mode = 1;
        placeOverOpenSea (100.0);
        parkPatches();
        game->currentVoicing = game->voicing (game->zoneDeg (game->x, game->z), 100.0f, false, false, false);
        game->events.clear();
        putModeBirdsInFlight();
    }

    /** Puts bird b at a distance and bearing from the player (bearing as a heading would
        face it: (sin, cos)). */
    void putBird (int b, double d, double bearing, float heading)
    {
        // Wrapping keeps the bird inside the world when the player is near its edge. Heading is
        // independent of bearing, so a bird can be placed facing any way.
        auto& bird = game->modeBirds[b];
        bird.x = skerrows::wrapX (game->x + d * std::sin (bearing));
        bird.z = skerrows::wrapZ (game->z + d * std::cos (bearing));
        bird.heading = heading;
    }

    // The way from the bird to the player across the shorter side of the world. With sine on x and
    // cosine on z, atan2 takes dx first: a bird straight ahead on +z gets pi.
    double bearingToPlayer (int b) const
    {
        const auto& bird = game->modeBirds[b];
        return std::atan2 (skerrows::wrapDx (game->x, bird.x), skerrows::wrapDz (game->z, bird.z));
    }
};

//==============================================================================
TEST (BirdsHeading, DifferencesComeIntoHalfATurnForAnyHeading)
{
    // The shorter way round, whatever the multiple of a turn in between; an unwrapped heading
    // far below -pi once gave a remainder of the wrong sign.
    const double diffs[] = { 0.0, 1.0, -1.0, 3.0, -3.0, pi - 1.0e-9, pi, -pi, 3.0 * pi, -3.0 * pi,
                             7.0, -7.0, 72.5, -72.5, -80.0, 100.25, -100.25, 1000.5, -1000.5, 1.0e6, -1.0e6 };

    for (double d : diffs)
    {
        // The range is half open, so a difference of exactly pi has to come out as -pi.
        const double r = Game::headingDifference (d);
        EXPECT_GE (r, -pi) << d;
        EXPECT_LT (r, pi) << d;

        // What was taken off must be whole turns: 7.0 becomes about 0.717, one turn less.
        const double turns = (d - r) / (2.0 * pi);
        EXPECT_NEAR (turns, std::round (turns), 1.0e-6) << d;
    }

    // -80 needs thirteen turns added and ends near 1.68. A NaN gives 0, so it cannot spread into a
    // heading.
    EXPECT_NEAR (Game::headingDifference (-80.0), -80.0 + 26.0 * pi, 1.0e-9);
    EXPECT_EQ (Game::headingDifference (std::nan ("")), 0.0);
}

TEST_F (BirdsFlight, AFarBirdTurnsBackTowardThePlayerTheShortWayWhateverItsHeading)
{
    // Headings of any size, facing in every direction from the player.
    const float headings[] = { 0.1f, 2.9f, -2.9f, 50.3f, -50.3f, 200.7f, -200.7f, 1000.25f, -1000.25f };

    for (float h : headings)
    {
        for (int bearing = 0; bearing < 8; ++bearing)
        {
            SCOPED_TRACE (testing::Message() << h << " " << bearing);
            // 2800 is past the 2600 limit, so the bird must steer whichever way it faces.
            putBird (0, 2800.0, bearing * pi / 4.0, h);
            game->modeBirdCount = 1;

            // The target is fixed before the step and used for both measurements, so the bird's
            // own small move does not shift it.
            const double desired = bearingToPlayer (0);
            const double before = shortWay (desired - (double) h);

            game->modeBirdsStep();

            const double turned = (double) game->modeBirds[0].heading - (double) h;
            const double after = shortWay (desired - (double) game->modeBirds[0].heading);

            // The tolerances allow for float headings: near 1000 neighbouring values are about
            // 0.00006 apart, while a full tick's turn is only about 0.0037.
            EXPECT_LE (std::fabs (turned), maxTurnPerTick + 1.0e-4);
            // With less than one tick's turn left the bird may turn by less, so size and direction
            // are checked only above that.
            if (std::fabs (before) > maxTurnPerTick)
            {
                EXPECT_LT (std::fabs (after), std::fabs (before)) << "turned the wrong way";
                EXPECT_NEAR (std::fabs (turned), maxTurnPerTick, 2.0e-4);
                EXPECT_EQ (turned > 0.0, before > 0.0);
            }
        }
    }
}

TEST_F (BirdsFlight, FarBirdsComeBackAndNearBirdsLeave)
{
    game->modeBirdCount = 2;
    putBird (0, 3500.0, 1.0, 1.0f);          // flying away from the player
    putBird (1, 100.0, 2.0, 2.0f + (float) pi); // flying at the player

    double nearest0 = 1.0e9;
    int leftAt = -1;
    for (int t = 0; t < 60 * 120; ++t)
    {
        // modeBirdsStep is called on its own here, so the test has to move the clock on itself.
        game->time += tickSeconds;
        game->modeBirdsStep();
        nearest0 = std::min (nearest0, wrappedDistance (game->modeBirds[0].x, game->modeBirds[0].z, game->x, game->z));
        if (leftAt < 0 && wrappedDistance (game->modeBirds[1].x, game->modeBirds[1].z, game->x, game->z) > 300.0)
            leftAt = t;
    }

    // A U-turn at 0.22 rad/s takes about 14 s; then the bird closes in at its own speed.
    EXPECT_LT (nearest0, 2650.0);
    ASSERT_GE (leftAt, 0);
    EXPECT_LT (leftAt, 60 * 30);
}

TEST_F (BirdsFlight, FlightSpeedAltitudeAndWings)
{
    game->modeBirdCount = Game::numModeBirds;
    for (int i = 0; i < Game::numModeBirds; ++i)
    {
        auto& b = game->modeBirds[i];
        b.altitude = 2.0f;
        b.flap = 0.6f;
        b.flapTimer = 3.0f;
    }

    for (int t = 0; t < 60 * 60; ++t)
    {
        double before[Game::numModeBirds][2];
        for (int i = 0; i < Game::numModeBirds; ++i)
        {
            before[i][0] = game->modeBirds[i].x;
            before[i][1] = game->modeBirds[i].z;
        }

        game->time += tickSeconds;
        game->modeBirdsStep();

        for (int i = 0; i < Game::numModeBirds; ++i)
        {
            const auto& b = game->modeBirds[i];
            const double moved = wrappedDistance (b.x, b.z, before[i][0], before[i][1]);
            // A species' size is also its speed in units per second, so one tick covers a sixtieth
            // of it.
            ASSERT_NEAR (moved, skerrows::kBirds[b.species].size / 60.0, 1.0e-6);
            ASSERT_EQ (b.grounded, 0);

            // Steady flapping for the first three seconds.
            if (t < 179)
            {
                // Three seconds are 180 ticks. Stopping one tick short keeps rounding in the
                // countdown from deciding the result.
                ASSERT_GT (b.flapTimer, 0.0f);
                ASSERT_GT (b.flap, 0.49f);
            }
        }
    }

    for (int i = 0; i < Game::numModeBirds; ++i)
    {
        // After 60 s the factor e^-7.2 is about 0.0007, so hardly anything of the starting height
        // of 2 is left.
        const auto& b = game->modeBirds[i];
        // 60 s of 1 - e^(-0.12 / 60) per tick toward the cruise height.
        EXPECT_NEAR (b.altitude, b.cruise + (2.0f - b.cruise) * std::exp (-0.12 * 60.0), 0.05);
        EXPECT_EQ (b.flapTimer, 0.0f);
        EXPECT_GT (b.wingPhase, (float) i + 0.075f * 3600.0f - 1.0f);
    }
}

TEST_F (BirdsFlight, GroundedBirdsTakeOffOneAfterAnotherOnceTheWorldIsPicked)
{
    game->build();
    game->pickState = 1;

    // While the world waits nobody leaves.
    for (int t = 0; t < 600; ++t)
        step();
    for (int i = 0; i < Game::numModeBirds; ++i)
        EXPECT_EQ (game->modeBirds[i].grounded, 1);

    // The player becomes bird 3; the others leave 0.5 + 0.3 c seconds later.
    game->becomeBird (3);
    // Standing birds do not shift between the ground reading and the step that lifts them.
    for (int i = 0; i < Game::numModeBirds; ++i)
        game->modeBirds[i].walking = 0;

    int leftAt[Game::numModeBirds];
    for (int& t : leftAt)
        t = -1;

    for (int t = 0; t < 240; ++t)
    {
        float ground[Game::numModeBirds];
        // Read before the step, since a bird that takes off may have moved on by the time it
        // returns.
        for (int i = 0; i < Game::numModeBirds; ++i)
            ground[i] = game->terrain.height (game->modeBirds[i].x, game->modeBirds[i].z);

        step();

        for (int i = 0; i < Game::numModeBirds; ++i)
        {
            const auto& b = game->modeBirds[i];
            if (leftAt[i] < 0 && b.grounded == 0)
            {
                leftAt[i] = t;
                EXPECT_EQ (b.walking, 0);
                EXPECT_NEAR (b.altitude, ground[i] + 2.0f, 0.05) << "two above the ground";
                EXPECT_GT (b.flapTimer, 2.9f);
            }
        }
    }

    int c = 0;
    for (int i = 0; i < Game::numModeBirds; ++i)
    {
        if (i == 3)
        {
            EXPECT_EQ (leftAt[i], 0) << "the player's own bird had no timer left";
            continue;
        }

        // c counts the birds other than the player's. Bird 4 has c = 3 because bird 3 is skipped:
        // 0.5 + 0.9 = 1.4 s, tick 84. A bird that never left still holds -1 and fails.
        EXPECT_NEAR (leftAt[i], (int) std::lround ((0.5 + 0.3 * c) * 60.0), 1) << i;
        ++c;
    }
}
