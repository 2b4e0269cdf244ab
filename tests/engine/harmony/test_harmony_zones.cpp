/*
 * Checks how a position in the wrapping world becomes a chord degree from 0 to 6. The density sets
 * the zone size, the anchor's zone is degree 0, and each zone adds 4 along x and 2 along z, modulo
 * 7. The tests store density and anchor through setGrid, which has applyDensity derive zoneSize
 * and anchorCell, and then query zoneDeg. They cover the seam, positions outside the world, values
 * that are not finite, and the ring around the village, where a progression replaces the grid.
 */
#include "test_harmony_support.h"

#include <cmath>
#include <limits>

#include "world/Skerrows.h"
#include "world/Wrap.h"

using skerrows::Game;

namespace
{
    // Gives 0..m-1 for negative v as well: floorMod(-3, 7) is 4, where % alone gives -3.
    int floorMod (int v, int m) { return ((v % m) + m) % m; }

    void setGrid (Game& g, int density, double ax, double az)
    {
        g.density = density;
        g.zoneAnchor[0] = ax;
        g.zoneAnchor[1] = az;
        // Has to come after the fields are set, since it derives zoneSize and anchorCell from them
        // and may correct the anchor it finds.
        g.applyDensity();
    }

    // The world's corner, a point inside a zone, one just short of the far corner, and one on zone
    // borders: 214.28... is 1500 / 7, one zone at density 6, and 375 is one zone at density 3.
    const double anchors[][2] = { { 0.0, 0.0 }, { 12345.6, 7890.1 }, { 62999.9, 41999.9 }, { 214.2857142857143, 375.0 } };
}

TEST (HarmonyZones, DegreesOfTheWorkedExamples)
{
    auto g = harmonytest::makeGame();
    setGrid (*g, 0, 0.0, 0.0);

    EXPECT_DOUBLE_EQ (g->zoneSize, 1500.0);
    EXPECT_EQ (g->zoneDeg (0.0, 0.0), 0);
    EXPECT_EQ (g->zoneDeg (1600.0, 0.0), 4);
    EXPECT_EQ (g->zoneDeg (0.0, 1600.0), 2);
    // Both axes add up: 4 + 2 = 6.
    EXPECT_EQ (g->zoneDeg (1600.0, 1600.0), 6);
    EXPECT_EQ (g->zoneDeg (1499.999, 1499.999), 0);

    // The anchor's own zone is degree 0 wherever the anchor lies.
    setGrid (*g, 3, 30000.0, 20000.0);
    EXPECT_EQ (g->zoneDeg (30000.0, 20000.0), 0);
    EXPECT_EQ (g->zoneDeg (30000.0 + 375.0, 20000.0), 4);
    // One zone back along z is -2, which reads as 5 modulo 7.
    EXPECT_EQ (g->zoneDeg (30000.0, 20000.0 - 375.0), 5);
}

