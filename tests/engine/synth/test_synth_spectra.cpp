#include <gtest/gtest.h>

#include <cmath>

#include "test_synth_support.h"

using namespace synthtest;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int seconds1 = 48000;   // one second: 1 Hz bins at 48 kHz

    /** Bus A of one steady voice, skipping the first 4800 samples (lane and envelope start). */
    std::vector<float> steadyVoice (const SynthProgram& p, int note, int routing = 1)
    {
        Rig rig (rate);
        rig.synth->start (p, note, 1.0f, routing);
        rig.renderA (4800);
        return rig.renderA (seconds1);
    }

    double amplitudeAt (const std::vector<double>& windowed, double f)
    {
        return std::sqrt (power (windowed, f, rate));
    }
}

TEST (SynthSpectrum, SineCarrierAtNote69PeaksAt440)
{
    for (int wave : { 0, 4 })
    {
        SCOPED_TRACE (wave);
        const auto w = hann (steadyVoice (oneOperator (steady (0, wave, 1.0f, 0.5f)), 69));
        EXPECT_EQ (peakFrequency (w, 100, 1500, rate), 440);
    }

    // The pure sine table: the second harmonic is far below the fundamental.
    const auto w = hann (steadyVoice (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69));
    EXPECT_LT (amplitudeAt (w, 880.0), 1e-4 * amplitudeAt (w, 440.0));
}

TEST (SynthSpectrum, FourHarmonicTableHasItsFourEqualPartials)
{
    const auto w = hann (steadyVoice (oneOperator (steady (0, 4, 1.0f, 0.5f)), 57));   // 220 Hz
    const double a1 = amplitudeAt (w, 220.0);
    for (int h = 2; h <= 4; ++h)
        EXPECT_NEAR (amplitudeAt (w, 220.0 * h) / a1, 1.0, 0.01) << "harmonic " << h;
    EXPECT_LT (amplitudeAt (w, 1100.0), 1e-3 * a1);
}

TEST (SynthSpectrum, FrequencyModulationSidebandsFollowBessel)
{
    // Carrier 440 Hz, modulator ratio 0.25 (110 Hz); depth 0.25 of 440 Hz = 110 Hz deviation,
    // so the modulation index is 1 and sideband k has amplitude |J_k(1)|.
    for (double index : { 1.0, 2.4 })
    {
        SCOPED_TRACE (index);
        const float level = (float) (index * 110.0 / 440.0);
        const auto w = hann (steadyVoice (twoOperators (steady (0, 0, 1.0f, 0.5f), steady (1, 0, 0.25f, level)), 69));

        const double reference = amplitudeAt (w, 440.0 + 110.0) / std::abs (std::cyl_bessel_j (1.0, index));
        for (int k = 0; k <= 3; ++k)
        {
            const double expected = std::abs (std::cyl_bessel_j ((double) k, index));
            if (expected < 0.02)
                continue;
            EXPECT_NEAR (amplitudeAt (w, 440.0 + 110.0 * k) / reference, expected, 0.01) << "upper sideband " << k;
            EXPECT_NEAR (amplitudeAt (w, 440.0 - 110.0 * k) / reference, expected, 0.01) << "lower sideband " << k;
        }

        // Nothing between the sidebands.
        for (double f : { 385.0, 495.0, 605.0 })
            EXPECT_LT (amplitudeAt (w, f), 1e-3 * reference) << f << " Hz";
    }
}

TEST (SynthSpectrum, BandLimitedSawAliasesFarLessThanANaiveSaw)
{
    // 3520 Hz: every harmonic and every alias lands on a whole-Hz bin of a one-second window.
    const int note = 105;
    const double f0 = 3520.0;
    auto synthSaw = steadyVoice (oneOperator (steady (0, 2, 1.0f, 0.5f)), note);

    std::vector<float> naive (synthSaw.size());
    double phase = 0.0;
    for (size_t i = 0; i < naive.size() + 4800; ++i)
    {
        phase += f0 / rate;
        phase -= std::floor (phase);
        if (i >= 4800)
        {
            double t = phase + 0.5;
            t -= std::floor (t);
            naive[i - 4800] = (float) (2.0 * t - 1.0);
        }
    }

    auto aliasToHarmonic = [&] (const std::vector<float>& x)
    {
        const auto w = hann (x);
        double total = 0.0;
        for (double v : w)
            total += v * v;
        total *= (double) w.size();   // Parseval: the sum of |X_k|^2 over all bins

        double harmonic = 0.0;
        for (int h = 1; h * f0 < rate / 2.0; ++h)
            for (int d = -2; d <= 2; ++d)
                harmonic += 2.0 * power (w, h * f0 + d, rate);
        for (int d = 0; d <= 2; ++d)
            harmonic += (d == 0 ? 1.0 : 2.0) * power (w, d, rate);

        return (total - harmonic) / harmonic;
    };

    const double blep = aliasToHarmonic (synthSaw);
    const double plain = aliasToHarmonic (naive);
    EXPECT_GT (plain, 1e-3) << "the naive saw must alias for the comparison to mean anything";
    EXPECT_LT (blep, plain / 10.0) << "polyBLEP alias ratio " << blep << " against naive " << plain;
}

TEST (SynthSpectrum, PadFollowsTheVibratoAndOtherClassesDoNot)
{
    for (int routing : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (routing);
        Rig rig (rate);
        rig.synth->bus().setVibratoCents (1200.0f);   // an octave, to make the ratio unmistakable
        rig.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69, 1.0f, routing);
        std::vector<float> a, b;
        rig.render (4800, a, b);
        rig.render (seconds1, a, b);
        const auto w = hann (routing == 2 ? b : a);
        EXPECT_EQ (peakFrequency (w, 100, 1500, rate), routing == 0 ? 880 : 440);
    }
}
