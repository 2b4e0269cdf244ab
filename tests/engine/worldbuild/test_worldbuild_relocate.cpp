/*
 * Checks how relocate moves an authored isle to open water near another of its type, mainly by
 * comparing it with referenceRelocate, a plain second version of the rules. The reference draws
 * from a copy of the random source, so it runs first and relocate then starts from the same state.
 * Draw counts matter as much as places because the source is shared: a try costs one draw if its
 * row is rejected, three if its place is rejected and four if it succeeds. Other tests call
 * relocate directly with bad arguments, values that are not finite and an isle carrying two
 * things.
 */
#include "test_worldbuild_support.h"

#include <limits>
#include <random>
#include <vector>

using skerrows::Game;
using skerrows::Island;
using namespace worldbuildtest;

namespace
{
    /** What relocation should do, written plainly from its rules: the outcome, the new
        centre and phase, and the shared source afterwards. */
    struct Outcome
    {
        bool moved = false;
        float x = 0.0f, z = 0.0f, phase = 0.0f;
        std::uint32_t rngAfter = 0;
        int tries = 0;
    };

    Outcome referenceRelocate (const Game& g, int a)
    {
        // Drawing from a copy leaves the game untouched, so relocate can be run afterwards from
        // the same random state.
        skerrows::Random rng = g.rng;
        const Island& A = g.isles[(size_t) a];
        Outcome out;

        for (int attempt = 0; attempt < 240; ++attempt)
        {
            const float u = rng.draw();
            // The product is taken in double because a float product just under a whole number can
            // round up and pick the next row.
            const int h = (int) std::floor ((double) u * 456.0) % 456;
            const Island& H = g.isles[(size_t) h];

            // An isle that carries a thing, found or not, cannot be a host.
            bool carried = false;
            for (const auto& t : g.things)
                carried = carried || t.isle == h;

            if (h == a || H.type != A.type || g.isleStates[h].gone || carried)
                continue;

            // The order of draws is part of the rule: row, angle, distance, then phase on success
            // only. Drawing earlier or in another order would change every later result from the
            // shared source.
            const float angle = rng.draw() * 6.2832f;
            // The gap to the host is 320 to 1820 beyond both radii, so a host other than the
            // village already meets the clearance of 300 asked for below.
            const float distance = H.radius + A.radius + 320.0f + 1500.0f * rng.draw();
            const float nx = skerrows::wrapXf (H.x + std::cos ((double) angle) * distance);
            const float nz = skerrows::wrapZf (H.z + std::sin ((double) angle) * distance);

            // The player sees further from higher up: 3200 at sea level, 3200 + 2.2 * 700 = 4740
            // at altitude 700. A negative altitude counts as zero.
            if (wrappedDistance (nx, nz, g.x, g.z) < 3200.0 + 2.2 * std::max (g.altitude, 0.0))
                continue;

            bool clear = true;
            for (int j = 0; j < skerrows::numIsles; ++j)
            {
                const Island& J = g.isles[(size_t) j];
                if (j == a)
                    continue;
                // Rows without a radius and gone rows are no obstacle, but the village keeps its
                // wider clearance in either state.
                if (j != skerrows::villageIsle && (J.radius <= 0.0f || g.isleStates[j].gone))
                    continue;
                const double limit = j == skerrows::villageIsle ? 900.0 : 300.0;
                if (! (wrappedDistance (nx, nz, J.x, J.z) - A.radius - J.radius > limit))
                    clear = false;
            }

            if (! clear)
                continue;

            out.moved = true;
            out.x = nx;
            out.z = nz;
            out.phase = 0.5f + 6.0f * rng.draw();
            out.tries = attempt + 1;
            break;
        }

        out.rngAfter = rng.state;
        return out;
    }

    /** Makes every authored row the type of row a and frees every row of its things. */
    void crowd (Game& g, int a)
    {
        for (int j = 0; j < skerrows::numAuthoredIsles; ++j)
            g.isles[(size_t) j].type = g.isles[(size_t) a].type;
        // With no thing on any row, the carried check rejects nothing and every row of the type
        // can be a host.
        for (auto& t : g.things)
            t.isle = -1;
    }
}

