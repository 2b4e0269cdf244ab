/*
 * Runs the bird rules for many simulated minutes under random but repeatable conditions and checks
 * them on every tick. Each loop moves the player or the weather, copies the birds, runs one whole
 * step and compares the birds with their copies. A changed nextSong is how a song is noticed, and
 * ringIndex from before the step tells where that song's ring should be. The test's own choices
 * come from separate generators, so the game's random sequence is not disturbed. Counts at the end
 * make sure that the rules were really put to use.
 */
#include "test_weather_support.h"

#include <cmath>
#include <random>

using namespace weathertest;

namespace
{
    constexpr float gaitStep = 0.13833335f;
    // 0.9 units per second at 60 ticks a second, so 0.015 per tick.
    constexpr double walkStep = 0.9 / 60.0;
}

using BirdsRun = WorldTest;

//==============================================================================
// Long randomised runs; every bird rule is checked on every tick.

TEST_F (BirdsRun, FlyingModeBirdsKeepTheirRulesOnEveryTick)
{
    for (const std::uint32_t runSeed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE (runSeed);
        std::mt19937 pilot (runSeed);
        std::uniform_real_distribution<double> u (0.0, 1.0);

        game->rng.state = 0x2545F491u ^ (runSeed * 0x9E3779B9u);
        placeOverOpenSea (100.0);
        parkPatches();
        putModeBirdsInFlight();
        game->events.clear();

        double heading = 0.0, speed = 8.0;
        // Far in the past, so the first song of each bird passes the check on the pause between
        // songs.
        double lastSong[Game::numModeBirds];
        for (double& t : lastSong)
            t = -1.0e9;
        int songs = 0, songsBelowFar = 0, modesSinging[7] = {};

        for (int t = 0; t < 60 * 60 * 20; ++t)
        {
            // The player wanders: slow flight, dives below the sea, climbs, the odd long jump
            // that leaves the birds far behind, and a new mode now and then.
            heading += (u (pilot) - 0.5) * 0.05;
            if (t % 600 == 0)
            {
                speed = 4.0 + 16.0 * u (pilot);
                const double r = u (pilot);
                // A fifth of the draws put the player under the sea, a tenth at 700 and the rest
                // at 60. underWater has to follow the altitude by hand.
                game->altitude = r < 0.2 ? -20.0 : (r < 0.3 ? 700.0 : 60.0);
                game->underWater = game->altitude < 0.0;
                if (u (pilot) < 0.3)
                    game->mode = (int) (7.0 * u (pilot));
            }
            // Happens three times in a run. 5000 is well past 2600, so the birds have to turn and
            // come back.
            if (t % 20000 == 19999)
                game->x = skerrows::wrapX (game->x + 5000.0);

            // Now and then a bird crosses nearby, facing anywhere.
            if (t % 1800 == 900)
            {
                // The remainder keeps the index valid if the scaled draw should ever reach 7.
                auto& b = game->modeBirds[(int) (7.0 * u (pilot)) % Game::numModeBirds];
                // 320 to 480 lies outside the 300 at which birds turn away and inside the 500
                // within which they sing, so songs can be met without steering.
                const double bearing = 6.2832 * u (pilot), r = 320.0 + 160.0 * u (pilot);
                b.x = skerrows::wrapX (game->x + r * std::sin (bearing));
                b.z = skerrows::wrapZ (game->z + r * std::cos (bearing));
                b.heading = (float) (6.2832 * u (pilot));
            }

            game->x = skerrows::wrapX (game->x + std::sin (heading) * speed / 60.0);
            game->z = skerrows::wrapZ (game->z + std::cos (heading) * speed / 60.0);
            game->z = std::min (std::max (game->z, 8000.0), 34000.0);

            Game::BirdState before[Game::numModeBirds];
            double d[Game::numModeBirds];
            for (int i = 0; i < Game::numModeBirds; ++i)
            {
                // Copied after the player has moved and just before the step, so these distances
                // are the ones the steering and song limits are checked against.
                before[i] = game->modeBirds[i];
                d[i] = wrappedDistance (before[i].x, before[i].z, game->x, game->z);
            }

            const int ringBefore = game->ringIndex;
            step();

            int sang = 0;
            for (int i = 0; i < Game::numModeBirds; ++i)
            {
                const auto& b = game->modeBirds[i];
                ASSERT_EQ (b.grounded, 0);

                // Never faster than 0.22 rad/s, and never the wrong way round.
                const double turned = shortWay ((double) b.heading - (double) before[i].heading);
                ASSERT_LE (std::fabs (turned), maxTurnPerTick + 1.0e-5) << "bird " << i << " tick " << t;

                const double dx = skerrows::wrapDx (game->x, before[i].x), dz = skerrows::wrapDz (game->z, before[i].z);
                // Beyond 2600 the target is the way to the player and within 300 the opposite way.
                // Between the two there is no target, and only the turning speed is checked.
                double desired = 0.0;
                bool steered = false;
                if (d[i] > 2600.0)
                    desired = std::atan2 (dx, dz), steered = true;
                else if (d[i] < 300.0)
                    desired = std::atan2 (-dx, -dz), steered = true;

                if (steered)
                {
                    // Both angles are measured against the same target, so the bird may close in
                    // on it or hold, but not drift away by more than rounding.
                    const double was = std::fabs (shortWay (desired - (double) before[i].heading));
                    const double now = std::fabs (shortWay (desired - (double) b.heading));
                    ASSERT_LE (now, was + 1.0e-5) << "bird " << i << " tick " << t;
                }

                if (b.nextSong != before[i].nextSong)
                {
                    // A song: near, another species, not below the sea, 7 s after the last.
                    ASSERT_LT (d[i], 500.0);
                    ASSERT_NE (b.species, game->mode);
                    ASSERT_FALSE (game->underWater);
                    // The pause is checked twice: here against the last song noticed, and below
                    // through the time set for the next one, 7 to 16 s ahead.
                    ASSERT_GE (game->time - lastSong[i], 7.0 - 1.0e-3);
                    ASSERT_GE (b.nextSong, (float) (game->time + 7.0) - 1.0e-2f);
                    ASSERT_LE (b.nextSong, (float) (game->time + 16.0) + 1.0e-2f);

                    // Songs of one tick leave their rings in slot order.
                    const auto& ring = game->rings[(ringBefore + sang++) % Game::numRings];
                    ASSERT_EQ (ring.size, 1.6f);
                    ASSERT_EQ (ring.x, (float) b.x);
                    ASSERT_EQ (ring.y, b.altitude);

                    lastSong[i] = game->time;
                    ++songs;
                    ++modesSinging[game->mode];
                    // Counts songs from between 300 and 500 away, where the bird is not being
                    // turned from the player.
                    if (d[i] > 300.0)
                        ++songsBelowFar;
                }
            }

            // Each song leaves its ring first; the world's other voices may add theirs after.
            ASSERT_GE ((game->ringIndex - ringBefore + Game::numRings) % Game::numRings, sang % Game::numRings);
        }

        // The run must have exercised the rules.
        EXPECT_GT (songs, 30);
        // Without songs from outside the turning distance or in several modes, the checks above
        // could pass while hardly being reached.
        EXPECT_GT (songsBelowFar, 0);
        int modes = 0;
        for (int m : modesSinging)
            modes += m > 0 ? 1 : 0;
        EXPECT_GE (modes, 3);
    }
}

