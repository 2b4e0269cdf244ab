#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

// A long scripted flight through Game::process: the pointer held and released, steering,
// walking, take-offs, singing, diving, and an autopilot that seeks out every thing in turn.
// After every tick the player's state must be finite and inside the world, and every find
// must be counted exactly once.

using skerrows::Game;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int tickBlock = 800;   // one control tick per block at 48 kHz

    /** A small deterministic source for the script, apart from the engine's own. */
    struct Script
    {
        unsigned state = 0x1234567u;
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) / 16777216.0f;
        }
    };

    class LongFlight : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            game = std::make_unique<Game>();
            game->seedRequest.store (4711);
            ASSERT_TRUE (game->prepare (rate));
            left.assign (tickBlock, 0.0f);
            right.assign (tickBlock, 0.0f);
        }

        /** Runs one control tick and checks everything that must hold after it. */
        void tick()
        {
            game->process (left.data(), right.data(), tickBlock);
            ++ticks;
            landTicks += game->onLand ? 1 : 0;
            perchTicks += game->perched ? 1 : 0;
            seaTicks += game->underWater ? 1 : 0;
            floatTicks += (! game->onLand && game->altitude == 0.6) ? 1 : 0;

            const Game& g = *game;
            ASSERT_TRUE (g.x >= 0.0 && g.x < skerrows::worldWidth) << "x " << g.x << " at tick " << ticks;
            ASSERT_TRUE (g.z >= 0.0 && g.z < skerrows::worldDepth) << "z " << g.z << " at tick " << ticks;
            ASSERT_TRUE (std::isfinite (g.altitude)) << "tick " << ticks;
            ASSERT_LT (g.altitude, 2400.0 + 1.0) << "tick " << ticks;
            ASSERT_GT (g.altitude, -1100.0) << "tick " << ticks;

            for (float v : { g.heading, g.climb, g.speed, g.bank, g.flap, g.flapBoost, g.wingPhase,
                             g.strokeTimer, g.gaitPhase, g.stepTimer, g.singLevel, g.flash,
                             g.foundBanner, g.waveTimer, g.throwTimer, g.walkTime, g.holdTime,
                             g.zoom, g.cameraOffset[0], g.cameraOffset[1], g.takeOffCountdown })
                ASSERT_TRUE (std::isfinite (v)) << "tick " << ticks;

            ASSERT_GE (g.bank, -0.6f);
            ASSERT_LE (g.bank, 0.6f);
            ASSERT_GE (g.zoom, -1.0f);
            ASSERT_LE (g.zoom, 1.0f);

            for (int i = 0; i < tickBlock; ++i)
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]))
                    << "sample " << i << " of tick " << ticks;

            // Every find is counted once: the count, the flags and the orders agree, and a
            // find never comes undone or changes its place in the order.
            int flags = 0;
            std::vector<int> seenOrders (101, 0);
            for (int i = 0; i < skerrows::numThings; ++i)
            {
                const auto& t = g.things[i];
                if (t.found == 0)
                {
                    ASSERT_EQ (orders[(size_t) i], 0) << "thing " << i << " lost its find";
                    ASSERT_EQ (t.foundOrder, 0);
                    continue;
                }

                ++flags;
                ASSERT_GE (t.foundOrder, 1);
                ASSERT_LE (t.foundOrder, 100);
                ASSERT_EQ (seenOrders[(size_t) t.foundOrder]++, 0) << "order " << t.foundOrder << " twice";

                if (orders[(size_t) i] == 0)
                    orders[(size_t) i] = t.foundOrder;
                ASSERT_EQ (orders[(size_t) i], t.foundOrder) << "thing " << i << " found again";
            }

            ASSERT_EQ (flags, g.foundCount);
            for (int k = 1; k <= g.foundCount; ++k)
                ASSERT_EQ (seenOrders[(size_t) k], 1) << "order " << k << " missing";
        }

        void pointer (float px, float py, bool inside, bool down, bool hold)
        {
            game->pointerX.store (px);
            game->pointerY.store (py);
            game->pointerInside.store (inside ? 1 : 0);
            game->pointerDown.store (down ? 1 : 0);
            game->longHold.store (hold ? 1 : 0);
        }

        void sing() { game->singClicks.fetch_add (1); }
        void fly() { game->flyClicks.fetch_add (1); }

        /** The height an unfound thing is found at, measured with a terrain of our own. */
        double thingHeight (int i)
        {
            const auto& t = game->things[i];
            static constexpr double fixed[6] = { 0.0, 0.4, 1500.0, 2300.0, -25.0, 0.0 };
            if (t.kind != 0 && t.kind != 5)
                return fixed[std::min (std::max (t.kind, 0), 5)];

            const skerrows::SkerrowsBinding binding (game->isles);
            skerrows::Terrain terrain;
            terrain.states = game->isleStates;
            terrain.tide = game->terrain.tide;
            terrain.pick (t.x, 0.0, t.z);
            return (double) terrain.height (t.x, t.z) + (t.kind == 0 ? 30.0 : 5.0);
        }

        /** A point of the trench's centre line whose floor lies deepest. */
        double deepestTrench()
        {
            const skerrows::SkerrowsBinding binding (game->isles);
            skerrows::Terrain terrain;
            terrain.states = game->isleStates;
            double best = 31500.0;
            float deepest = 0.0f;
            for (double px = 22500.0; px < 40500.0; px += 250.0)
            {
                terrain.pick (px, 0.0, 32000.0);
                const float h = terrain.height (px, 32000.0);
                if (h < deepest)
                {
                    deepest = h;
                    best = px;
                }
            }
            return best;
        }

        /** Free flight for n ticks: a steering script that changes every second or so. */
        void freeFlight (int n, Script& s)
        {
            float px = 0.0f, py = 0.0f;
            bool down = false, hold = false;

            for (int i = 0; i < n && ! HasFatalFailure(); ++i)
            {
                if (i % 50 == 0)
                {
                    px = 2.0f * s.next() - 1.0f;
                    py = 2.0f * s.next() - 1.0f;
                    down = s.next() < 0.35f;
                    hold = s.next() < 0.3f;
                    if (s.next() < 0.3f)
                        sing();
                    if (s.next() < 0.2f)
                        fly();
                }

                pointer (px, py, true, down, hold);
                tick();
            }
        }

        /** Lands on isle row `isle` from 25 units up, walks about on it with changing steering,
            sings now and then, and takes off again. */
        void landAndWalk (int isle, Script& s)
        {
            auto& g = *game;
            const auto& row = g.isles[(size_t) isle];
            g.x = skerrows::wrapX ((double) row.x + 0.3 * row.radius);
            g.z = skerrows::wrapZ ((double) row.z);
            g.altitude = 60.0;
            g.onLand = false;
            g.perched = 0;

            for (int n = 0; n < 60 * 20 && ! g.onLand && ! HasFatalFailure(); ++n)
            {
                pointer (0.3f, 0.5f, true, false, false);
                tick();
            }

            float px = 0.0f;
            for (int n = 0; n < 60 * 15 && ! HasFatalFailure(); ++n)
            {
                if (n % 90 == 0)
                {
                    px = 2.0f * s.next() - 1.0f;
                    if (s.next() < 0.4f)
                        sing();
                }
                pointer (px, 0.0f, true, true, true);
                tick();
            }

            fly();
            for (int n = 0; n < 60 * 5 && ! HasFatalFailure(); ++n)
            {
                pointer (0.0f, -0.8f, true, false, false);
                tick();
            }
        }

        /** Flies to thing i from a start nearby and sings when it is in reach. Returns false
            when the thing was not found within the time allowed. */
        bool seek (int i, Script& s)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const float tx = game->things[i].x, tz = game->things[i].z;
                if (approach (i, s) || HasFatalFailure())
                    return game->things[i].found != 0;

                // A faded isle may have carried its thing away meanwhile: start again there.
                if (game->things[i].x == tx && game->things[i].z == tz)
                    return false;
            }
            return false;
        }

        bool approach (int i, Script& s)
        {
            auto& g = *game;
            const double ty = thingHeight (i);
            const float tx = g.things[i].x, tz = g.things[i].z;

            // Start 80 units away, on the far side of a random bearing, at the thing's height.
            const double a = 6.2831853 * (double) s.next();
            g.x = skerrows::wrapX ((double) g.things[i].x + 80.0 * std::sin (a));
            g.z = skerrows::wrapZ ((double) g.things[i].z + 80.0 * std::cos (a));
            g.altitude = ty;
            g.onLand = false;
            g.perched = 0;
            g.heading = (float) std::fmod (a + 3.14159265, 6.2831853);

            for (int n = 0; n < 60 * 90 && ! HasFatalFailure(); ++n)
            {
                if (g.things[i].found != 0)
                    return true;
                if (g.things[i].x != tx || g.things[i].z != tz)
                    return false;

                const double dx = skerrows::wrapDx (g.things[i].x, g.x);
                const double dz = skerrows::wrapDz (g.things[i].z, g.z);
                const double flat = std::hypot (dx, dz);
                const double want = std::atan2 (dx, dz);
                double err = std::remainder (want - (double) g.heading, 6.2831853);
                const float steer = (float) std::clamp (1.5 * err, -1.0, 1.0);

                // Hold the thing's height: pointer above the centre climbs, below sinks.
                const double above = g.altitude - ty;
                float py = (float) std::clamp (above / 15.0, -1.0, 1.0);
                if (g.things[i].kind == 4 || g.things[i].kind == 5)
                    py = g.altitude > -0.1 ? 1.0f : py;   // dive through the surface first

                if (g.onLand)
                    fly();

                pointer (steer, py, true, false, false);

                const double dy = g.things[i].kind == 0 ? 0.0 : above;
                if (g.foundBanner <= 0.0f && std::hypot (flat, dy) < 5.0)
                    sing();

                tick();
            }

            return g.things[i].found != 0;
        }

        std::unique_ptr<Game> game;
        std::vector<float> left, right;
        std::vector<int> orders = std::vector<int> (100, 0);
        long ticks = 0, landTicks = 0, perchTicks = 0, seaTicks = 0, floatTicks = 0;
    };
}

