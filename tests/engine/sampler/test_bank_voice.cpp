// The sampled voice: interpolation, pitch, envelopes, one-shot ends and the filter switch,
// each on a tiny bank written here.

#include <gtest/gtest.h>

#include "test_bank_support.h"

using namespace banktest;

namespace
{
    constexpr int plainClass = 1;

    // One program 0 zone over the given samples, started at key 60, v = 1.
    struct OneZone
    {
        OneZone (const std::vector<std::int16_t>& samples, SampleZone zone, int key = 60, float v = 1.0f,
                 int routing = plainClass)
        {
            writer.addSamples (samples);
            writer.setProgram (0, { zone });
            rig = std::make_unique<Rig> (writer);
            rig->unitGains();
            started = rig->sampler->start (1, 0, key, 127, v, routing);
        }

        BankWriter writer;
        std::unique_ptr<Rig> rig;
        int started = 0;
    };
}

TEST (BankVoice, LinearRampAtTheBankRateIsReproducedExactly)
{
    const auto samples = ramp (400);
    OneZone z (samples, steadyZone (10, 390));
    ASSERT_TRUE (z.rig->loaded);
    ASSERT_EQ (z.started, 1);
    EXPECT_EQ (z.rig->sampler->voice (0).filterOn, 0);

    const auto out = z.rig->renderA (300, 37);
    for (int k = 0; k < 300; ++k)
    {
        // The first chunk ramps the gain in sixteenths, after which it holds at 1.
        const float gain = k < 16 ? (float) (k + 1) / 16.0f : 1.0f;
        const float value = (float) samples[(size_t) (10 + k)] / 32768.0f;
        ASSERT_EQ (out[(size_t) k], 0.5f * value * gain) << "sample " << k;
    }
}

TEST (BankVoice, RampAtHalfSpeedInterpolatesBetweenStoredSamples)
{
    const auto samples = ramp (400, -12000, 50);
    auto zone = steadyZone (0, 400, 24000.0);
    OneZone z (samples, zone);
    const auto out = z.rig->renderA (400);

    // Away from the first sample (its own left neighbour) the cubic reproduces the line.
    for (int k = 16; k < 300; ++k)
    {
        const double expected = 0.5 * (-12000.0 + 50.0 * 0.5 * k) / 32768.0;
        ASSERT_NEAR (out[(size_t) k], expected, 2e-6) << "sample " << k;
    }
}

TEST (BankVoice, FirstSampleIsItsOwnLeftNeighbour)
{
    // Samples: a spike before the zone's first sample must not leak into it.
    std::vector<std::int16_t> s (64, 1000);
    s[3] = 30000;
    auto zone = steadyZone (4, 60, 24000.0);   // half speed: sample 1 sits at x = 0.5
    OneZone z (s, zone);
    const auto out = z.rig->renderA (4);
    // Flat data with p0 = p1 interpolates to the flat value exactly.
    EXPECT_FLOAT_EQ (out[1] / (0.5f * (2.0f / 16.0f)), 1000.0f / 32768.0f);
}

TEST (BankVoice, LoopedSineOneOctaveUpMeasuresTwiceTheFrequency)
{
    constexpr double period = 100.0;  // 480 Hz at root key 60
    const auto s = sine (2000, period);
    auto zone = steadyZone (0, 2000);
    zone.loopMode = 1;
    zone.loopStart = 0;
    zone.loopEnd = 2000;   // twenty whole periods

    for (int key : { 60, 72, 48 })
    {
        OneZone z (s, zone, key);
        const auto out = z.rig->renderA (48000);
        const double expected = 480.0 * std::pow (2.0, (key - 60) / 12.0);
        EXPECT_NEAR (zeroCrossingFrequency (out, 1000, 48000.0), expected, expected * 1e-4) << "key " << key;
        EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 1) << "a loop keeps sounding";
    }
}

TEST (BankVoice, TuneAndScaleTuneSetThePitch)
{
    const auto s = sine (2000, 100.0);
    auto zone = steadyZone (0, 2000);
    zone.loopMode = 1;
    zone.loopEnd = 2000;
    zone.tune = -1200.0f;      // an octave down...
    zone.scaleTune = 50.0f;    // ...and a quarter-tone per key
    zone.rootKey = 60.0f;

    OneZone z (s, zone, 84);   // 24 keys * 50 = +1200: back to the sample's own pitch
    const auto out = z.rig->renderA (24000);
    EXPECT_NEAR (zeroCrossingFrequency (out, 1000, 48000.0), 480.0, 0.05);
}

TEST (BankVoice, OneShotEndsOneSampleBeforeItsEndWhateverTheEnvelope)
{
    auto zone = steadyZone (0, 50);
    zone.volRelease = 100.0f;
    OneZone z (ramp (80, 100, 1), zone);
    const auto out = z.rig->renderA (100);

    for (int k = 0; k < 49; ++k)
        EXPECT_NE (out[(size_t) k], 0.0f) << k;
    for (int k = 49; k < 100; ++k)
        ASSERT_EQ (out[(size_t) k], 0.0f) << k;
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 0);
}

TEST (BankVoice, ReleaseDuringTheDelayEndsTheVoiceAtItsNextChunk)
{
    auto zone = steadyZone (0, 1000);
    zone.loopMode = 1;
    zone.volDelay = 1.0f;
    OneZone z (sine (1000, 50.0), zone);

    auto out = z.rig->renderA (100);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    z.rig->sampler->release (1);

    out = z.rig->renderA (12);    // the rest of the voice's current chunk (100 = 6 * 16 + 4)
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 1);
    out = z.rig->renderA (1);
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 0);
}

