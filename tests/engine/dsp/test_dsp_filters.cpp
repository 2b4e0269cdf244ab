/*
 * Checks the biquad sections and the fractional delay line through their numbers alone. A
 * section's gain is found in two ways: from its coefficients by formula, and by running a sine
 * through it, so a wrong design and a wrong process step can be told apart. The remaining tests
 * cover what state survives a change of coefficients, and how the delay line interpolates, limits
 * its read position and wraps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/DelayLine.h"

using skerrows::Biquad;
using skerrows::DelayLine;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The peak of a steady sine after the filter has settled.
double measuredGain (Biquad& filter, double frequency, double rate)
{
    // One second lets the start-up transient die away before the half second in which the peak is
    // taken.
    const int settle = (int) rate, measure = (int) rate / 2;
    double peak = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float y = filter.process ((float) std::sin (twoPi * frequency * i / rate));
        if (i >= settle)
            peak = std::max (peak, (double) std::abs (y));
    }
    return peak;
}

// Evaluates the transfer function on the unit circle, where z to the power -1 is a unit vector
// turned back by the angle per sample. The leading 1 in the denominator means the coefficients
// must already be divided by a0, with the feedback terms signed to be subtracted in the difference
// equation.
double responseAt (const Biquad& f, double frequency, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -twoPi * frequency / rate);
    const auto num = (double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z1 * z1;
    const auto den = 1.0 + (double) f.a1 * z1 + (double) f.a2 * z1 * z1;
    return std::abs (num / den);
}

struct FilterCase
{
    Biquad::Type type;
    double frequency, q, rate;
    double probe;        // where to measure
    // Linear gain. The corner asked for and the probe differ where the design limit applies: 30000
    // Hz at a rate of 48000 is designed at 21600 Hz, so the gain of Q is looked for there.
    double expectedGain; // |H| there
};

// Low- and high-pass sections give |H| = Q at their corner; the band-pass peaks at 0 dB.
// Corners above 0.45 x rate are designed at 0.45 x rate.
const FilterCase filterCases[] {
    { Biquad::Type::lowPass,  8600.0,  0.4,   48000.0, 8600.0,  0.4 },
    { Biquad::Type::lowPass,  3600.0,  0.707, 48000.0, 3600.0,  0.707 },
    { Biquad::Type::lowPass,  15000.0, 0.707, 44100.0, 15000.0, 0.707 },
    { Biquad::Type::lowPass,  650.0,   0.707, 96000.0, 650.0,   0.707 },
    { Biquad::Type::highPass, 240.0,   0.707, 48000.0, 240.0,   0.707 },
    { Biquad::Type::highPass, 300.0,   0.707, 22050.0, 300.0,   0.707 },
    { Biquad::Type::bandPass, 5200.0,  0.3,   48000.0, 5200.0,  1.0 },
    { Biquad::Type::bandPass, 1800.0,  0.6,   44100.0, 1800.0,  1.0 },
    { Biquad::Type::bandPass, 700.0,   0.6,   48000.0, 700.0,   1.0 },
    { Biquad::Type::lowPass,  30000.0, 0.707, 48000.0, 21600.0, 0.707 },
    { Biquad::Type::bandPass, 18000.0, 0.6,   22050.0, 9922.5,  1.0 },
};
} // namespace

TEST (EffectsBiquad, GainAtCornerAndPeak)
{
    for (const auto& c : filterCases)
    {
        SCOPED_TRACE (testing::Message() << "type " << (int) c.type << " at " << c.frequency << " Hz, Q "
                                         << c.q << ", rate " << c.rate);
        Biquad f;
        f.set (c.type, c.frequency, c.q, c.rate);
        EXPECT_NEAR (responseAt (f, c.probe, c.rate), c.expectedGain, 1.0e-3 * c.expectedGain);
        // The largest sample can fall just short of the sine's true crest, and the filter runs in
        // single precision, so this tolerance is wider than the one for the formula.
        EXPECT_NEAR (measuredGain (f, c.probe, c.rate), c.expectedGain, 5.0e-3 * c.expectedGain);
    }
}

TEST (EffectsBiquad, ShapesAwayFromTheCorner)
{
    const double rate = 48000.0;
    Biquad low, high, band;
    low.set (Biquad::Type::lowPass, 1000.0, 0.707, rate);
    high.set (Biquad::Type::highPass, 1000.0, 0.707, rate);
    band.set (Biquad::Type::bandPass, 1000.0, 0.6, rate);

    EXPECT_NEAR (responseAt (low, 10.0, rate), 1.0, 1.0e-3);   // passes the bass
    // 8000 Hz is three octaves above the corner: 36 dB down, about 1/64 or 0.016.
    EXPECT_LT (responseAt (low, 8000.0, rate), 0.02);          // 12 dB per octave above
    EXPECT_NEAR (responseAt (high, 20000.0, rate), 1.0, 5.0e-3);
    EXPECT_LT (responseAt (high, 125.0, rate), 0.02);
    // Two octaves from the centre, a Q of 0.6 leaves a gain of about 0.4 on either side.
    EXPECT_LT (responseAt (band, 250.0, rate), 0.5);
    EXPECT_LT (responseAt (band, 4000.0, rate), 0.5);
}

TEST (EffectsBiquad, NewCoefficientsKeepTheState)
{
    // A moving cutoff must not restart the section: the state carries over.
    Biquad moving, fixed;
    moving.set (Biquad::Type::lowPass, 2000.0, 0.707, 48000.0);
    fixed = moving;
    for (int i = 0; i < 100; ++i)
    {
        moving.process (1.0f);
        fixed.process (1.0f);
    }
    // The same design is set again, so the coefficients are unchanged and a difference from the
    // untouched copy could come only from lost state.
    moving.set (Biquad::Type::lowPass, 2000.0, 0.707, 48000.0);
    EXPECT_EQ (moving.process (1.0f), fixed.process (1.0f));

    moving.reset();
    EXPECT_EQ (moving.s1, 0.0f);
    EXPECT_EQ (moving.s2, 0.0f);
}

TEST (EffectsDelayLine, FractionalReadsAndLimits)
{
    DelayLine line;
    line.resize (16);
    for (int i = 1; i <= 10; ++i)
        line.write ((float) i); // the newest sample, 10, is one sample back

    EXPECT_EQ (line.read (1.0f), 10.0f);
    EXPECT_EQ (line.read (3.0f), 8.0f);
    EXPECT_FLOAT_EQ (line.read (2.25f), 8.75f);  // between 9 (2 back) and 8 (3 back)
    EXPECT_EQ (line.read (0.2f), 10.0f);         // below 1 reads at 1
    EXPECT_EQ (line.read (std::nanf ("")), 10.0f);
    EXPECT_EQ (line.read (100.0f), line.read (14.0f)); // above length - 2 reads there
}

TEST (EffectsDelayLine, ReadsAcrossTheWrap)
{
    DelayLine line;
    // Twelve writes into five slots go round more than twice and leave 8 to 12. A read at 2.5 lies
    // halfway between 11 and 10.
    line.resize (5);
    for (int i = 1; i <= 12; ++i)
        line.write ((float) i);

    EXPECT_EQ (line.read (1.0f), 12.0f);
    EXPECT_EQ (line.read (3.0f), 10.0f);
    EXPECT_FLOAT_EQ (line.read (2.5f), 10.5f);

    line.clear();
    EXPECT_EQ (line.read (2.0f), 0.0f);
    EXPECT_EQ (line.length(), 5);

    DelayLine tiny;
    tiny.resize (1);
    EXPECT_EQ (tiny.length(), 4); // at least 4 samples
}