TEST_F (LongFlight, FlightStaysFiniteInsideTheWorldAndCountsEveryFindOnce)
{
    Script s;

    // Leave the pick state through the mode menu.
    game->birdRequest.store (3);
    pointer (0.0f, 0.0f, false, false, false);
    tick();
    ASSERT_EQ (game->pickState, 0);

    freeFlight (60 * 60, s);
    ASSERT_FALSE (HasFatalFailure());

    // Up against the ceiling with the pointer at the top, held now and then.
    game->altitude = 2200.0;
    game->onLand = false;
    double highest = 0.0;
    for (int n = 0; n < 60 * 90 && ! HasFatalFailure(); ++n)
    {
        pointer (0.2f, -1.0f, true, n % 600 < 300, false);
        tick();
        highest = std::max (highest, game->altitude);
    }
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_GT (highest, 2300.0);
    EXPECT_LE (highest, 2400.0);

    // Down into the trench and along its floor (there the slope of the nearest isles).
    double lowest = 0.0;
    game->x = deepestTrench();
    game->z = 32000.0;
    game->altitude = 0.6;
    for (int n = 0; n < 60 * 120 && ! HasFatalFailure(); ++n)
    {
        pointer (0.9f, 1.0f, true, false, false);
        tick();
        ASSERT_GE (game->altitude, -1000.5);
        lowest = std::min (lowest, game->altitude);
    }
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_TRUE (game->underWater);
    EXPECT_LT (lowest, -700.0);

    // Landings and walks on isles of every type.
    for (int isle : { 83, 90, 135, 194, 65, 0, 300, 456 })
    {
        landAndWalk (isle, s);
        ASSERT_FALSE (HasFatalFailure());
    }

    // Across the seams, steering hard.
    game->x = skerrows::worldWidth - 5.0;
    game->z = skerrows::worldDepth - 5.0;
    game->altitude = 60.0;
    game->onLand = false;
    game->heading = 0.785f;
    freeFlight (60 * 20, s);
    ASSERT_FALSE (HasFatalFailure());

    int missed = 0;
    for (int i = 0; i < skerrows::numThings; ++i)
    {
        if (game->things[i].found != 0)
            continue;

        const int before = game->foundCount;
        if (! seek (i, s))
            ++missed;
        ASSERT_FALSE (HasFatalFailure());

        if (game->things[i].found != 0)
        {
            EXPECT_EQ (game->foundCount, before + 1) << "thing " << i;
        }

        // Some free flight between finds, now and then.
        if (i % 10 == 9)
        {
            freeFlight (60 * 10, s);
            ASSERT_FALSE (HasFatalFailure());
        }
    }

    EXPECT_EQ (missed, 0);
    EXPECT_EQ (game->foundCount, 100);
    EXPECT_EQ (game->village, 1);
    EXPECT_EQ (game->villageBirdCount, Game::numVillageBirds);

    // Further singing finds nothing more, and home takes the bird to the village.
    for (int k = 0; k < 5; ++k)
    {
        sing();
        for (int n = 0; n < 200 && ! HasFatalFailure(); ++n)
            tick();
    }
    EXPECT_EQ (game->foundCount, 100);

    game->homeClicks.fetch_add (1);
    tick();
    const auto& v = game->isles[skerrows::villageIsle];
    EXPECT_NEAR (skerrows::wrapDx (game->x, v.x), 60.0, 1.0);
    EXPECT_NEAR (skerrows::wrapDz (game->z, v.z), 40.0, 1.0);
    freeFlight (60 * 30, s);

    // The script went through every state: walking, floating, swimming.
    EXPECT_GT (landTicks, 60 * 60);
    EXPECT_GT (seaTicks, 60 * 60);
    EXPECT_GT (floatTicks, 60);
}
