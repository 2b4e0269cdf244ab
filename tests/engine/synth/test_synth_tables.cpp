#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/synth/WaveTables.h"
#include "engine/synth/Synth.h"

#include <memory>
#include <thread>
#include <vector>

using skerrows::WaveTables;

TEST (SynthWaveTables, LengthsAndPeriodicTables)
{
    WaveTables t;
    t.build();

    ASSERT_EQ (t.sine.size(), 2049u);
    ASSERT_EQ (t.fourHarmonic.size(), 2049u);
    ASSERT_EQ (t.noise.size(), 22050u);
    ASSERT_EQ (t.metallic.size(), 22050u);

    // The closing entry repeats the first, so interpolation across the end of the period is seamless.
    EXPECT_NEAR (t.sine[2048], t.sine[0], 1e-6f);
    EXPECT_NEAR (t.sine[512], 1.0f, 1e-7f);
    EXPECT_NEAR (t.sine[1536], -1.0f, 1e-7f);
    EXPECT_NEAR (t.fourHarmonic[2048], t.fourHarmonic[0], 1e-6f);

    float largest = 0.0f;
    for (float v : t.fourHarmonic)
        largest = std::max (largest, std::abs (v));
    EXPECT_FLOAT_EQ (largest, 1.0f);

    // A sum of four sines of the same period: one of the values is sin a + sin 2a + sin 3a + sin 4a scaled.
    const double a = 2.0 * M_PI * 100.0 / 2048.0;
    const double g = std::sin (a) + std::sin (2 * a) + std::sin (3 * a) + std::sin (4 * a);
    const double ratio = (double) t.fourHarmonic[100] / g;
    const double b = 2.0 * M_PI * 300.0 / 2048.0;
    const double h = std::sin (b) + std::sin (2 * b) + std::sin (3 * b) + std::sin (4 * b);
    EXPECT_NEAR ((double) t.fourHarmonic[300] / h, ratio, 1e-5);
}

TEST (SynthWaveTables, NoiseFollowsItsSeedAndMetallicContinuesTheGenerator)
{
    WaveTables t;
    t.build();

    std::uint32_t s = 0x01234567u;
    auto draw = [&s]
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (double) (s & 0xFFFFFFu) / 16777216.0;
    };

    double sum = 0.0;
    for (size_t i = 0; i < t.noise.size(); ++i)
    {
        const float expected = (float) (2.0 * draw() - 1.0);
        ASSERT_EQ (t.noise[i], expected) << "entry " << i;
        ASSERT_GE (t.noise[i], -1.0f);
        ASSERT_LT (t.noise[i], 1.0f);
        sum += t.noise[i];
    }
    EXPECT_LT (std::abs (sum / (double) t.noise.size()), 0.02);

    // Entry 1 of the metallic table from the first pairs drawn after the noise.
    double expected = 0.0;
    for (int pair = 0; pair < 64; ++pair)
    {
        const double r1 = 1.0 + 10.0 * draw();
        const double r2 = 1.0 + 10.0 * draw();
        expected += 0.125 * std::sin (2.0 * M_PI * 440.0 * r1 / 22050.0) * std::sin (2.0 * M_PI * 440.0 * r2 / 22050.0);
    }
    EXPECT_NEAR (t.metallic[1], expected, 1e-6);
    EXPECT_EQ (t.metallic[0], 0.0f);
}

TEST (SynthWaveTables, RebuildingGivesTheSameValuesInTheSameStorage)
{
    WaveTables t;
    t.build();
    const auto sine = t.sine, harmonic = t.fourHarmonic, noise = t.noise, metallic = t.metallic;
    const float* storage = t.metallic.data();

    t.build();
    EXPECT_EQ (t.sine, sine);
    EXPECT_EQ (t.fourHarmonic, harmonic);
    EXPECT_EQ (t.noise, noise);
    EXPECT_EQ (t.metallic, metallic);
    EXPECT_EQ (t.metallic.data(), storage);
}

TEST (SynthWaveTables, OneSharedSetPerProcessBuiltOnceFromAnyThread)
{
    // First callers race from several threads: all get the one set, equal to a fresh build.
    std::vector<const WaveTables*> seen (6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &WaveTables::shared(); });
    for (auto& t : threads)
        t.join();

    for (const auto* p : seen)
        EXPECT_EQ (p, seen.front());

    WaveTables fresh;
    fresh.build();
    const auto& shared = *seen.front();
    EXPECT_EQ (shared.sine, fresh.sine);
    EXPECT_EQ (shared.fourHarmonic, fresh.fourHarmonic);
    EXPECT_EQ (shared.noise, fresh.noise);
    EXPECT_EQ (shared.metallic, fresh.metallic);

    // Every synthesizer reads that set, prepared again or not.
    auto a = std::make_unique<skerrows::Synth>();
    auto b = std::make_unique<skerrows::Synth>();
    a->prepare (48000.0);
    b->prepare (44100.0);
    a->prepare (96000.0);
    EXPECT_EQ (&a->tables(), &shared);
    EXPECT_EQ (&b->tables(), &shared);
}