TEST_F (BirdsRun, WaitingBirdsWalkBesideThePlayerAndOnlyWindAndSeaSound)
{
    for (const std::int32_t runSeed : { 11, 4242, 90001 })
    {
        SCOPED_TRACE (runSeed);
        // Stored before build, so that the world is built from this seed.
        game->seedRequest.store (runSeed);
        game->build();
        game->newWorldUpdate();
        // The player has to stand on the ground at its own place; the height is valid only after
        // the pick for that point.
        game->terrain.pick (game->x, 0.0, game->z);
        game->altitude = game->terrain.height (game->x, game->z);
        game->onLand = true;
        game->underWater = false;
        parkPatches();
        patchOverPlayer (0, 2);   // a storm overhead, yet the waiting world makes no thunder
        game->events.clear();
        game->currentVoicing = game->voicing (0, 0.0f, false, false, false);
        ASSERT_EQ (game->pickState, 1);

        const std::int64_t notesBefore = game->playedCount.load();
        std::vector<int> pickSounds;
        int walkedSteps = 0;

        for (int t = 0; t < 60 * 60 * 10; ++t)
        {
            Game::BirdState before[Game::numModeBirds];
            for (int i = 0; i < Game::numModeBirds; ++i)
                before[i] = game->modeBirds[i];

            patchOverPlayer (0, 2);   // held against the wind
            const std::uint32_t state = game->rng.state;
            const float countdown = game->pickSoundCountdown;
            const std::int64_t played = game->playedCount.load();
            step();

            // Every draw of the tick is accounted for: bird toggles (1 to stop, 2 to start
            // walking) and the pick sounds (3).
            int draws = 0;
            for (int i = 0; i < Game::numModeBirds; ++i)
            {
                // A change of walking reveals a toggle. One bird starting, another stopping and a
                // pick sound in the same tick make 2 + 1 + 3 = 6 draws.
                const auto& b = game->modeBirds[i];
                if (b.walking != before[i].walking)
                    draws += b.walking ? 2 : 1;
            }

            // The countdown falls from tick to tick, so a rise means that it was set again and a
            // sound was played.
            const bool sounded = game->pickSoundCountdown > countdown;
            if (sounded)
            {
                draws += 3;
                pickSounds.push_back (t);
                ASSERT_EQ (game->playedCount.load() - played, 2);
            }
            else
            {
                ASSERT_EQ (game->playedCount.load(), played);
            }

            // Any draw that is not explained by a toggle or a pick sound fails here, even if it
            // had no visible effect.
            ASSERT_EQ (drawsBetween (state, game->rng.state, 100), draws) << "tick " << t;

            for (int i = 0; i < Game::numModeBirds; ++i)
            {
                const auto& b = game->modeBirds[i];
                ASSERT_EQ (b.grounded, 1);

                const double d = wrappedDistance (b.x, b.z, game->x, game->z);
                // The birds keep a ring around the player: never on top of it, never out of sight
                // of it.
                ASSERT_GT (d, 1.5) << "bird " << i << " tick " << t;
                ASSERT_LT (d, 11.0) << "bird " << i << " tick " << t;
                ASSERT_EQ (b.altitude, game->terrain.height (b.x, b.z));

                const double moved = wrappedDistance (b.x, b.z, before[i].x, before[i].z);
                // A walking bird need not move on every tick, so length and ground height are
                // checked only when it did. Steps have to end on ground above 0.4.
                if (moved > 0.0)
                {
                    ASSERT_EQ (b.walking, 1);
                    ASSERT_NEAR (moved, walkStep, 1.0e-9);
                    ASSERT_GT (b.altitude, 0.4f);
                    ++walkedSteps;
                }

                // The gait runs on whenever walking is set, even on a tick without a step, and
                // stands still otherwise.
                const float gait = b.gaitPhase - before[i].gaitPhase;
                if (b.walking)
                    ASSERT_NEAR (gait, gaitStep, 2.0e-3);
                else
                    ASSERT_EQ (gait, 0.0f);
            }
        }

        // Only the wind and the sea sounded, every 3.5 to 7.5 s.
        for (const auto& n : notesSince (notesBefore))
            ASSERT_TRUE (n.program == windProgram || n.program == seaProgram) << n.program;

        // Ten minutes at the longest gap of 7.5 s still give about 80 sounds, so 70 leaves some
        // room.
        ASSERT_GE (pickSounds.size(), 70u);
        // The test sets no countdown here; the 0.4 s, 24 ticks, must come from the new world
        // itself.
        EXPECT_NEAR (pickSounds[0], 24, 1);
        for (size_t i = 1; i < pickSounds.size(); ++i)
        {
            EXPECT_GE (pickSounds[i] - pickSounds[i - 1], 210 - 1);
            EXPECT_LE (pickSounds[i] - pickSounds[i - 1], 450 + 1);
        }

        EXPECT_GT (walkedSteps, 1000);
        EXPECT_GT (game->storm, 0.9f);
        EXPECT_TRUE (game->thunderRumble.isEmpty());
    }
}