TEST (BankVoice, SustainAtNinetyDecibelsOrMoreEndsWithoutARelease)
{
    auto zone = steadyZone (0, 1000);
    zone.loopMode = 1;
    zone.volHold = 0.0f;
    zone.volDecay = 0.5f;      // 100 dB per 0.5 s
    zone.volSustain = 96.0f;
    OneZone z (sine (1000, 50.0), zone);

    auto out = z.rig->renderA (4800);
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.1f);
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 1);

    out = z.rig->renderA (48000);  // 96 dB down after 0.48 s
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 0);
}

TEST (BankVoice, ReleaseFallsByOneHundredDecibelsPerReleaseTime)
{
    auto zone = steadyZone (0, 1000);
    zone.loopMode = 1;
    zone.volRelease = 1.0f;
    OneZone z (std::vector<std::int16_t> (1000, 16384), zone);   // DC of 0.5

    z.rig->renderA (4800);
    z.rig->sampler->release (1);
    const auto out = z.rig->renderA (48000);

    // 0.2 s after release: 20 dB down, within a chunk's slack.
    const double at = out[(size_t) (0.2 * 48000)] / 0.25;
    EXPECT_NEAR (20.0 * std::log10 (at), -20.0, 0.1);
    EXPECT_EQ (z.rig->sampler->activeVoiceCount(), 0) << "ends once 90 dB down and quiet";
}

TEST (BankVoice, AttackRisesLinearlyAfterTheDelay)
{
    auto zone = steadyZone (0, 1000);
    zone.loopMode = 1;
    zone.volDelay = 0.01f;
    zone.volAttack = 0.1f;
    OneZone z (std::vector<std::int16_t> (1000, 16384), zone);
    const auto out = z.rig->renderA (9600);

    EXPECT_EQ (out[400], 0.0f);                                   // in the delay
    EXPECT_NEAR (out[(size_t) (0.06 * 48000)] / 0.25, 0.5, 0.01); // half way up
    EXPECT_NEAR (out[9000] / 0.25, 1.0, 1e-5);                    // held
}

TEST (BankVoice, FilterSwitchesOnOnlyBelow13000CentsOrWithModulation)
{
    struct Case { float cutoff; float v; float lfoToFilter; float envToFilter; bool on; };
    const Case cases[] = {
        { 13500.0f, 1.0f, 0.0f, 0.0f, false },
        { 13000.0f, 1.0f, 0.0f, 0.0f, false },
        { 12999.0f, 1.0f, 0.0f, 0.0f, true },
        { 13500.0f, 0.5f, 0.0f, 0.0f, true },    // 13500 - 750
        { 14600.0f, 0.1f, 0.0f, 0.0f, false },   // 14600 - 1350
        { 13500.0f, 1.0f, 10.0f, 0.0f, true },
        { 13500.0f, 1.0f, 0.0f, -10.0f, true },
    };

    for (const auto& c : cases)
    {
        auto zone = steadyZone (0, 100);
        zone.filterCutoff = c.cutoff;
        zone.modLfoToFilter = c.lfoToFilter;
        zone.modEnvToFilter = c.envToFilter;
        OneZone z (ramp (100), zone, 60, c.v);
        EXPECT_EQ (z.rig->sampler->voice (0).filterOn != 0, c.on) << c.cutoff << " " << c.v;
    }
}

TEST (BankVoice, LowPassDampsHighNotesAndKeepsLowOnes)
{
    auto level = [] (double period, float cutoff)
    {
        auto zone = steadyZone (0, 4800);
        zone.loopMode = 1;
        zone.loopEnd = 4800;
        zone.filterCutoff = cutoff;
        OneZone z (sine (4800, period), zone);
        const auto out = z.rig->renderA (24000);
        double peak = 0.0;
        for (size_t i = 12000; i < out.size(); ++i)
            peak = std::max (peak, (double) std::abs (out[i]));
        return peak;
    };

    // 8.176 * 2^(6900 / 1200) = 440 Hz; 4800 Hz (period 10) is 20 dB per decade past it twice over.
    EXPECT_LT (level (10.0, 6900.0), 0.02 * level (10.0, 13500.0));
    EXPECT_NEAR (level (480.0, 6900.0), level (480.0, 13500.0), 0.02 * level (480.0, 13500.0));
}

TEST (BankVoice, BadLoopPointsPlayTheZoneOnce)
{
    struct Case { std::uint32_t loopStart, loopEnd; bool loops; };
    const Case cases[] = {
        { 20, 100, true },
        { 10, 110, true },    // the whole zone
        { 9, 100, false },    // starts before the zone
        { 50, 50, false },    // empty
        { 60, 40, false },    // reversed
        { 20, 111, false },   // past the end
    };

    for (const auto& c : cases)
    {
        auto zone = steadyZone (10, 110);
        zone.loopMode = 1;
        zone.loopStart = c.loopStart;
        zone.loopEnd = c.loopEnd;
        OneZone z (ramp (200, 100, 1), zone);
        z.rig->renderA (2000);
        EXPECT_EQ (z.rig->sampler->activeVoiceCount() == 1, c.loops) << c.loopStart << ".." << c.loopEnd;
    }
}

TEST (BankVoice, VoiceTimesScaleWithKey)
{
    auto zone = steadyZone (0, 100);
    zone.volHold = 1.0f;
    zone.keyToVolHold = 100.0f;     // an octave up halves... 2^((60 - 72) * 100 / 1200) = 1/2
    zone.volDecay = 2.0f;
    zone.keyToVolDecay = -100.0f;
    OneZone z (ramp (100), zone, 72);
    EXPECT_FLOAT_EQ (z.rig->sampler->voice (0).volHold, 0.5f);
    EXPECT_FLOAT_EQ (z.rig->sampler->voice (0).volDecay, 4.0f);
}