TEST (HarmonyZones, ZoneSizeAndAnchorCellFollowTheDensity)
{
    auto g = harmonytest::makeGame();
    // The sizes are 1500 / (d + 1), so every density divides the same 1500 grid and fits the world
    // a whole number of times.
    const double sizes[] = { 1500.0, 750.0, 500.0, 375.0, 300.0, 250.0, 1500.0 / 7.0, 187.5 };

    for (int d = 0; d < 8; ++d)
    {
        setGrid (*g, d, 5000.0, 3000.0);
        EXPECT_DOUBLE_EQ (g->zoneSize, sizes[d]);
        // At density 2 the anchor 5000, 3000 lies in cell 10, 6, as the zones are 500 wide.
        EXPECT_EQ (g->anchorCell[0], (int) std::floor (5000.0 / sizes[d]));
        EXPECT_EQ (g->anchorCell[1], (int) std::floor (3000.0 / sizes[d]));
    }

    // A density outside 0..7 is read as the nearest choice.
    setGrid (*g, 42, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (g->zoneSize, 187.5);
    setGrid (*g, -3, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (g->zoneSize, 1500.0);
}

// Walking once around the world along an axis, the degree only ever steps by the axis
// step (4 along x, 2 along z), once per zone, the seam included.
TEST (HarmonyZones, DegreesContinueAcrossTheWrapForEveryDensity)
{
    auto g = harmonytest::makeGame();

    for (int d = 0; d < 8; ++d)
        for (const auto& a : anchors)
        {
            setGrid (*g, d, a[0], a[1]);
            const double zone = g->zoneSize;
            SCOPED_TRACE ("density " + std::to_string (d) + " anchor " + std::to_string (a[0]));

            for (int axis = 0; axis < 2; ++axis)
            {
                const double extent = axis == 0 ? skerrows::worldWidth : skerrows::worldDepth;
                // The world is 42 by 28 zones at density 0. Both ends join without a jump because
                // 42 * 4 = 168 and 28 * 2 = 56 are multiples of 7, and so are their multiples by d
                // + 1. A world size without this property would break the seam.
                const int expectedZones = (axis == 0 ? 42 : 28) * (d + 1);
                const int step = axis == 0 ? 4 : 2;
                const int samples = expectedZones * 3;

                auto degreeAt = [&] (double t) { return axis == 0 ? g->zoneDeg (t, 777.0) : g->zoneDeg (777.0, t); };

                int changes = 0;
                // The last sample lies zone / 6 before the far edge, so one lap early it is -zone
                // / 6. Starting there makes the step over the seam count as one of the changes.
                int previous = degreeAt (extent - zone / 6.0 - extent);   // the last sample, one lap early
                for (int i = 0; i < samples; ++i)
                {
                    // Three samples per zone, at 1/6, 3/6 and 5/6 of its width, stay clear of the
                    // borders, where rounding could decide. At density 0 they are 250, 750 and
                    // 1250.
                    const int now = degreeAt ((i + 0.5) * zone / 3.0);
                    // From degree 5 to degree 2 the difference is -3, which floorMod reads as the
                    // step 4.
                    const int diff = floorMod (now - previous, 7);
                    ASSERT_TRUE (diff == 0 || diff == step) << "sample " << i << " diff " << diff;
                    changes += diff == step ? 1 : 0;
                    previous = now;
                }

                EXPECT_EQ (changes, expectedZones);
            }
        }
}

// Just below the seam the point still lies in the last zone, never in a sliver of the next.
TEST (HarmonyZones, NoSliverOfAnotherZoneAtTheSeam)
{
    auto g = harmonytest::makeGame();

    for (int d = 0; d < 8; ++d)
        for (const auto& a : anchors)
        {
            setGrid (*g, d, a[0], a[1]);
            // The middle of a zone is the reference, as rounding cannot push it over a border.
            const double half = g->zoneSize / 2.0;
            const double w = skerrows::worldWidth, h = skerrows::worldDepth;
            // The largest doubles below the world's size. Dividing them by a size such as 1500 / 7
            // may round up to the zone count itself, one past the last index.
            const double lastX = std::nextafter (w, 0.0), lastZ = std::nextafter (h, 0.0);

            EXPECT_EQ (g->zoneDeg (lastX, 500.0), g->zoneDeg (w - half, 500.0)) << "density " << d;
            EXPECT_EQ (g->zoneDeg (500.0, lastZ), g->zoneDeg (500.0, h - half)) << "density " << d;
            EXPECT_EQ (g->zoneDeg (lastX, lastZ), g->zoneDeg (w - half, h - half)) << "density " << d;
            // The far corner is the same point as 0, 0, so it belongs to the first zone; a hair
            // below 0 belongs to the last.
            EXPECT_EQ (g->zoneDeg (w, h), g->zoneDeg (half, half)) << "density " << d;
            EXPECT_EQ (g->zoneDeg (-1e-7, 500.0), g->zoneDeg (w - half, 500.0)) << "density " << d;
        }
}

TEST (HarmonyZones, PositionsOutsideTheWorldAreWrapped)
{
    auto g = harmonytest::makeGame();
    setGrid (*g, 5, 1234.0, 4321.0);

    // The positions lie up to many laps away on both sides: -63000 * 3 + 50 is x = 50, and 42000 *
    // 2 + 900 is z = 900.
    for (double px : { -100.0, -63000.0 * 3 + 50.0, 63000.0 + 10.0, 1e7 })
        for (double pz : { -5.0, 42000.0 * 2 + 900.0, 1e6 })
            EXPECT_EQ (g->zoneDeg (px, pz), g->zoneDeg (skerrows::wrapX (px), skerrows::wrapZ (pz))) << px << ", " << pz;
}

TEST (HarmonyZones, NonFinitePositionsAndAnchorsAreHarmless)
{
    auto g = harmonytest::makeGame();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    setGrid (*g, 2, 3000.0, 3000.0);
    for (double bad : { inf, -inf, nan })
    {
        // A bad coordinate is read as 0 on its own axis, while the other axis still counts.
        EXPECT_EQ (g->zoneDeg (bad, 3000.0), g->zoneDeg (0.0, 3000.0));
        EXPECT_EQ (g->zoneDeg (3000.0, bad), g->zoneDeg (3000.0, 0.0));
    }

    for (double bad : { inf, -inf, nan })
    {
        setGrid (*g, 6, bad, bad);
        // The repaired anchor is written back to the game, not just used for the cell, so later
        // calls start from a finite value.
        EXPECT_EQ (g->zoneAnchor[0], 0.0);
        EXPECT_EQ (g->zoneAnchor[1], 0.0);
        EXPECT_EQ (g->anchorCell[0], 0);
        EXPECT_EQ (g->anchorCell[1], 0);
        EXPECT_EQ (g->zoneDeg (10.0, 10.0), 0);
    }

    // Huge finite anchors land on a cell inside the world.
    for (double big : { 1e300, -1e300, 4e9, -4e9 })
    {
        // 1e300 / 187.5 fits no int, and C++ leaves such a conversion undefined, so the anchor
        // must be brought into the world before its cell is computed. At density 7 the world has
        // 336 by 224 cells.
        setGrid (*g, 7, big, big);
        EXPECT_GE (g->anchorCell[0], 0);
        EXPECT_LT (g->anchorCell[0], 42 * 8);
        EXPECT_GE (g->anchorCell[1], 0);
        EXPECT_LT (g->anchorCell[1], 28 * 8);
        const int deg = g->zoneDeg (100.0, 100.0);
        EXPECT_GE (deg, 0);
        EXPECT_LE (deg, 6);
    }
}

TEST (HarmonyZones, VillageRingPlaysTheProgression)
{
    auto g = harmonytest::makeGame();
    setGrid (*g, 0, 0.0, 0.0);
    const auto& v = skerrows::skerrowsNow()[skerrows::villageIsle];
    ASSERT_GT (v.radius, 0.0f);

    // The ring ends 220 beyond the isle's radius; the two points lie 1 on either side of that.
    const double inside = v.x + (v.radius + 219.0);
    const double outside = v.x + (v.radius + 221.0);
    const int grid = g->zoneDeg (v.x, v.z);

    g->village = 0;
    EXPECT_EQ (g->zoneDeg (v.x, v.z), grid);

    g->village = 1;
    // Four degrees repeat, so counter 5 gives the same as counter 1.
    const int expected[] = { 0, 5, 3, 4, 0, 5, 3, 4 };
    for (int counter = 0; counter < 8; ++counter)
    {
        g->villageProgression = counter;
        EXPECT_EQ (g->zoneDeg (v.x, v.z), expected[counter]);
        EXPECT_EQ (g->zoneDeg (inside, v.z), expected[counter]);
    }

    // -1 wraps to the last of the four; a plain % would give a negative index.
    g->villageProgression = -1;
    EXPECT_EQ (g->zoneDeg (v.x, v.z), 4);

    g->villageProgression = 1;
    g->village = 0;
    // Taken with the village off, this is the pure grid degree that the point outside must keep
    // once the village is on.
    const int gridOutside = g->zoneDeg (outside, v.z);
    g->village = 1;
    EXPECT_EQ (g->zoneDeg (outside, v.z), gridOutside);

    // The ring is measured across the seam like any distance.
    EXPECT_EQ (g->zoneDeg (v.x + skerrows::worldWidth, v.z - skerrows::worldDepth), 5);
}