TEST_F (BirdsRun, VillageBirdsStayInTheirCircleAndSingOnlyToAPlayerNearby)
{
    game->build();
    game->pickState = 0;
    // The village has to stand and its isle be present before the birds are made, and without mode
    // birds the songs and rings are easier to assign.
    game->village = 1;
    game->isleStates[skerrows::villageIsle].gone = 0;
    game->makeVillage();
    game->modeBirdCount = 0;
    parkPatches();
    game->events.clear();

    const auto& v = game->isles[skerrows::villageIsle];
    std::mt19937 walker (7);
    std::uniform_real_distribution<double> u (0.0, 1.0);

    double lastSong[Game::numVillageBirds];
    for (double& t : lastSong)
        t = -1.0e9;
    int songs = 0, frozenTicks = 0;
    double angle = 0.0, radius = 40.0;

    for (int t = 0; t < 60 * 60 * 20; ++t)
    {
        // The player strolls about the village; now and then it is away, or a new world waits.
        const int phase = (t / 6000) % 6;
        angle += 0.002 + 0.004 * u (walker);
        radius = std::min (std::max (radius + (u (walker) - 0.5) * 0.5, 5.0), 140.0);
        // With a radius of at least 5 this puts the player 955 or more from the centre, clearly
        // past the 900 at which the village stops.
        const double away = phase == 4 ? 950.0 : 0.0;
        game->x = skerrows::wrapX (v.x + (radius + away) * std::cos (angle));
        game->z = skerrows::wrapZ (v.z + (radius + away) * std::sin (angle));
        game->pickState = phase == 2 ? 1 : 0;
        // The player was moved by hand, so the height, onLand and underWater must be worked out
        // again for the new place before the step.
        game->terrain.pick (game->x, 0.0, game->z);
        game->altitude = game->terrain.height (game->x, game->z);
        game->onLand = game->altitude > 0.3;
        game->underWater = game->altitude < 0.0;

        Game::BirdState before[Game::numVillageBirds];
        for (int i = 0; i < Game::numVillageBirds; ++i)
            before[i] = game->villageBirds[i];

        const bool near = wrappedDistance (game->x, game->z, v.x, v.z) < 900.0;
        const int ringBefore = game->ringIndex;
        step();

        // More songs in one tick than rings would write over the first ones.
        int sang = 0, singers = 0;
        // Counted before the rings are looked at. With more singers than rings the later songs
        // overwrite the earlier ones, and the ring contents can no longer be matched to a bird.
        for (int i = 0; i < Game::numVillageBirds; ++i)
            singers += game->villageBirds[i].nextSong != before[i].nextSong ? 1 : 0;

        if (! near)
        {
            ++frozenTicks;
            // The village birds stand still while the player is away (the rest of the world
            // may still draw).
            for (int i = 0; i < Game::numVillageBirds; ++i)
            {
                const auto& b = game->villageBirds[i];
                ASSERT_EQ (b.x, before[i].x) << "nothing moves while the player is away";
                ASSERT_EQ (b.z, before[i].z);
                ASSERT_EQ (b.heading, before[i].heading);
                ASSERT_EQ (b.nextSong, before[i].nextSong);
            }
        }

        for (int i = 0; i < Game::numVillageBirds; ++i)
        {
            const auto& b = game->villageBirds[i];
            ASSERT_EQ (b.grounded, 1);
            // Checked before the split on near, so the circle of 150 holds while the birds are
            // still as well.
            ASSERT_LT (wrappedDistance (b.x, b.z, v.x, v.z), 150.0) << "bird " << i << " tick " << t;

            if (! near)
            {
                ASSERT_EQ (b.x, before[i].x);
                // The walking countdown stops too, so a bird resumes where it left off when the
                // player returns.
                ASSERT_EQ (b.countdown, before[i].countdown);
                continue;
            }

            ASSERT_EQ (b.altitude, game->terrain.height (b.x, b.z));
            if (b.x != before[i].x || b.z != before[i].z)
            {
                ASSERT_NEAR (wrappedDistance (b.x, b.z, before[i].x, before[i].z), walkStep, 1.0e-9);
                // Stricter than for the mode birds beside the player, which may step on ground
                // just above 0.4.
                ASSERT_GT (b.altitude, 0.5f);
            }

            if (b.nextSong != before[i].nextSong)
            {
                // Measured after the bird's step of this tick.
                const double d = wrappedDistance (b.x, b.z, game->x, game->z);
                // Village birds sing only within 120 and pause at least 9 s, against 500 and 7 s
                // for the flying birds.
                ASSERT_LT (d, 120.0);
                ASSERT_EQ (game->pickState, 0);
                ASSERT_GE (game->time - lastSong[i], 9.0 - 1.0e-3);

                // sang goes up for each singer even when the ring is not checked, so the following
                // birds keep their right place.
                const auto& ring = game->rings[(ringBefore + sang++) % Game::numRings];
                if (singers <= Game::numRings)
                {
                    ASSERT_EQ (ring.size, 0.7f);
                    ASSERT_EQ (ring.y, b.altitude + 0.6f);
                }

                lastSong[i] = game->time;
                ++songs;
            }
        }
    }

    EXPECT_GT (songs, 50);
    // Two away phases of 6000 ticks give 12000 still ticks.
    EXPECT_GT (frozenTicks, 10000);
}
