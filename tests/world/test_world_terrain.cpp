/*
 * Checks how Terrain gathers nearby isles and answers height and tree queries from them. A Sea
 * binds a hand-made table for its lifetime, pick lists the nearest standing isles around a centre,
 * and height and treeAt then work from that list, so pick has to come first. Height is tested in
 * two ways: against a double-precision oracle within a tolerance, and bit for bit against a sum
 * put together from seaFloor, islandHeight and fendrel::detail. Many tests repeat a query from
 * beyond the world's edge, where the answer must not change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "world/Noise.h"
#include "world/Relief.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

using namespace skerrows;

namespace
{

constexpr Island emptyRow { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, (int) IsleType::rocks };

// A negative height, the default, means the height follows from the radius as for authored rows:
// radius 80 gives half the type's factor. Zero or more is taken as given.
Island isle (float x, float z, float radius, IsleType type, float phase = 1.0f, float height = -1.0f)
{
    const float h = height >= 0.0f ? height : radius / 160.0f * kHeightFactor[(int) type];
    return { x, z, radius, phase, h, (int) type };
}

// A table of empty rows with the given isles placed at the given rows, bound while it lives.
struct Sea
{
    // The order of these members matters: they are destroyed in reverse, so the binding ends
    // before the table it refers to is freed.
    std::unique_ptr<IsleTable> table = std::make_unique<IsleTable>();
    std::unique_ptr<SkerrowsBinding> binding;

    Sea (std::initializer_list<std::pair<int, Island>> rows = {})
    {
        // The array starts zeroed, and the fill gives rows not named in the list the full
        // empty-row values before the named ones are written.
        table->fill (emptyRow);
        for (const auto& r : rows)
            (*table)[(size_t) r.first] = r.second;
        binding = std::make_unique<SkerrowsBinding> (*table);
    }

    // Writes go straight to the bound table, so the next query sees them.
    Island& operator[] (int row) { return (*table)[(size_t) row]; }
};

std::vector<int> rowsOf (const Terrain& t)
{
    std::vector<int> rows;
    // Entries at or past count are not part of the pick and must not be read.
    for (int k = 0; k < t.count; ++k)
        rows.push_back (t.picked[k].isle);
    return rows;
}

// The amplitudes add up to 0.42, so the shore lies between 0.58 and 1.42 times the radius. The
// angle multipliers are whole numbers, which closes the outline after a full turn.
float shoreRadius (const Island& s, float a)
{
    return s.radius * (1.0f + 0.22f * std::sin (3.0f * a + s.phase) + 0.13f * std::sin (5.0f * a + 2.3f * s.phase)
                            + 0.07f * std::sin (9.0f * a + 4.1f * s.phase));
}

} // namespace

//==============================================================================
TEST (TerrainPick, ReachGrowsWithAltitudeAndExcludesItsEnd)
{
    // Seen from (10000, 20000) these lie 2299.9, 2300, 4499 and 4500 away, one pair on each side
    // of the reach at altitude 0 and at altitude 1000.
    const Sea sea ({ { 10, isle (12299.9f, 20000.0f, 100.0f, IsleType::rocks) },
                     { 11, isle (10000.0f, 22300.0f, 100.0f, IsleType::rocks) },
                     { 12, isle (5501.0f, 20000.0f, 100.0f, IsleType::rocks) },
                     { 13, isle (10000.0f, 15500.0f, 100.0f, IsleType::rocks) } });
    Terrain t;

    // Below the sea the reach stays at its altitude-0 value of 2300 instead of shrinking.
    for (double below : { 0.0, -300.0 })
    {
        t.pick (10000.0, below, 20000.0);
        EXPECT_EQ (rowsOf (t), std::vector<int> ({ 10 })) << "altitude " << below;
    }

    t.pick (10000.0, 1000.0, 20000.0);   // reach 4500: 2300 and 4499 are in, 4500 is not
    EXPECT_EQ (rowsOf (t), std::vector<int> ({ 10, 11, 12 }));
    EXPECT_FLOAT_EQ (t.picked[1].dz, 2300.0f);
    EXPECT_FLOAT_EQ (t.picked[2].dx, -4499.0f);
    EXPECT_FLOAT_EQ (t.picked[2].distance, 4499.0f);
}

TEST (TerrainPick, KeepsTheTwelveNearestWithTiesToTheLowerRow)
{
    // Rows in scrambled distance order; rows 31 and 32 tie at 500. Then row 5 ties them from a
    // lower row, row 60 ties the 12th place and must fall off, and row 61 beats the 12th.
    const float distances[] = { 900, 300, 1100, 100, 700, 1200, 200, 500, 500, 1000, 400, 800, 1300, 1400 };
    Sea sea;
    int row = 24;
    for (float d : distances)
    {
        // Each isle gets its own bearing, so rounding can split distances meant to be equal. That
        // is why the exact ties further down are made by copying rows.
        const float a = 0.37f * (float) row;
        sea[row++] = isle (30000.0f + d * std::cos (a), 20000.0f + d * std::sin (a), 50.0f, IsleType::sandbar);
    }

    Terrain t;
    t.pick (30000.0, 0.0, 20000.0);
    ASSERT_EQ (t.count, 12);
    for (int k = 1; k < t.count; ++k)
        EXPECT_LE (t.picked[k - 1].distance, t.picked[k].distance);

    const auto first = rowsOf (t);
    // Row 27 is the one at 100. The isles at 1300 and 1400, rows 36 and 37, are the two left out
    // of the fourteen.
    EXPECT_EQ (first.front(), 27);
    EXPECT_NEAR (t.picked[11].distance, 1200.0f, 0.01f);

    // Exact ties: two rows at the same offset.
    sea[60] = sea[29];   // same centre as the 12th-nearest (row 29, 1200)
    sea[5] = sea[31];    // same centre as row 31 (500), but a lower row
    // Row 5 brings a third isle at 500, which pushes both rows at 1200, 29 and 60, out of the
    // twelve. The last one kept is then row 26 at 1100.
    t.pick (30000.0, 0.0, 20000.0);
    ASSERT_EQ (t.count, 12);
    const auto tied = rowsOf (t);
    EXPECT_EQ (std::count (tied.begin(), tied.end(), 60), 0) << "an equal 13th must be dropped";
    const auto at5 = std::find (tied.begin(), tied.end(), 5) - tied.begin();
    const auto at31 = std::find (tied.begin(), tied.end(), 31) - tied.begin();
    EXPECT_EQ (at31, at5 + 1) << "equal distances keep the lower row first";
    EXPECT_EQ (std::count (tied.begin(), tied.end(), 29), 0) << "row 29 was pushed out";

    sea[5] = emptyRow;
    sea[61] = isle (30000.0f + 1150.0f, 20000.0f, 50.0f, IsleType::sandbar);
    // With row 5 empty again one place is free, and row 61 at 1150 takes it ahead of rows 29 and
    // 60 at 1200.
    t.pick (30000.0, 0.0, 20000.0);
    ASSERT_EQ (t.count, 12);
    EXPECT_EQ (rowsOf (t).back(), 61);
    EXPECT_EQ (rowsOf (t)[10], 26);
}

TEST (TerrainPick, SkipsGoneAndEmptyRowsAndWrapsTheSeam)
{
    Sea sea ({ { 1, isle (100.0f, 100.0f, 80.0f, IsleType::rocks) },
               { 2, isle (62900.0f, 41950.0f, 80.0f, IsleType::forest) },
               { 3, { 100.0f, 100.0f, 0.0f, 1.0f, 10.0f, (int) IsleType::rocks } },
               { 4, { 100.0f, 100.0f, -20.0f, 1.0f, 10.0f, (int) IsleType::rocks } },
               { 5, isle (150.0f, 100.0f, 80.0f, IsleType::sandbar) } });

    // Zeroed states mean that no isle is gone. Terrain keeps a pointer to this array, so it has to
    // outlive the picks, and a flag changed here counts from the next pick on.
    IsleState states[numIsles] {};
    states[5].gone = 1;

    Terrain t;
    t.states = states;
    t.pick (100.0, 0.0, 100.0);
    // Row 3 has no radius, row 4 a negative one and row 5 is gone, though all three are well
    // within reach.
    ASSERT_EQ (rowsOf (t), std::vector<int> ({ 1, 2 }));
    EXPECT_FLOAT_EQ (t.picked[1].dx, -200.0f);   // isle minus centre, across the seam
    EXPECT_FLOAT_EQ (t.picked[1].dz, -150.0f);

    // The same place asked from an unwrapped frame.
    t.pick (100.0 + 63000.0, 0.0, 100.0 - 42000.0);
    EXPECT_EQ (rowsOf (t), std::vector<int> ({ 1, 2 }));

    states[5].gone = 0;
    t.pick (100.0, 0.0, 100.0);
    // Nearest first: row 1 at 0, row 5 at 50, row 2 at 250 across the corner of the world.
    EXPECT_EQ (rowsOf (t), std::vector<int> ({ 1, 5, 2 }));
}

//==============================================================================
TEST (TerrainHeight, OpenSeaTrenchAndTide)
{
    const Sea sea;
    Terrain t;

    struct Probe
    {
        double x, z;
        float expected;
    };

    // The trench lowers the floor of -400 by up to 600. Along x it is full from 22000 to 41000 and
    // fades in a straight line over 1500 at each end, so at 42000 a third is left. Across z, three
    // quarters remain 650 from the middle and nothing at 1300. The last probe is the second one's
    // centre point asked from another frame.
    const Probe probes[] = {
        { 10000.0, 10000.0, -400.0f },
        { 31500.0, 32000.0, -1000.0f },
        { 22000.0, 32000.0, -1000.0f },
        { 41000.0, 32000.0, -1000.0f },
        { 21250.0, 32000.0, -700.0f },
        { 42000.0, 32000.0, -400.0f - 600.0f / 3.0f },
        { 20500.0, 32000.0, -400.0f },
        { 31500.0, 32650.0, -850.0f },
        { 31500.0, 33300.0, -400.0f },
        { 31500.0 - 63000.0, 32000.0 + 42000.0, -1000.0f },
    };

    for (float tide : { 0.0f, 1.5f, -3.0f })
    {
        t.tide = tide;

        for (const auto& p : probes)
        {
            t.pick (p.x, 0.0, p.z);
            EXPECT_EQ (t.count, 0);
            // Heights are measured from the current water level: with a tide of 1.5 the plain
            // floor reads -401.5.
            EXPECT_NEAR (t.height (p.x, p.z), p.expected - tide, 1e-3f) << p.x << ", " << p.z << " tide " << tide;
        }
    }
}

namespace
{
// One isle's height worked in double straight from the written rule: shore radius, the
// profile of its type, the undulation and the rise toward the centre.
double smoothStep (double e0, double e1, double x)
{
    const double t = std::min (std::max ((x - e0) / (e1 - e0), 0.0), 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double isleHeightOracle (const Island& s, double lx, double lz, double wx, double wz, double& rel)
{
    const double a = std::atan2 (lz, lx), ph = s.phase;
    const double rs = s.radius * (1.0 + 0.22 * std::sin (3.0 * a + ph) + 0.13 * std::sin (5.0 * a + 2.3 * ph)
                                  + 0.07 * std::sin (9.0 * a + 4.1 * ph));
    // t is the distance as a share of the shore radius in that direction: 0 at the centre, 1 on
    // the shore. It is handed out before the early return so that points in the sea get it too.
    const double t = std::hypot (lx, lz) / rs;
    rel = t;
    // Beyond the shore the ground falls 0.35 per unit of distance: with a shore radius of 100, t =
    // 1.3 gives -10.5.
    if (t >= 1.0)
        return -0.35 * rs * (t - 1.0);

    double p = 0.0;
    switch (s.type)
    {
        // Flat out to two thirds of the way, then straight down to the shore; t = 0.8 gives 0.6.
        case (int) IsleType::sandbar: p = std::min (3.0 * (1.0 - t), 1.0); break;
        case (int) IsleType::forest: p = 1.0 - t * std::sqrt (t); break;
        case (int) IsleType::rocks: p = 1.0 - t * t * t * t; break;
        case (int) IsleType::iceField: p = 1.0 - smoothStep (0.9, 1.0, t); break;
        // A sandbar with a hollow: the centre comes to 1 - 1.5 = -0.5, and the hollow is gone by t
        // = 0.6, which leaves a ring.
        case (int) IsleType::reef: p = std::min (3.0 * (1.0 - t), 1.0) - 1.5 * (1.0 - smoothStep (0.25, 0.6, t)); break;
        default:
        {
            // A straight cone with its top pressed in, so the centre is at 0.7 and the dip ends at
            // t = 0.2.
            p = (1.0 - t) - 0.3 * (1.0 - smoothStep (0.0, 0.2, t));
            const double w = 1.0 - smoothStep (0.07, 0.14, std::abs (t - 0.4));
            // Around t = 0.4 the cone is blended into a ledge that falls at 0.45 instead of 1.
            // Both pass through 0.6 at t = 0.4; the ledge has full weight within 0.07 of it and
            // none beyond 0.14.
            p = p + (0.6 - 0.45 * (t - 0.4) - p) * w;
        }
    }
    // The undulation runs on world position and scales the profile by 0.7 to 1.3. The added rise
    // of up to 1.2 does not depend on the isle's height. Both terms reach zero at t = 1, so land
    // and sea slope join.
    return p * s.height * (1.0 + 0.3 * std::sin (0.045 * wx + ph) * std::sin (0.039 * wz + 1.7 * ph)) + 1.2 * (1.0 - t);
}
} // namespace

TEST (TerrainHeight, EveryProfileFollowsItsFormula)
{
    for (int type = 0; type <= 6; ++type) // 6: an unknown type takes the volcano's profile
    {
        const Island s { 12000.0f, 8000.0f, 140.0f, 0.3f + 0.9f * (float) type, 40.0f + 10.0f * (float) type, type };
        // The grid reaches 190 either way on an isle of radius 140, so it covers land and the
        // slope beyond the shore.
        for (double lx = -190.0; lx <= 190.0; lx += 23.3)
            for (double lz = -185.0; lz <= 190.0; lz += 19.7)
            {
                const double wx = s.x + lx, wz = s.z + lz;
                double relOracle = 0.0;
                const double expected = isleHeightOracle (s, lx, lz, wx, wz, relOracle);
                float rel = -1.0f;
                const float v = Terrain::islandHeight (s, (float) lx, (float) lz, (float) wx, (float) wz, &rel, nullptr);
                // The tolerance grows with the height, from 0.002 near sea level to 0.1 at a
                // height of 50, because islandHeight works in float.
                ASSERT_NEAR (v, expected, 2.0e-3 * std::max (1.0, std::abs (expected))) << "type " << type << " at " << lx << ", " << lz;
                ASSERT_NEAR (rel, relOracle, 1.0e-5) << "type " << type;
            }
    }
}

TEST (TerrainHeight, AnIsleIsItsProfilePlusReliefMinusTide)
{
    // The centres are about 162 apart with radii of 180 and 120, so the isles overlap and there
    // are points where they compete.
    const Island forest = isle (20000.0f, 20000.0f, 180.0f, IsleType::forest, 0.87f);
    const Island rocks = isle (20150.0f, 20060.0f, 120.0f, IsleType::rocks, 4.2f);
    const Sea sea ({ { 7, forest }, { 8, rocks } });
    Terrain t;
    t.tide = 1.25f;
    t.pick (20000.0, 0.0, 20000.0);
    ASSERT_EQ (t.count, 2);

    for (double x = 19800.0; x <= 20350.0; x += 13.7)
    {
        for (double z = 19850.0; z <= 20250.0; z += 17.3)
        {
            const float wx = (float) x, wz = (float) z;
            // The sea floor is the starting value, so an isle counts only where it stands higher.
            float best = Terrain::seaFloor (wx, wz), rel = 9.0f, shape = 0.0f;
            const Island* winner = nullptr;

            for (const Island* s : { &forest, &rocks })
            {
                float r = 9.0f, sh = 0.0f;
                // The offset is subtracted in double and narrowed afterwards; subtracting rounded
                // floats could miss the exact match below.
                const float v = Terrain::islandHeight (*s, (float) (x - s->x), (float) (z - s->z), wx, wz, &r, &sh);
                if (v > best) { best = v; rel = r; shape = sh; winner = s; }
            }

            // Relief is added once, for the winning isle, after the comparison. It therefore
            // cannot change which isle wins.
            if (winner != nullptr)
                best += fendrel::detail (winner->type, rel, winner->height, winner->radius, winner->phase, shape, wx, wz);

            ASSERT_EQ (t.height (x, z), best - 1.25f) << x << ", " << z;

            // Off every shore there is no relief: the higher of the two slopes and the floor.
            double relF = 0.0, relR = 0.0;
            const double f = isleHeightOracle (forest, x - forest.x, z - forest.z, x, z, relF);
            const double r = isleHeightOracle (rocks, x - rocks.x, z - rocks.z, x, z, relR);
            if (relF >= 1.0 && relR >= 1.0)
            {
                // The -400 is the plain floor, as this area is far from the trench. It takes part
                // in the maximum because both slopes keep falling away from the shore.
                ASSERT_NEAR (t.height (x, z), std::max ({ -400.0, f, r }) - 1.25, 2.0e-3 * std::max (1.0, std::abs (std::max (f, r))))
                    << x << ", " << z;
            }
        }
    }
}

TEST (TerrainHeight, SamePointFromTwoPickCentresGivesTheSameAnswer)
{
    // Over the real table, around the first authored isle and across the seam.
    const Island& s = baseSkerrows()[0];
    // No Sea is bound here, so the picks read the base table. The three centres give the same isle
    // different offsets, and the third lies one world away on both axes.
    Terrain a, b, c;
    a.pick (s.x + 500.0, 0.0, s.z + 300.0);
    b.pick (s.x - 800.0, 0.0, s.z - 200.0);
    c.pick (s.x + 63000.0 - 100.0, 0.0, s.z - 42000.0);

    for (const Terrain* t : { &a, &b, &c })
        ASSERT_NE (std::find (rowsOf (*t).begin(), rowsOf (*t).end(), 0), rowsOf (*t).end());

    for (double dx = -150.0; dx <= 150.0; dx += 9.1)
    {
        for (double dz = -150.0; dz <= 150.0; dz += 11.3)
        {
            const double x = s.x + dx, z = s.z + dz;
            const float h = a.height (x, z);
            // Equality is exact: the height must be worked out from the point itself, since an
            // offset taken from the pick centre would round differently for each Terrain.
            ASSERT_EQ (b.height (x, z), h) << dx << ", " << dz;
            ASSERT_EQ (c.height (x + 63000.0, z - 42000.0), h) << dx << ", " << dz;
        }
    }
}

TEST (TerrainHeight, IsleCentreAndShore)
{
    const Island sand = isle (5000.0f, 9000.0f, 150.0f, IsleType::sandbar, 2.3f);
    const float wx = 5000.0f, wz = 9000.0f;
    float rel = -1.0f, shape = -1.0f;

    const float undulation = 1.0f + 0.3f * std::sin (0.045f * wx + sand.phase) * std::sin (0.039f * wz + 1.7f * sand.phase);
    // At the centre the sandbar's profile is 1, which leaves the undulated height plus the full
    // rise of 1.2.
    EXPECT_FLOAT_EQ (Terrain::islandHeight (sand, 0.0f, 0.0f, wx, wz, &rel, &shape), sand.height * undulation + 1.2f);
    EXPECT_EQ (rel, 0.0f);
    EXPECT_EQ (shape, 1.0f);

    // Past the shore: a slope into the sea; rel is written, shape is not.
    for (float a : { 0.0f, 1.1f, 2.7f, -2.0f })
    {
        for (float t : { 1.0f, 1.3f, 4.0f })
        {
            const float rs = shoreRadius (sand, a);
            // A marker value that islandHeight must leave alone, which shows that shape is not
            // written out here.
            shape = 123.0f;
            const float v = Terrain::islandHeight (sand, t * rs * std::cos (a), t * rs * std::sin (a), wx, wz, &rel, &shape);
            EXPECT_NEAR (rel, t, 1e-5f);
            // The slope is checked with the returned rel instead of t, so the rounding in rel is
            // not counted twice.
            EXPECT_NEAR (v, -0.35f * rs * (rel - 1.0f), 1e-3f);
            EXPECT_EQ (shape, 123.0f);
        }
    }

    // Null outputs are allowed.
    EXPECT_FLOAT_EQ (Terrain::islandHeight (sand, 0.0f, 0.0f, wx, wz, nullptr, nullptr), sand.height * undulation + 1.2f);
}

TEST (TerrainHeight, EveryProfileMeetsTheSeaAtTheShore)
{
    for (int type = 0; type <= 6; ++type)   // 6: an unknown type takes the volcano's profile
    {
        const Island s { 0.0f, 0.0f, 160.0f, 1.7f, 100.0f, type };
        const float rs = shoreRadius (s, 0.5f);
        float relIn = 0.0f;
        // The two points sit a ten-thousandth of the shore radius to either side of the shore,
        // where every profile has to come within 0.05 of sea level.
        const float inside = Terrain::islandHeight (s, 0.9999f * rs * std::cos (0.5f), 0.9999f * rs * std::sin (0.5f), 10.0f, 10.0f, &relIn, nullptr);
        const float outside = Terrain::islandHeight (s, 1.0001f * rs * std::cos (0.5f), 1.0001f * rs * std::sin (0.5f), 10.0f, 10.0f, nullptr, nullptr);
        EXPECT_LT (relIn, 1.0f);
        EXPECT_NEAR (inside, 0.0f, 0.05f) << "type " << type;
        EXPECT_NEAR (outside, 0.0f, 0.05f) << "type " << type;
    }

    const Island volcano { 0.0f, 0.0f, 160.0f, 0.0f, 220.0f, 6 };
    // With phase 0 and angle 0 all the sines vanish: the shore radius is exactly 160 and the
    // undulation is 1, so the samples show the bare profile plus the small rise.
    auto along = [] (const Island& s, float t) { return Terrain::islandHeight (s, t * shoreRadius (s, 0.0f), 0.0f, 0.0f, 0.0f, nullptr, nullptr); };
    // By the formula this is about 155 at the centre against 177 at t = 0.2.
    EXPECT_LT (along (volcano, 0.0f), along (volcano, 0.2f)) << "the crater dips at the top";
    // The ledge drops about 4.0 over this step and the plain cone about 8.8, so the ratio stays
    // under 0.6.
    EXPECT_LT (along (volcano, 0.38f) - along (volcano, 0.42f), 0.6f * (along (volcano, 0.6f) - along (volcano, 0.64f)))
        << "the rim is a flatter ledge";

    const Island reef { 0.0f, 0.0f, 160.0f, 0.0f, 3.6f, (int) IsleType::reef };
    // About -0.6 in the middle and 3.6 on the ring.
    EXPECT_LT (along (reef, 0.0f), along (reef, 0.7f)) << "lagoon below the ring";
}

TEST (TerrainHeight, EmptyRowsAndTheSeamGiveFiniteAnswers)
{
    float rel = -1.0f, shape = 55.0f;
    // Distance 0 matters most: with a zero radius, dividing by the shore radius would be 0 / 0.
    for (float d : { 0.0f, 3.0f, 500.0f })
    {
        const float v = Terrain::islandHeight (emptyRow, d, 0.0f, 1.0f, 1.0f, &rel, &shape);
        EXPECT_EQ (v, Terrain::emptyRowHeight);
        EXPECT_EQ (rel, 9.0f);
        EXPECT_EQ (shape, 55.0f);
    }

    // A pick list that names an empty row (the table changed after the pick) still answers the floor.
    const Sea sea ({ { 3, isle (1000.0f, 1000.0f, 100.0f, IsleType::rocks) } });
    Terrain t;
    t.pick (1000.0, 0.0, 1000.0);
    ASSERT_EQ (t.count, 1);
    // Points the entry at a row left empty. The lookup goes through the row number at query time,
    // and the empty row's height must lose to the floor.
    t.picked[0].isle = 4;
    EXPECT_EQ (t.height (1000.0, 1000.0), -400.0f);
    EXPECT_FALSE (t.treeAt (1000.0, 1000.0).found);

    // Points a hair below the seam round to 63000 / 42000 in single precision.
    const Sea seam ({ { 9, isle (0.0f, 0.0f, 150.0f, IsleType::forest, 2.0f) } });
    Terrain s;
    s.pick (0.0, 0.0, 0.0);
    const float atZero = s.height (0.0, 0.0);
    EXPECT_TRUE (std::isfinite (atZero));
    // A coordinate that rounds up to the world size has to fold back to 0. Left at 63000 it would
    // give the undulation's sine another value, and so another height at the same place.
    EXPECT_EQ (s.height (-1.0e-9, -1.0e-9), atZero);
    EXPECT_EQ (s.height (63000.0 - 1.0e-9, 42000.0 - 1.0e-9), atZero);
}

//==============================================================================
namespace
{

struct TreeScan
{
    int cells = 0, trees = 0;
    double firstX = 0.0, firstZ = 0.0;   // where the first tree was asked for
};

// Asks once per 8-unit cell over a square three radii wide, which takes in the whole isle and some
// sea. With checkEach off it only counts trees, and the first position stays at zero.
TreeScan scanTrees (const Terrain& t, const Island& s, bool checkEach)
{
    TreeScan scan;

    for (double x = s.x - 1.5 * s.radius; x < s.x + 1.5 * s.radius; x += 8.0)
    {
        for (double z = s.z - 1.5 * s.radius; z < s.z + 1.5 * s.radius; z += 8.0)
        {
            // The shift moves the query off the grid's start: for the isle at (21000, 14000) it
            // lands 7.3 and 1.1 into a cell.
            const double px = x + 3.3, pz = z + 5.1;
            const auto tree = t.treeAt (px, pz);
            ++scan.cells;

            // The cell number alone decides whether a tree may stand. The check goes one way,
            // since a cell that passes can still be bare because of its ground or its place on the
            // isle.
            const noise::Vec2 id = noise::floor (noise::Vec2 { (float) px, (float) pz } / 8.0f);
            if (noise::hash (id + 3.1f) > 0.58f)
            {
                EXPECT_FALSE (tree.found) << "a cell without a tree";
            }

            if (! tree.found || ! checkEach)
            {
                scan.trees += tree.found;
                continue;
            }

            if (scan.trees++ == 0)
            {
                scan.firstX = px;
                scan.firstZ = pz;
            }

            EXPECT_GE (tree.radius, 1.8f);
            EXPECT_LE (tree.radius, 2.6f);
            // If a foot crossed into the next cell, asking at the foot would look up another tree
            // and the repeat query below would fail.
            EXPECT_EQ (std::floor (tree.x / 8.0), std::floor (px / 8.0)) << "the foot stays in its cell";
            EXPECT_EQ (std::floor (tree.z / 8.0), std::floor (pz / 8.0));
            EXPECT_EQ (tree.ground, t.height (tree.x, tree.z));
            // Adding the tide back gives the height above the untided sea, which the limit applies
            // to, so trees do not come and go with the water.
            EXPECT_GT (tree.ground + t.tide, 2.6f);

            float rel = 0.0f;
            // Only rel is wanted here and it does not depend on world position, so zeros will do
            // for that.
            Terrain::islandHeight (s, (float) (tree.x - s.x), (float) (tree.z - s.z), 0.0f, 0.0f, &rel, nullptr);
            EXPECT_TRUE (rel > 0.46f && rel < 0.86f) << rel;

            const auto again = t.treeAt (tree.x, tree.z);
            EXPECT_TRUE (again.found);
            EXPECT_EQ (again.x, tree.x);
            EXPECT_EQ (again.z, tree.z);
        }
    }

    return scan;
}

} // namespace

TEST (TerrainTrees, StandOnlyInTheForestRing)
{
    const Island forest = isle (21000.0f, 14000.0f, 200.0f, IsleType::forest, 0.87f);
    const Sea sea ({ { 40, forest } });
    Terrain t;
    t.pick (forest.x, 0.0, forest.z);

    const auto scan = scanTrees (t, forest, true);
    EXPECT_GT (scan.trees, 30);
    // The scan makes about 5600 queries, so this guards against a forest that fills its cells
    // regardless of the ring.
    EXPECT_LT (scan.trees, scan.cells / 2);

    // The same cells from an unwrapped frame give feet in that frame.
    const auto near = t.treeAt (scan.firstX, scan.firstZ);
    // The foot comes back in the caller's frame, one world away, while the ground under it must be
    // the same to the bit.
    const auto far = t.treeAt (scan.firstX + 63000.0, scan.firstZ - 42000.0);
    ASSERT_TRUE (near.found);
    ASSERT_TRUE (far.found);
    EXPECT_NEAR (far.x - near.x, 63000.0, 1e-6);
    EXPECT_NEAR (far.z - near.z, -42000.0, 1e-6);
    EXPECT_EQ (far.ground, near.ground);
}

TEST (TerrainTrees, NoneOnOtherTypesLowGroundOrWithoutAPick)
{
    Sea sea ({ { 40, isle (21000.0f, 14000.0f, 200.0f, IsleType::rocks, 0.87f) } });
    Terrain t;
    t.pick (21000.0, 0.0, 14000.0);
    EXPECT_EQ (scanTrees (t, sea[40], false).trees, 0) << "rocks";

    // A forest too low for trees (ground + tide <= 2.6), whatever the tide.
    sea[40] = isle (21000.0f, 14000.0f, 200.0f, IsleType::forest, 0.87f, 0.5f);
    // No new pick is needed: the new isle has the same centre and row, and its type and height are
    // read from the table at query time.
    for (float tide : { 0.0f, -3.0f, 3.0f })
    {
        t.tide = tide;
        EXPECT_EQ (scanTrees (t, sea[40], false).trees, 0) << "low forest, tide " << tide;
    }

    // The bound table does hold a forest here, but with an empty pick list treeAt has no isle to
    // work from.
    Terrain unpicked;
    EXPECT_FALSE (unpicked.treeAt (21000.0 + 120.0, 14000.0).found);
}