TEST (WorldRelocate, ArgumentsOutOfRangeDrawNothing)
{
    auto game = makeWorld (1);
    const auto state = game->rng.state;
    // Rows -1 and 456 lie just outside the authored range 0 to 455, and 1006 is an isle but not an
    // authored one. The last two pairs have a good row with a bad thing.
    for (auto args : { std::pair<int, int> { -1, 0 }, { 456, 0 }, { 1006, 0 }, { 10, -1 }, { 10, 100 } })
    {
        EXPECT_FALSE (game->relocate (args.first, args.second));
        EXPECT_EQ (game->rng.state, state);
    }
}

TEST (WorldRelocate, DrawCountsFollowTheRejections)
{
    struct Case
    {
        const char* name;
        void (*setUp) (Game&, int);
        bool moves;
    };

    const Case cases[] = {
        { "no other row of its type", [] (Game& g, int a) {
              for (int j = 0; j < skerrows::numAuthoredIsles; ++j)
                  g.isles[(size_t) j].type = j == a ? 2 : 3;
          }, false },
        { "every other row gone", [] (Game& g, int) {
              for (int j = 0; j < skerrows::numAuthoredIsles; ++j)
                  g.isleStates[j].gone = 1;
          }, false },
        { "every place in sight", [] (Game& g, int a) {
              crowd (g, a);
              // Sight then reaches about 22 million, far more than any distance in the world, so
              // each try fails after its third draw.
              g.altitude = 1.0e7;
          }, false },
        { "every place blocked", [] (Game& g, int a) {
              crowd (g, a);
              g.isles[1006].radius = 1.0e6f;
              g.isleStates[1006].gone = 0;
          }, false },
        { "the village blocks even when gone", [] (Game& g, int a) {
              crowd (g, a);
              g.isles[skerrows::villageIsle].radius = 1.0e6f;
              g.isleStates[skerrows::villageIsle].gone = 1;
          }, false },
        { "open sea", [] (Game& g, int a) { crowd (g, a); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto game = makeWorld (9);
        const int a = 100;
        c.setUp (*game, a);
        game->rng.state = 0x1234567u;

        // Expected draws: 1 per try rejected by its row, 3 per try past that, 1 on success.
        skerrows::Random replay = game->rng;
        // The reference must run before relocate, which changes both the isles and the random
        // state it reads.
        const auto expected = referenceRelocate (*game, a);
        int draws = 0;
        const int tries = expected.moved ? expected.tries : 240;
        for (int t = 0; t < tries; ++t)
        {
            const int h = (int) std::floor ((double) replay.draw() * 456.0) % 456;
            // The carried check can be left out here: the first two cases reject every row by type
            // or gone, and the others free all rows through crowd.
            const bool early = h == a || game->isles[(size_t) h].type != game->isles[(size_t) a].type
                               || game->isleStates[h].gone;
            draws += early ? 1 : 3;
            if (! early) { replay.draw(); replay.draw(); }
        }
        if (expected.moved)
            draws += 1;

        const auto start = game->rng.state;
        EXPECT_EQ (game->relocate (a, 0), c.moves);
        EXPECT_EQ (game->rng.state, expected.rngAfter);
        EXPECT_EQ (drawsBetween (start, game->rng.state), draws);
    }
}

TEST (WorldRelocate, CandidateRowIsTheFloorOfTheExactProduct)
{
    // A draw u whose product u x 456 lies just under a whole number n rounds up to n in single
    // precision; the candidate row is still n - 1.
    std::uint32_t k = 0;
    // The search ends at k = 7615973. There k * 456 is 24 short of 207 * 2^24, while floats near
    // 207 are 256 / 2^24 apart, so the float product rounds to 207 and the exact one has floor
    // 206.
    for (std::uint32_t bits = 1; bits < (1u << 24); ++bits)
    {
        const float u = (float) bits / 16777216.0f;
        if (std::floor (u * 456.0f) != std::floor ((double) u * 456.0) && (bits * 456u >> 24) > 200)
        {
            k = bits;
            break;
        }
    }
    ASSERT_NE (k, 0u);
    const int row = (int) ((std::uint64_t) k * 456u >> 24);

    // The state before the draw that yields k: xorshift32 undone step by step.
    auto undoLeft = [] (std::uint32_t y, int shift) { std::uint32_t v = y; for (int i = 0; i < 32; ++i) v = y ^ (v << shift); return v; };
    // Each pass settles at least shift more bits, from the top down here and from the bottom up in
    // undoLeft, so 32 passes are enough for any shift of 1 or more.
    auto undoRight = [] (std::uint32_t y, int shift) { std::uint32_t v = y; for (int i = 0; i < 32; ++i) v = y ^ (v >> shift); return v; };
    // The generator shifts left 13, right 17, left 5, so the steps are undone in the reverse
    // order.
    const std::uint32_t before = undoLeft (undoRight (undoLeft (k, 5), 17), 13);

    skerrows::Random check;
    check.state = before;
    ASSERT_EQ (check.nextBits(), k);

    // Only that row can take the moving isle, nothing else stands anywhere, and the player is
    // far away: the first try succeeds, with exactly four draws.
    auto game = makeWorld (9);
    const int a = row == 100 ? 101 : 100;
    for (int j = 0; j < skerrows::numIsles; ++j)
    {
        if (j != a && j != row)
            game->isles[(size_t) j].radius = 0.0f;
        // Picking row + 1 by rounding would hit a row of the wrong type and cost an extra draw,
        // which the count of four below would show.
        game->isles[(size_t) j].type = (j == a || j == row) ? 2 : 3;
    }
    game->isles[skerrows::villageIsle].radius = 0.0f;
    for (auto& t : game->things)
        t.isle = -1;
    // Half of 63000 and half of 42000 is the farthest a point can be from the host in a world that
    // wraps both ways.
    game->x = skerrows::wrapX (game->isles[(size_t) row].x + 31500.0);
    game->z = skerrows::wrapZ (game->isles[(size_t) row].z + 21000.0);
    game->altitude = 0.0;
    game->rng.state = before;

    ASSERT_TRUE (game->relocate (a, 0));
    EXPECT_EQ (drawsBetween (before, game->rng.state), 4);
    const auto& moved = game->isles[(size_t) a];
    const auto& host = game->isles[(size_t) row];
    // 1820 is the largest gap a try can draw, 320 + 1500; the extra 1 allows for float rounding.
    EXPECT_LE (wrappedDistance (moved.x, moved.z, host.x, host.z), host.radius + moved.radius + 1820.0 + 1.0);
}

TEST (WorldRelocate, MatchesThePlainRulesOverManyWorlds)
{
    std::mt19937 random (77);
    int moved = 0, failed = 0;

    auto game = makeWorld (1);
    auto& g = *game;
    for (int round = 0; round < 60; ++round)
    {
        g.seedRequest.store (2 * round + 1);
        g.build();

        // Crowd some worlds so the clearance and sight rules come into play.
        if (round % 3 == 1)
            for (int j = 0; j < skerrows::numAuthoredIsles; j += 2)
                g.isles[(size_t) j].type = 2;
        if (round % 4 == 2)
            for (int j = 0; j < skerrows::numAuthoredIsles; j += 3)
                g.isleStates[j].gone = 1;

        for (int k = 0; k < 20; ++k)
        {
            const int a = (int) (random() % 456);
            g.x = (double) (random() % 63000);
            g.z = (double) (random() % 42000);
            // Altitudes run from -500 to 2499, so the rule that a negative one counts as zero is
            // used too.
            g.altitude = (double) (random() % 3000) - 500.0;
            // The low bit is set because xorshift never leaves a state of zero.
            g.rng.state = (std::uint32_t) random() | 1u;
            const float oldPhase = g.isles[(size_t) a].phase;

            const auto expected = referenceRelocate (g, a);
            const bool got = g.relocate (a, 0);
            ASSERT_EQ (got, expected.moved) << round << " " << k;
            ASSERT_EQ (g.rng.state, expected.rngAfter) << round << " " << k;

            if (got)
            {
                ++moved;
                // Exact equality holds only while the reference makes the same float and double
                // conversions as relocate, so a change of precision in either one shows up here.
                EXPECT_EQ (g.isles[(size_t) a].x, expected.x);
                EXPECT_EQ (g.isles[(size_t) a].z, expected.z);
                EXPECT_EQ (g.isles[(size_t) a].phase, expected.phase);
            }
            else
            {
                ++failed;
                EXPECT_EQ (g.isles[(size_t) a].phase, oldPhase);
            }
        }
    }

    // These bounds make sure that both outcomes were really compared among the 1200 calls.
    EXPECT_GT (moved, 200);
    EXPECT_GT (failed, 0);
}

TEST (WorldRelocate, AMovedIsleLiesOutOfSightAndClearOfTheOthers)
{
    int checked = 0;
    auto game = makeWorld (1);
    auto& g = *game;
    for (std::int32_t seed = 1; seed < 40; seed += 2)
    {
        g.seedRequest.store (seed);
        g.build();
        g.altitude = seed % 3 == 0 ? 700.0 : 0.0;

        // Starting at the seed and stepping by 37 tries different rows in each world.
        for (int a = seed; a < skerrows::numAuthoredIsles; a += 37)
        {
            if (! g.relocate (a, 0))
                continue;

            ++checked;
            const Island& A = g.isles[(size_t) a];
            EXPECT_GE (wrappedDistance (A.x, A.z, g.x, g.z), 3200.0 + 2.2 * g.altitude);
            EXPECT_LT (A.x, 63000.0f);
            EXPECT_LT (A.z, 42000.0f);
            EXPECT_GE (A.phase, 0.5f);
            EXPECT_LE (A.phase, 6.5f);
            EXPECT_EQ (g.isleStates[a].visited, 0);
            EXPECT_EQ (g.isleStates[a].gone, 0);
            EXPECT_EQ (g.isleStates[a].fade, 1.0f);

            for (int j = 0; j < skerrows::numIsles; ++j)
            {
                const Island& J = g.isles[(size_t) j];
                if (j == a || J.radius <= 0.0f || (g.isleStates[j].gone && j != skerrows::villageIsle))
                    continue;
                const double gap = wrappedDistance (A.x, A.z, J.x, J.z) - A.radius - J.radius;
                EXPECT_GT (gap, j == skerrows::villageIsle ? 900.0 : 300.0) << "rows " << a << ", " << j;
            }
        }
    }
    EXPECT_GT (checked, 100);
}

TEST (WorldRelocate, EveryThingOnTheIsleMovesWithIt)
{
    auto game = makeWorld (1);
    auto& g = *game;

    // Two things on one isle, as a loaded world may have them; one of them already found.
    const int first = shoreThing (g);
    const int second = shoreThing (g, first + 1);
    ASSERT_GE (second, 0);
    const int isle = g.things[second].isle;
    g.things[first].isle = isle;
    g.things[first].found = 1;

    // Only second is passed in, so first has to be found through its isle, and being found already
    // must not leave it behind.
    ASSERT_TRUE (g.relocate (isle, second));

    const Island& s = g.isles[(size_t) isle];
    const double o = s.type == 5 ? 0.62 : (s.type == 4 ? 0.4 : 0.28);
    for (int t : { first, second })
    {
        EXPECT_EQ (g.things[t].isle, isle);
        EXPECT_NEAR (wrappedDistance (g.things[t].x, g.things[t].z, s.x, s.z), s.radius * o, 0.01) << t;

        // On the shore ring at the thing's own angle.
        const double a = (t + 1) * 2.4;
        EXPECT_EQ (g.things[t].x, skerrows::wrapXf (s.x + std::cos (a) * s.radius * o)) << t;
        EXPECT_EQ (g.things[t].z, skerrows::wrapZf (s.z + std::sin (a) * s.radius * o)) << t;
    }
}

TEST (WorldRelocate, RowsThatAreNotFiniteNeitherBlockNorHost)
{
    auto game = makeWorld (3);
    auto& g = *game;
    const int a = 100;
    crowd (g, a);

    // A row with no place of its own stands in nobody's way and is never a candidate's host.
    for (int j = 0; j < skerrows::numAuthoredIsles; j += 5)
        if (j != a)
            g.isles[(size_t) j].x = std::numeric_limits<float>::quiet_NaN();

    int moved = 0;
    // This gives 29 starting states, none of them zero; more than 20 must find a place although 91
    // rows have no usable x.
    for (std::uint32_t s = 1; s < 200; s += 7)
    {
        g.rng.state = s;
        if (g.relocate (a, 0))
        {
            ++moved;
            EXPECT_TRUE (std::isfinite (g.isles[(size_t) a].x));
            EXPECT_TRUE (std::isfinite (g.isles[(size_t) a].z));
        }
    }
    EXPECT_GT (moved, 20);

    // Nor does a player whose place is not finite see a place as out of sight.
    g.x = std::numeric_limits<double>::quiet_NaN();
    g.rng.state = 99;
    EXPECT_FALSE (g.relocate (a, 0));

    g.x = 1000.0;
    // The player is back at a finite place, so the refusal comes from the isle's own radius, and
    // it must come before the first draw.
    g.isles[(size_t) a].radius = std::numeric_limits<float>::infinity();
    const auto state = g.rng.state;
    EXPECT_FALSE (g.relocate (a, 0));
    EXPECT_EQ (g.rng.state, state);
}
