/*
 * Checks the reverb and the pitch shifter as single units, then the four-lane banks that run them
 * side by side. Reverbs are driven with an impulse, a constant or noise, and decay, stereo spread,
 * lag and reset are read from the output; shifters get sines, judged by spectrum and zero
 * crossings. The banks must give the same bits as single units, and their AVX2 paths the same bits
 * as the narrower ones. A reverb bank works in blocks, readOutputs before writeInputs, which is
 * possible because the output lags the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/fx/Reverb.h"
#include "engine/fx/ReverbBank.h"
#include "engine/fx/Shifter.h"
#include "engine/fx/ShifterBank.h"
#include "test_effects_support.h"

using skerrows::fx::Reverb;
using skerrows::fx::ReverbBank;
using skerrows::fx::Shifter;
using skerrows::fx::ShifterBank;

namespace
{
// The decay time from the energy decay curve of the impulse response, fitted from -5 to
// -35 dB and extended to 60 dB.
double decayOfEnergy (const std::vector<double>& energy, float rate)
{
    const int n = (int) energy.size();
    std::vector<double> remaining ((size_t) n);
    double sum = 0.0;
    // Summing from the end gives the energy still to come at each sample. That curve never rises,
    // so each level is crossed once, even where the raw response flutters.
    for (int i = n - 1; i >= 0; --i)
        remaining[(size_t) i] = (sum += energy[(size_t) i]);

    double t5 = -1.0, t35 = -1.0;
    for (int i = 0; i < n && t35 < 0.0; ++i)
    {
        // Relative to the total, so the curve starts at 0 dB. A silent response gives 0 / 0, a NaN
        // that passes neither test, and the result is then 0.
        const double db = 10.0 * std::log10 (remaining[(size_t) i] / remaining[0]);
        if (t5 < 0.0 && db <= -5.0)
            t5 = i / (double) rate;
        if (db <= -35.0)
            t35 = i / (double) rate;
    }
    // 30 dB of fall, doubled to 60: crossings at 0.3 s and 2.0 s give 2 x 1.7 = 3.4 s. A curve
    // that never reaches -35 dB gives 0, which fails the caller's tolerance.
    return t35 > 0.0 ? 2.0 * (t35 - t5) : 0.0;
}

double measuredDecay (float rate, float decay, float damping, unsigned seed)
{
    Reverb reverb;
    reverb.prepare (rate, decay, damping, seed);

    // Twice the decay time is about 120 dB of fall, so cutting the response off there hardly bends
    // the curve at -35 dB.
    const int n = (int) (rate * decay * 2.0f);
    std::vector<double> energy ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float l, r;
        reverb.run (i == 0 ? 1.0f : 0.0f, l, r);
        energy[(size_t) i] = (double) l * l + (double) r * r;
    }
    return decayOfEnergy (energy, rate);
}

struct DecayCase
{
    float decay, damping;
    unsigned seed;
    float rate;
};

// The four reverbs of the chain, at 48 kHz and at two other rates.
const DecayCase decayCases[] {
    { 3.4f, 0.35f, 1, 48000.0f }, { 6.5f, 0.75f, 2, 48000.0f }, { 4.4f, 0.9f, 3, 48000.0f },
    { 0.5f, 0.6f, 4, 48000.0f },  { 3.4f, 0.35f, 1, 44100.0f }, { 0.5f, 0.6f, 4, 96000.0f },
};
} // namespace

TEST (EffectsReverb, DecayTimesWithinFifteenPercent)
{
    for (const auto& c : decayCases)
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay << " s at " << c.rate << " Hz");
        const double measured = measuredDecay (c.rate, c.decay, c.damping, c.seed);
        EXPECT_NEAR (measured, c.decay, 0.15 * c.decay);
    }
}

TEST (EffectsReverb, StereoOutputsDifferAndResetSilences)
{
    Reverb reverb;
    reverb.prepare (48000.0f, 3.4f, 0.35f, 1);
    double cross = 0.0, energyL = 0.0, energyR = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        float l, r;
        reverb.run (i == 0 ? 1.0f : 0.0f, l, r);
        cross += (double) l * r;
        energyL += (double) l * l;
        energyR += (double) r * r;
    }
    EXPECT_GT (energyL, 0.0);
    EXPECT_GT (energyR, 0.0);
    EXPECT_LT (std::abs (cross) / std::sqrt (energyL * energyR), 0.5); // decorrelated

    // One second into a 3.4 s decay the tail has fallen by only some 18 dB, so exact zeros need
    // the stored samples to be cleared.
    reverb.reset();
    for (int i = 0; i < 10000; ++i)
    {
        float l, r;
        reverb.run (0.0f, l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}

TEST (EffectsReverb, OutputLagsTheInput)
{
    // The chain reads all four reverbs before it knows their inputs, which relies on this.
    Reverb reverb;
    reverb.prepare (48000.0f, 0.5f, 0.6f, 4);
    float l, r;
    // A constant 1 from the first sample on must stay unheard for 1000 samples, about 21 ms.
    for (int i = 0; i < 1000; ++i)
    {
        reverb.run (1.0f, l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}

TEST (EffectsReverb, BankLanesMatchSingleReverbs)
{
    const ReverbBank::Settings settings[4] { { 3.4f, 0.35f, 1 }, { 6.5f, 0.75f, 2 },
                                             { 4.4f, 0.9f, 3 }, { 0.5f, 0.6f, 4 } };
    ReverbBank bank;
    bank.prepare (44100.0f, settings);
    Reverb single[4];
    for (int k = 0; k < 4; ++k)
        single[k].prepare (44100.0f, settings[k].decay, settings[k].damping, settings[k].seed);

    effectstest::Noise noise;
    for (int i = 0; i < 44100; ++i)
    {
        float in[1][4];
        for (auto& x : in[0])
            x = i < 4000 ? noise.next() : 0.0f;

        float bankL[1][4], bankR[1][4];
        // Outputs are read before the inputs of the same sample are written; the single reverb
        // takes both in one call, and the lag makes the two orders agree. The first index is the
        // sample in the block, the second the lane.
        bank.readOutputs (1, bankL, bankR);
        bank.writeInputs (1, in);

        for (int k = 0; k < 4; ++k)
        {
            float l, r;
            single[k].run (in[0][k], l, r);
            ASSERT_EQ (bankL[0][k], l) << "lane " << k << " sample " << i;
            ASSERT_EQ (bankR[0][k], r) << "lane " << k << " sample " << i;
        }
    }
}

// Four different networks in one bank: each lane falls 60 dB in its own decay time, and
// a lane's input is never heard in another lane.
TEST (EffectsReverb, BankLanesKeepTheirOwnDecayAndStaySeparate)
{
    const float rate = 44100.0f;
    const ReverbBank::Settings settings[4] { { 3.4f, 0.35f, 1 }, { 6.5f, 0.75f, 2 },
                                             { 4.4f, 0.9f, 3 }, { 0.5f, 0.6f, 4 } };
    {
        ReverbBank bank;
        bank.prepare (rate, settings);
        const int n = (int) (rate * 6.5f * 2.0f);
        std::vector<double> energy[4];
        for (auto& e : energy)
            e.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            const float in[1][4] { { x, x, x, x } };
            float l[1][4], r[1][4];
            bank.readOutputs (1, l, r);
            bank.writeInputs (1, in);
            for (int k = 0; k < 4; ++k)
                energy[k][(size_t) i] = (double) l[0][k] * l[0][k] + (double) r[0][k] * r[0][k];
        }
        for (int k = 0; k < 4; ++k)
        {
            // Each lane is cut back to twice its own decay, as in measuredDecay, so lane 3 keeps
            // 44100 of the 573300 samples.
            energy[k].resize ((size_t) (rate * settings[k].decay * 2.0f));
            EXPECT_NEAR (decayOfEnergy (energy[k], rate), settings[k].decay, 0.15 * settings[k].decay) << "lane " << k;
        }
    }

    for (int driven = 0; driven < 4; ++driven)
    {
        ReverbBank bank;
        bank.prepare (rate, settings);
        effectstest::Noise noise;
        double heard = 0.0;
        for (int i = 0; i < 22050; ++i)
        {
            // The other three lanes get exact zeros, so one non-zero output sample among them is a
            // leak. The sum over the driven lane shows that there was something to leak.
            float in[1][4] {};
            in[0][driven] = i < 4000 ? noise.next() : 0.0f;
            float l[1][4], r[1][4];
            bank.readOutputs (1, l, r);
            bank.writeInputs (1, in);
            for (int k = 0; k < 4; ++k)
                if (k != driven)
                {
                    ASSERT_EQ (l[0][k], 0.0f) << "lane " << k << " hears lane " << driven;
                    ASSERT_EQ (r[0][k], 0.0f) << "lane " << k << " hears lane " << driven;
                }
            heard += std::abs (l[0][driven]);
        }
        EXPECT_GT (heard, 0.0) << "lane " << driven;
    }
}

// The AVX2 path and the scalar one give the same bits, over blocks of every length the chain
// uses, at rates whose line lengths differ, through the rings' wrap.
TEST (EffectsReverb, WideAndScalarPathsGiveTheSameBits)
{
    const ReverbBank::Settings settings[4] { { 3.4f, 0.35f, 1 }, { 6.5f, 0.75f, 2 },
                                             { 4.4f, 0.9f, 3 }, { 0.5f, 0.6f, 4 } };
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        ReverbBank wide, scalar;
        wide.prepare (rate, settings);
        scalar.prepare (rate, settings);
        scalar.allowWidePath (false);
        ASSERT_FALSE (scalar.widePath());
        if (! wide.widePath())
            GTEST_SKIP() << "this CPU has no AVX2";

        effectstest::Noise noise;
        float in[ReverbBank::maxBlock][4];
        float wideL[ReverbBank::maxBlock][4], wideR[ReverbBank::maxBlock][4];
        float scalarL[ReverbBank::maxBlock][4], scalarR[ReverbBank::maxBlock][4];
        const int total = (int) (1.5f * rate); // past the longest ring's wrap
        for (int done = 0, cut = 0; done < total; ++cut)
        {
            // Lengths step by 7 within 1 to blockLimit (1, 8, 15 and so on), and the minimum stops
            // the last block at total.
            const int n = std::min (1 + (cut * 7) % wide.blockLimit(), total - done);
            // Noise for the first half, then silence, so both the driven network and its free
            // decay are compared.
            for (int j = 0; j < n; ++j)
                for (auto& x : in[j])
                    x = done + j < total / 2 ? noise.next() : 0.0f;

            wide.readOutputs (n, wideL, wideR);
            scalar.readOutputs (n, scalarL, scalarR);
            wide.writeInputs (n, in);
            scalar.writeInputs (n, in);
            // Only the n rows written for this block are compared; the rest of the arrays holds
            // older or unset values.
            ASSERT_EQ (std::memcmp (wideL, scalarL, sizeof (float) * 4 * (size_t) n), 0) << "rate " << rate << " at " << done;
            ASSERT_EQ (std::memcmp (wideR, scalarR, sizeof (float) * 4 * (size_t) n), 0) << "rate " << rate << " at " << done;
            done += n;
        }
    }
}

//==============================================================================
namespace
{
struct ShiftCase
{
    float ratio, window, line;
    double input;
};

const ShiftCase shiftCases[] {
    { 2.0f, 0.12f, 0.17f, 440.0 }, { 1.5f, 0.09f, 0.14f, 440.0 }, { 0.5f, 0.14f, 0.19f, 440.0 },
    { 2.0f, 0.12f, 0.17f, 300.0 }, { 1.5f, 0.09f, 0.14f, 300.0 }, { 0.5f, 0.14f, 0.19f, 300.0 },
};
} // namespace

TEST (EffectsShifter, ShiftsBySeveralRatios)
{
    const double rate = 48000.0;

    for (const auto& c : shiftCases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", input " << c.input << " Hz");
        Shifter shifter;
        shifter.prepare ((float) rate, c.ratio, c.window, c.line);

        // 1.5 s of output, of which the first 0.5 s is left out below: the longest line is 0.19 s,
        // so by then it is full of sine.
        std::vector<float> out (72000);
        for (int i = 0; i < (int) out.size(); ++i)
            out[(size_t) i] = shifter.run ((float) std::sin (effectstest::twoPi * c.input * i / rate));

        // Nearly all the energy from 20 Hz to 4 kHz lies within 10 % of the shifted pitch.
        const double expected = c.input * c.ratio;
        double total = 0.0, band = 0.0;
        for (double f = 20.0; f < 4000.0; f += 2.0)
        {
            const double m = effectstest::binMagnitude (out, 24000, 48000, f, rate);
            total += m * m;
            // For 440 Hz at ratio 2 the band is 792 to 968 Hz. The input pitch lies outside the
            // band in every case, and the check after the loop limits it separately.
            if (f > 0.9 * expected && f < 1.1 * expected)
                band += m * m;
        }
        EXPECT_GT (band / total, 0.95);
        EXPECT_LT (effectstest::binMagnitude (out, 24000, 48000, c.input, rate), 0.02);

        // Each grain restarts the phase, which can move the strongest partial by up to one
        // grain rate (1 / window) from the shifted pitch, never further.
        int crossings = 0;
        // A sine changes sign twice per cycle, and 48000 samples are one second, so half the count
        // is the frequency in hertz. A window of 0.12 s allows 8.3 + 0.5 Hz either way.
        for (int i = 24001; i < 72000; ++i)
            crossings += (out[(size_t) i - 1] < 0.0f) != (out[(size_t) i] < 0.0f);
        EXPECT_NEAR (crossings / 2.0, expected, 1.0 / c.window + 0.5);
    }
}

TEST (EffectsShifter, ResetSilences)
{
    Shifter shifter;
    shifter.prepare (48000.0f, 2.0f, 0.12f, 0.17f);
    for (int i = 0; i < 5000; ++i)
        shifter.run (1.0f);
    shifter.reset();
    // The 0.17 s line is 8160 samples long, so 10000 samples outlast it and ones left behind by
    // the reset would have time to come out.
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (shifter.run (0.0f), 0.0f);
}

// The bank's lanes, each with its own ratio, window and line, give the bits of single
// shifters of the same settings, on the AVX2 path and on the four-lane one, in runs of several
// lengths, through every line's wrap and after a reset.
TEST (EffectsShifter, BankLanesMatchSingleShifters)
{
    const ShifterBank::Settings settings[4] { { 2.0f, 0.12f, 0.17f }, { 1.5f, 0.09f, 0.14f },
                                              { 0.5f, 0.14f, 0.19f }, { 0.75f, 0.05f, 0.02f } };
    // The four-lane path goes first, so a CPU without AVX2 has tested it at every rate before the
    // wide path makes the test skip.
    for (const bool wide : { false, true })
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        ShifterBank bank;
        bank.prepare (rate, settings);
        bank.allowWidePath (wide);
        if (wide && ! bank.widePath())
            GTEST_SKIP() << "this CPU has no AVX2";
        ASSERT_EQ (bank.widePath(), wide);
        Shifter single[4];
        for (int k = 0; k < 4; ++k)
            single[k].prepare (rate, settings[k].ratio, settings[k].window, settings[k].lineSeconds);

        effectstest::Noise noise;
        // The second pass starts from the reset with fresh noise, so state that reset left in the
        // bank but not in the single shifters, or the other way round, would show.
        for (int pass = 0; pass < 2; ++pass)
        {
            skerrows::Float4 run[64];
            for (int i = 0, cut = 0; i < (int) (0.5f * rate); ++cut)
            {
                // 13 and 64 share no factor, so the lengths 1, 14, 27 and so on take every value
                // from 1 to 64.
                const int n = 1 + (cut * 13) % 64;
                for (int j = 0; j < n; ++j)
                    run[j] = skerrows::Float4 { noise.next(), noise.next(), noise.next(), noise.next() };
                skerrows::Float4 in[64];
                // The bank writes its output over run, so the input is kept here for the single
                // shifters.
                std::copy (run, run + n, in);
                bank.run (run, run, n);
                for (int j = 0; j < n; ++j, ++i)
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ (run[j][k], single[k].run (in[j][k]))
                            << (wide ? "wide" : "four lanes") << ", rate " << rate << " lane " << k << " sample " << i;
            }
            bank.reset();
            for (auto& shifter : single)
                shifter.reset();
        }
    }
}
