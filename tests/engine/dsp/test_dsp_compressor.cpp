/*
 * Checks the compressor's gain law, its level detector and its block form, first against fixed
 * numbers and then against each other. Settings go in through prepare; gainFor then answers for a
 * given level, while run first moves the detector towards the sample and returns the gain for
 * where it lands. The table and continuity tests use gainFor alone, so attack and release play no
 * part in them. The last two tests take the single-sample form as the reference and require the
 * block form to match it bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/Compressor.h"

using skerrows::Compressor;

namespace
{
// The five compressors of the chain: threshold, knee, ratio, make-up, attack, release.
const Compressor::Settings mainSettings { -24.0f, 30.0f, 12.0f, 1.8365383f, 0.003f, 0.25f };
// The knee starts at the threshold and ends its full width above it, here from -16 to -10 dB. At
// its middle, level 0.2238721 or -13 dB, the cut is 0.9 x 3 x 3 / (2 x 6) = 0.675 dB, which takes
// the make-up of 2.2439 down to 2.0761.
const Compressor::Settings throwSettings { -16.0f, 6.0f, 10.0f, 2.2438819f, 0.002f, 0.2f };
const Compressor::Settings cloudSettings { -18.0f, 6.0f, 12.0f, 2.5852349f, 0.003f, 0.25f };
const Compressor::Settings busSettings { -5.0f, 6.0f, 3.0f, 1.1006942f, 0.006f, 0.2f };
// With no knee the law turns sharply at -2.5 dB. Level 1.0 is 2.5 dB over, so ratio 20 cuts 19/20
// of that, 2.375 dB or a factor of 0.7608; times the make-up this gives 0.8964.
const Compressor::Settings ceilingSettings { -2.5f, 0.0f, 20.0f, 1.178284f, 0.001f, 0.09f };

struct LawCase
{
    const Compressor::Settings* settings;
    float level;
    // Linear factor with the make-up included, so a row below the threshold expects the make-up
    // itself.
    float gain;
};

// Values of the law worked out independently (double precision), across the regions:
// silence, below the threshold, the middle of the knee, above the knee.
const LawCase lawCases[] {
    { &mainSettings,    0.0f,       1.836538f },
    { &mainSettings,    0.001f,     1.836538f },
    { &mainSettings,    0.05623413f, 1.836538f },
    { &mainSettings,    0.3548134f, 1.236303f },
    { &mainSettings,    1.0f,       0.6668068f },
    { &mainSettings,    3.981072f,  0.2002166f },
    { &throwSettings,   0.1412538f, 2.243882f },
    { &throwSettings,   0.2238721f, 2.076108f },
    { &throwSettings,   0.6309573f, 0.8830799f },
    { &throwSettings,   1.0f,       0.5834451f },
    { &cloudSettings,   0.1778279f, 2.388499f },
    { &cloudSettings,   0.5011872f, 1.0f },
    { &cloudSettings,   3.981072f,  0.1496236f },
    { &busSettings,     0.5011872f, 1.100694f },
    { &busSettings,     0.7943282f, 1.039122f },
    { &busSettings,     1.0f,       0.9380419f },
    { &busSettings,     2.238721f,  0.5516539f },
    { &ceilingSettings, 0.6683439f, 1.178284f },
    { &ceilingSettings, 0.7498942f, 1.178284f },
    { &ceilingSettings, 1.0f,       0.8963961f },
    { &ceilingSettings, 1.496236f,  0.6112938f },
    { &ceilingSettings, 3.981072f,  0.2412681f },
    { &mainSettings,    5.0e-6f,    1.836538f },  // under 1e-5: make-up alone
};
} // namespace

TEST (EffectsCompressor, GainLawTable)
{
    for (const auto& c : lawCases)
    {
        SCOPED_TRACE (testing::Message() << "threshold " << c.settings->threshold << " dB, level " << c.level);
        Compressor comp;
        comp.prepare (*c.settings, 48000.0);
        // The tolerance scales with the expected gain, so small gains are held as tightly as large
        // ones.
        EXPECT_NEAR (comp.gainFor (c.level), c.gain, 2.0e-5f * c.gain);
    }
}

TEST (EffectsCompressor, LawIsContinuousAndFalling)
{
    // Through the knee edges the output level keeps rising while the gain keeps falling.
    for (const auto* s : { &mainSettings, &throwSettings, &cloudSettings, &busSettings, &ceilingSettings })
    {
        SCOPED_TRACE (testing::Message() << "threshold " << s->threshold);
        Compressor comp;
        comp.prepare (*s, 48000.0);
        float lastGain = comp.gainFor (1.0e-4f), lastOut = 0.0f;
        for (float db = -80.0f; db <= 20.0f; db += 0.05f)
        {
            const float e = std::pow (10.0f, db / 20.0f);
            const float g = comp.gainFor (e);
            EXPECT_LE (g, lastGain * (1.0f + 1.0e-5f));
            EXPECT_GE (g * e, lastOut * (1.0f - 1.0e-5f));
            // A step of 0.05 dB in level can lower the gain by at most 0.05 x 19/20 dB, about 0.55
            // percent, at the steepest ratio of 20. The limit of one percent lets that slope
            // through but not a jump.
            EXPECT_LE (std::abs (g - lastGain), 0.01f * lastGain); // no step at the knee
            lastGain = g;
            lastOut = g * e;
        }
    }
}

TEST (EffectsCompressor, DetectorAttackAndRelease)
{
    const double rate = 48000.0;
    Compressor comp;
    comp.prepare (busSettings, rate); // 6 ms attack, 200 ms release

    // One attack time is about 288 samples at this rate. A one-pole detector fed a constant 1 has
    // then covered 1 - 1/e of the way, about 0.632.
    for (int i = 0; i < (int) (0.006 * rate); ++i)
        comp.run (1.0f);
    EXPECT_NEAR (comp.detector(), 1.0f - std::exp (-1.0f), 2.0e-3f);

    for (int i = 0; i < (int) rate; ++i)
        comp.run (1.0f);
    const float settled = comp.detector();
    EXPECT_NEAR (settled, 1.0f, 1.0e-4f);

    float gain = 0.0f;
    // One release time, about 9600 samples of silence, lets the settled detector fall to 1/e,
    // about 0.368.
    for (int i = 0; i < (int) (0.2 * rate); ++i)
        gain = comp.run (0.0f);
    EXPECT_NEAR (comp.detector(), std::exp (-1.0f), 2.0e-3f);
    EXPECT_FLOAT_EQ (gain, comp.gainFor (comp.detector()));

    comp.reset();
    EXPECT_EQ (comp.detector(), 0.0f);
    EXPECT_FLOAT_EQ (comp.run (0.0f), busSettings.makeUp);
}

TEST (EffectsCompressor, BlockRunMatchesSingleSamples)
{
    // The block form computes the law four samples at a time; it must give the same gains,
    // for any block length.
    for (const int length : { 1, 3, 4, 7, 64 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << length);
        Compressor single, block;
        single.prepare (mainSettings, 48000.0);
        block.prepare (mainSettings, 48000.0);

        std::vector<float> levels (640), gains (640);
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = 2.0f * std::abs (std::sin (0.01f * (float) i)) * (i % 50 < 25 ? 1.0f : 0.01f);

        // Only whole blocks are run: length 7 covers 637 of the 640 samples. The detector must
        // carry over from one call to the next for the gains to match the unbroken single-sample
        // run.
        for (std::size_t i = 0; i + (std::size_t) length <= levels.size(); i += (std::size_t) length)
            block.run (levels.data() + i, gains.data() + i, length);

        const std::size_t covered = levels.size() / (std::size_t) length * (std::size_t) length;
        for (std::size_t i = 0; i < covered; ++i)
            ASSERT_EQ (gains[i], single.run (levels[i])) << "sample " << i;
    }
}

TEST (EffectsCompressor, QuietLevelsGetTheLawsOwnBits)
{
    // Levels under the threshold skip the log and exp; the gain must be the law's to the bit,
    // right up to the threshold and across it. Instant detectors make the level the detector.
    for (const auto* settings : { &mainSettings, &throwSettings, &cloudSettings, &busSettings, &ceilingSettings })
    {
        auto instant = *settings;
        instant.attack = instant.release = 0.0f;
        Compressor single, block;
        single.prepare (instant, 48000.0);
        block.prepare (instant, 48000.0);

        const float threshold = std::pow (10.0f, settings->threshold / 20.0f);
        std::vector<float> levels;
        for (float e : { 0.0f, 1.0e-38f, 1.0e-30f, 1.0e-6f, 1.0e-5f })
            levels.push_back (e);
        for (int i = 0; i <= 4000; ++i)
            levels.push_back (threshold * (0.9f + 0.2f * (float) i / 4000.0f));
        for (float e = 1.0e-5f; e < 2.0f * threshold; e *= 1.01f)
            levels.push_back (e);
        // Padding to a multiple of four leaves no remainder, so the last levels also go through
        // the four-at-a-time path.
        while (levels.size() % 4 != 0)
            levels.push_back (threshold);

        std::vector<float> gains (levels.size());
        block.run (levels.data(), gains.data(), (int) levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            const float law = single.gainFor (levels[i]);
            ASSERT_EQ (single.run (levels[i]), law) << "threshold " << settings->threshold << ", level " << levels[i];
            ASSERT_EQ (gains[i], law) << "threshold " << settings->threshold << ", level " << levels[i];
        }
    }
}
