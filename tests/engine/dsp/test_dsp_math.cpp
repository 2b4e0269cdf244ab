/*
 * Sweeps each approximation over a dense range, keeps the worst error and holds it under a bound
 * near single precision. Exact values are then required at chosen points, along with defined
 * results for inputs that are out of range or not a number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/DspMath.h"

// The effects' inline replacements for library functions, against the library in double
// precision, over the ranges their callers use and a little beyond.

TEST (EffectsMath, SineTurns)
{
    double worst = 0.0;
    for (int i = -200000; i <= 400000; ++i)
    {
        const float p = (float) i / 100000.0f;
        // The reference takes the already rounded p, so the error measured is the function's own
        // and not that of rounding the argument.
        worst = std::max (worst, std::abs ((double) skerrows::sineTurns (p) - std::sin (6.283185307179586 * (double) p)));
    }
    EXPECT_LT (worst, 3.0e-7);
    EXPECT_EQ (skerrows::sineTurns (0.0f), 0.0f);

    // Four at a time gives the same values as one at a time.
    for (int i = -1000; i < 1000; ++i)
    {
        const skerrows::Float4 p { 0.0137f * (float) i, 0.25f + 0.001f * (float) i, -0.5f, 1.75f };
        const skerrows::Float4 s = skerrows::sineTurns (p);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (s[lane], skerrows::sineTurns (p[lane]));
    }
    EXPECT_NEAR (skerrows::sineTurns (0.25f), 1.0f, 2.0e-7f);
}

TEST (EffectsMath, Log2)
{
    double worst = 0.0;
    for (double x = 1.0e-12; x < 1.0e6; x *= 1.0003)
    {
        const float xf = (float) x;
        const double exact = std::log2 ((double) xf);
        // The error is absolute while the logarithm is within 1 of zero and relative beyond. Near
        // x = 1e-12 the logarithm is about -39.9, so an error of about 8e-6 is allowed there.
        worst = std::max (worst, std::abs ((double) skerrows::log2Positive (xf) - exact) / std::max (1.0, std::abs (exact)));
    }
    EXPECT_LT (worst, 2.0e-7);
    EXPECT_EQ (skerrows::log2Positive (1.0f), 0.0f);
    EXPECT_EQ (skerrows::log2Positive (0.25f), -2.0f);
}

TEST (EffectsMath, Exp2)
{
    double worst = 0.0;
    for (double y = -120.0; y < 120.0; y += 0.0007)
    {
        const float yf = (float) y;
        worst = std::max (worst, std::abs ((double) skerrows::exp2Clamped (yf) / std::exp2 ((double) yf) - 1.0));
    }
    EXPECT_LT (worst, 2.0e-7);
    EXPECT_EQ (skerrows::exp2Clamped (0.0f), 1.0f);
    EXPECT_EQ (skerrows::exp2Clamped (3.0f), 8.0f);
    EXPECT_EQ (skerrows::exp2Clamped (1000.0f), std::exp2 (126.0f)); // clamped, never infinite
    EXPECT_GT (skerrows::exp2Clamped (-1000.0f), 0.0f);
}

TEST (EffectsMath, Tanh)
{
    double worst = 0.0;
    for (double x = -20.0; x < 20.0; x += 0.0001)
    {
        const float xf = (float) x;
        worst = std::max (worst, std::abs ((double) skerrows::tanhApprox (xf) - std::tanh ((double) xf)));
    }
    EXPECT_LT (worst, 3.0e-7);
    EXPECT_EQ (skerrows::tanhApprox (50.0f), 1.0f);
    EXPECT_EQ (skerrows::tanhApprox (-50.0f), -1.0f);
    // Not-a-number must come out as a finite full-scale value; either sign is accepted.
    EXPECT_EQ (std::abs (skerrows::tanhApprox (std::nanf (""))), 1.0f);
}
