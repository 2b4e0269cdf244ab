/*
 * Pins the noise functions and fendrel::detail to recorded values and to their numeric limits. Two
 * tests feed tables of inputs through them and compare with exact float equality, so even a
 * reordered sum or a step done in double can fail them. The rest sample many points to check
 * lattice values, ranges and the inputs for which relief must vanish.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "world/Noise.h"
#include "world/Relief.h"

using namespace skerrows;
using namespace skerrows::noise;

// Expected values come from a separate single-precision evaluation of the same formulas
// (one rounding per operation, as the world shader does them); they must match bit for bit.
TEST (WorldNoise, MatchesTheReferenceBitForBit)
{
    struct Case
    {
        float x, y;
        // Each expected value is a float written out in decimal; the cast in the checks turns it
        // back into that float before the exact comparison.
        double hash, vn, fbm, ridge;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, 0.0, 0.0, 0.24632321298122406, 0.20655594766139984 },
        { 1.0f, 2.0f, 0.007568359375, 0.007568359375, 0.2448672354221344, 0.15809370577335358 },
        { -3.25f, 7.5f, 0.5531005859375, 0.2972526550292969, 0.4733271598815918, 0.35226598381996155 },
        { 123.456f, -78.9f, 0.4941215515136719, 0.8031221032142639, 0.6816301941871643, 0.3863781988620758 },
        { 2121.7f, 1402.3f, 0.2335205078125, 0.5916472673416138, 0.5790151357650757, 0.6441033482551575 },
        { 0.5f, 0.5f, 0.7713623046875, 0.20771217346191406, 0.37016069889068604, 0.2960518002510071 },
    };

    for (const auto& c : cases)
    {
        const Vec2 p { c.x, c.y };
        EXPECT_EQ (hash (p), (float) c.hash) << c.x << ", " << c.y;
        EXPECT_EQ (vn (p), (float) c.vn) << c.x << ", " << c.y;
        EXPECT_EQ (fbm (p), (float) c.fbm) << c.x << ", " << c.y;
        EXPECT_EQ (ridge (p), (float) c.ridge) << c.x << ", " << c.y;
    }
}

TEST (WorldNoise, ReliefMatchesTheReferenceBitForBit)
{
    struct Case
    {
        int type;
        float rel, height, radius, phase, shape, wx, wz;
        double expected;
    };

    const Case cases[] = {
        { 1, 0.5f, 60.0f, 160.0f, 0.87f, 0.6f, 1234.5f, 2345.25f, -0.38599589467048645 },
        { 2, 0.3f, 110.0f, 150.0f, 3.1f, 0.9f, 40000.0f, 20000.0f, -0.4632532298564911 },
        { 4, 0.41f, 275.0f, 200.0f, 5.0f, 0.55f, 50000.5f, 12000.75f, 3.903822898864746 },
        { 0, 0.2f, 4.2f, 100.0f, 0.5f, 1.0f, 17.0f, 41999.0f, 0.1544589102268219 },
        { 5, 0.9f, 3.6f, 99.0f, 1.24f, 0.0f, 62999.0f, 3.0f, 0.004856698215007782 },
        { 3, 0.7f, 8.0f, 180.0f, 2.0f, 0.3f, 100.0f, 200.0f, 0.06710655987262726 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fendrel::detail (c.type, c.rel, c.height, c.radius, c.phase, c.shape, c.wx, c.wz), (float) c.expected)
            << "type " << c.type;
}

TEST (WorldNoise, ValueNoiseMeetsTheHashOnTheLattice)
{
    // On whole coordinates the fractional part is zero, so the blend leaves the hash of one
    // corner, as at (1, 2) above, where both give 0.007568359375. Steps of 1 are exact in float,
    // so x does not drift off the lattice.
    for (float x = -20.0f; x <= 20.0f; x += 1.0f)
        for (float y : { -7.0f, 0.0f, 3.0f, 1000.0f })
            ASSERT_EQ (vn ({ x, y }), hash ({ x, y })) << x << ", " << y;
}

TEST (WorldNoise, StaysInRange)
{
    // Uneven steps land at varied places inside the lattice cells. vn may reach 1, while the other
    // three must stay below their upper limit.
    for (float x = -300.0f; x < 300.0f; x += 3.37f)
    {
        for (float y = -50.0f; y < 50.0f; y += 7.1f)
        {
            const Vec2 p { x, y };
            const float h = hash (p), v = vn (p), f = fbm (p), r = ridge (p);
            ASSERT_TRUE (h >= 0.0f && h < 1.0f) << x << ", " << y;
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << x << ", " << y;
            ASSERT_TRUE (f >= 0.0f && f < 0.97f) << x << ", " << y;
            ASSERT_TRUE (r >= 0.0f && r < 1.0f) << x << ", " << y;
        }
    }
}

TEST (WorldNoise, ReliefNeverReachesTheSeaOrAnEmptyRow)
{
    // Relief must be zero from the shore (rel 1) outward. Comparisons with NaN are false, so a
    // bare rel >= 1 test would let NaN through.
    for (float rel : { 1.0f, 1.0001f, 5.0f, 9.0f, INFINITY, NAN })
        EXPECT_EQ (fendrel::detail (1, rel, 60.0f, 160.0f, 1.0f, 0.5f, 100.0f, 100.0f), 0.0f) << rel;

    // A radius of zero or less means there is no isle in the row, and NaN has to count as such
    // too.
    for (float radius : { 0.0f, -5.0f, NAN })
        EXPECT_EQ (fendrel::detail (2, 0.3f, 50.0f, radius, 1.0f, 0.5f, 100.0f, 100.0f), 0.0f) << radius;

    // An unknown type takes the reef's roughness and a flat walk.
    EXPECT_EQ (fendrel::detail (9, 0.5f, 10.0f, 120.0f, 2.0f, 0.5f, 300.0f, 400.0f),
               fendrel::detail (5, 0.5f, 10.0f, 120.0f, 2.0f, 0.5f, 300.0f, 400.0f));
}
