/*
 * Checks the wrapping of positions and differences in a world that repeats every 63000 in x and
 * every 42000 in z. Hand-worked rows fix the results at the seams, a sweep checks the range, and
 * the last test holds the differences to a plain fmod formula written out here. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "world/Wrap.h"

using namespace skerrows;

TEST (WorldWrap, DifferencesAtAndAroundTheSeams)
{
    // Both functions get the same a and b. For 62000 - 0, dx is 62000 - 63000 = -1000 and dz is
    // 62000 - 42000 = 20000.
    struct Case
    {
        double a, b, dx, dz;
    };

    // dx wraps at 63000 (half 31500), dz at 42000 (half 21000).
    const Case cases[] = {
        { 62000.0, 0.0, -1000.0, 20000.0 },
        { 0.0, 62000.0, 1000.0, -20000.0 },
        { -31500.0, 0.0, -31500.0, 10500.0 },
        { 31500.0, 0.0, -31500.0, -10500.0 },
        { 31499.0, 0.0, 31499.0, -10501.0 },
        { 21000.0, 0.0, 21000.0, -21000.0 },
        { 20999.5, 0.0, 20999.5, 20999.5 },
        { 62999.0, 1.0, -2.0, 20998.0 },
        { 1.0, 62999.0, 2.0, -20998.0 },
        { 41999.0, 1.0, -21002.0, -2.0 },
        { 1.0, 41999.0, 21002.0, 2.0 },
        { 5.0 * 63000.0 + 3.0, 0.0, 3.0, -20997.0 },
        { -2.0 * 63000.0 - 3.0, 0.0, -3.0, -3.0 },
        { 0.0, 0.0, 0.0, 0.0 },
        { 100.25, 100.0, 0.25, 0.25 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (wrapDx (c.a, c.b), c.dx) << c.a << " - " << c.b;
        EXPECT_DOUBLE_EQ (wrapDz (c.a, c.b), c.dz) << c.a << " - " << c.b;
    }
}

TEST (WorldWrap, DifferenceStaysInItsHalfOpenRange)
{
    for (double a = -130000.0; a <= 130000.0; a += 977.31)
    {
        for (double b : { 0.0, 0.001, 31500.0, 62999.999, -5.0 })
        {
            const double dx = wrapDx (a, b), dz = wrapDz (a, b);
            EXPECT_GE (dx, -31500.0);
            EXPECT_LT (dx, 31500.0);
            EXPECT_GE (dz, -21000.0);
            EXPECT_LT (dz, 21000.0);
            // What wrapping removed must be a whole number of periods. std::remainder measures to
            // the nearest multiple, so a rounding error on either side stays near 0, where fmod
            // could give nearly 63000.
            EXPECT_NEAR (std::remainder (a - b - dx, 63000.0), 0.0, 1e-6);
            EXPECT_NEAR (std::remainder (a - b - dz, 42000.0), 0.0, 1e-6);
        }
    }
}

TEST (WorldWrap, PositionsAndTheirSinglePrecisionForm)
{
    EXPECT_EQ (wrapX (-1.0), 62999.0);
    EXPECT_EQ (wrapX (63000.0), 0.0);
    EXPECT_EQ (wrapZ (-1.0), 41999.0);
    EXPECT_EQ (wrapZ (84001.0), 1.0);

    // Values that round up to the seam in the cast are wrapped again.
    for (double x : { 62999.9999999, -1.0e-9, -1.0e-12, 63000.0 - 1.0e-4 })
    {
        // Floats just below 63000 lie 1/256 apart, so 63000 - 0.0001 casts to 63000.0f, which is
        // outside the range.
        const float w = wrapXf (x);
        EXPECT_GE (w, 0.0f) << x;
        EXPECT_LT (w, 63000.0f) << x;
    }

    for (double z : { 41999.9999999, -1.0e-9, 42000.0 - 1.0e-5 })
    {
        const float w = wrapZf (z);
        EXPECT_GE (w, 0.0f) << z;
        EXPECT_LT (w, 42000.0f) << z;
    }

    EXPECT_EQ (wrapXf (-1.0e-9), 0.0f);
    EXPECT_EQ (wrapZf (41999.9999999), 0.0f);
    EXPECT_EQ (wrapXf (12345.5), 12345.5f);
}

TEST (WorldWrap, DifferenceIsExactlyTheFmodFormula)
{
    // The inner fmod keeps the sign of a - b; adding a period and a half makes it positive. For
    // 62000: 156500 mod 63000 = 30500, less 31500 gives -1000.
    auto formulaX = [] (double a, double b) { return std::fmod (std::fmod (a - b, 63000.0) + 94500.0, 63000.0) - 31500.0; };
    auto formulaZ = [] (double a, double b) { return std::fmod (std::fmod (a - b, 42000.0) + 63000.0, 42000.0) - 21000.0; };

    // The fixed seed repeats the same pairs on every run. It must not be zero, or the xorshift
    // would stay at zero.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits over 2^53 give an exact double in [0, 1).
        return (double) (state >> 11) / 9007199254740992.0;
    };

    const double edges[] = { 0.0, -0.0, 1e-300, -1e-12, 31500.0, -31500.0, 21000.0, -21000.0, 63000.0, -63000.0,
                             42000.0, -42000.0, 62999.999999999993, 41999.999999999993, 94500.0, 126000.0, 1e9 };

    for (double a : edges)
    {
        for (double b : edges)
        {
            // Exact equality, without the few units of rounding that EXPECT_DOUBLE_EQ allows,
            // though 0.0 and -0.0 still compare equal.
            ASSERT_EQ (wrapDx (a, b), formulaX (a, b)) << a << " - " << b;
            ASSERT_EQ (wrapDz (a, b), formulaZ (a, b)) << a << " - " << b;
        }
    }

    for (int i = 0; i < 200000; ++i)
    {
        const double scale = i % 3 == 0 ? 63000.0 : (i % 3 == 1 ? 200000.0 : 1.0);
        const double a = (next() - 0.25) * scale, b = (next() - 0.25) * scale;
        ASSERT_EQ (wrapDx (a, b), formulaX (a, b)) << a << " - " << b;
        ASSERT_EQ (wrapDz (a, b), formulaZ (a, b)) << a << " - " << b;
    }
}
