/*
 * Compares the noise, latticeValue and displace functions of ombry::ui::riso with a second
 * computation in wider types. referenceCorner hashes one wrapped grid point and referenceNoise
 * blends four of them; the tests pass both sides the same arguments and allow only for rounding.
 * The first two tests walk kFields, and the numbers of its first row return in the last two.
 */
#include "kit/Noise.h"
#include "kit/Riso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
    // An independent reference: 64-bit arithmetic masked to 32 bits, double interpolation.
    double referenceCorner (long long p, long long q, long long period, long long a, long long b)
    {
        // % keeps the sign of its left operand, so the period is added and % taken again: -1 with
        // period 4096 goes to -1, 4095, 4095.
        const long long P = ((p % period) + period) % period;
        const long long Q = ((q % period) + period) % period;
        const unsigned long long mask = 0xFFFFFFFFull;
        // The mask must come before the shift below, or bits above the 32nd would slide down into
        // the result.
        unsigned long long h = ((unsigned long long) (P + a) * 374761393ull + (unsigned long long) (Q + b) * 668265263ull) & mask;
        h ^= h >> 13;
        h = (h * 1274126177ull) & mask;
        // 24 bits divided by 2^24 reach at most 16777215/16777216, so a corner stays below 1.
        const unsigned long long r = (h ^ (h >> 16)) & 0xFFFFFFull;
        return (double) r / 16777216.0;
    }

    double referenceNoise (double u, double v, long long period, long long a, long long b)
    {
        // floor rather than a cast, so that -0.5 lands in cell -1 with fraction 0.5.
        const long long i = (long long) std::floor (u);
        const long long j = (long long) std::floor (v);
        const double fu = u - (double) i, fv = v - (double) j;
        // Eases the blend at both cell edges: 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0 stays
        // 0.
        const double su = fu * fu * (3 - 2 * fu), sv = fv * fv * (3 - 2 * fv);
        auto lerp = [] (double x, double y, double t) { return x + (y - x) * t; };
        const double top = lerp (referenceCorner (i, j, period, a, b), referenceCorner (i + 1, j, period, a, b), su);
        const double bottom = lerp (referenceCorner (i, j + 1, period, a, b), referenceCorner (i + 1, j + 1, period, a, b), su);
        return lerp (top, bottom, sv);
    }

    struct Field { int period, a, b; float scale; };
    // The five fields the stroke and the grain use.
    const Field kFields[] = {
        { 4096, 393, 2931, 0.42f }, { 4096, 655, 4885, 0.42f }, { 665, 1441, 10747, 0.65f },
        { 1331, 1572, 11724, 1.3f }, { 230, 655, 4885, 0.225f }, { 256, 2751, 20517, 0.25f },
    };
}

TEST (KitNoise, MatchesAnIndependentReference)
{
    const float points[][2] = {
        { 0, 0 }, { 0.5f, 0.25f }, { 1, 1 }, { 3.75f, 9.1f }, { 123.4f, 567.8f }, { 1023, 1023 },
        { -0.5f, -7.25f }, { -1000.3f, 42 }, { 664.9f, 665.2f }, { 4095.5f, 4096.5f }, { 1e6f, -3e5f },
    };
    for (const auto& f : kFields)
        for (const auto& pt : points)
        {
            // Rounded to float once, then given to both sides. With scale 0.25, 1023 becomes
            // 255.75, whose right-hand corner 256 wraps to 0 in period 256.
            const float u = pt[0] * f.scale, v = pt[1] * f.scale;
            const float got = ombry::ui::riso::noise (u, v, f.period, f.a, f.b);
            const double want = referenceNoise (u, v, f.period, f.a, f.b);
            EXPECT_NEAR (got, want, 2e-6) << u << "," << v << " period " << f.period;
            EXPECT_GE (got, 0.0f);
            EXPECT_LT (got, 1.0f);
        }
}

TEST (KitNoise, CornersAreTheLatticeValuesAndTheLatticeWraps)
{
    for (const auto& f : kFields)
        for (int p : { 0, 1, 7, f.period - 1, f.period, -1, -f.period - 3 })
            for (int q : { 0, 2, f.period + 5, -9 })
            {
                const float corner = ombry::ui::riso::latticeValue (p, q, f.period, f.a, f.b);
                EXPECT_NEAR (corner, referenceCorner (p, q, f.period, f.a, f.b), 1e-7);
                EXPECT_EQ (corner, ombry::ui::riso::latticeValue (p + f.period, q - 2 * f.period, f.period, f.a, f.b));
                if (std::abs (p) < 100000 && std::abs (q) < 100000)
                {
                    // At a whole-number point both fractions are 0, so the blend must give back
                    // the corner itself.
                    EXPECT_NEAR (ombry::ui::riso::noise ((float) p, (float) q, f.period, f.a, f.b), corner, 1e-6);
                }
            }
}

TEST (KitNoise, NonFiniteInputStaysInRange)
{
    for (float bad : { INFINITY, -INFINITY, NAN, 3e38f })
    {
        const float n = ombry::ui::riso::noise (bad, 1.5f, 4096, 393, 2931);
        // NaN fails both comparisons, so a NaN result is rejected too.
        EXPECT_TRUE (n >= 0.0f && n < 1.0f);
    }
}

TEST (KitNoise, DisplacementIsBoundedAndDependsOnPositionOnly)
{
    float maxSeen = 0.0f;
    for (float y = -20.0f; y < 300.0f; y += 0.37f)
        for (float x = -20.0f; x < 300.0f; x += 1.13f)
        {
            const auto d = ombry::ui::riso::displace (x, y);
            // Noise in [0, 1) less 0.5, times 0.64, moves a point by at most 0.32; the 1e-4 covers
            // float rounding.
            EXPECT_LE (std::abs (d.x - x), 0.32f + 1e-4f);
            EXPECT_LE (std::abs (d.y - y), 0.32f + 1e-4f);
            maxSeen = std::max (maxSeen, std::abs (d.x - x));
            ASSERT_EQ (d, ombry::ui::riso::displace (x, y));
        }
    // A displacement of zero would pass all the checks in the loop, so some real movement is
    // required here.
    EXPECT_GT (maxSeen, 0.1f) << "the wobble is visible";
    const double want = 0.64 * (referenceNoise (0.42f * 10.0f, 0.42f * 20.0f, 4096, 393, 2931) - 0.5);
    EXPECT_NEAR (ombry::ui::riso::displace (10.0f, 20.0f).x - 10.0f, want, 1e-5);
}
