/*
 * Follows a voice through its life: start turns program, note and gain into levels, frequencies
 * and per-sample coefficients, rendering moves envelope and glide sample by sample, and release or
 * theft ends it. Tests keep the id that start returns, find its slot with voiceWithId and read the
 * operators' fields directly. Time passes only by rendering, at 48000 samples a second. The last
 * test drives a single operator with no synthesizer around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/synth/Synth.h"
#include "test_synth_support.h"

using skerrows::kPrograms;
using skerrows::Synth;
using skerrows::SynthOperator;
using skerrows::SynthProgram;
using skerrows::SynthVoice;
using namespace synthtest;

namespace
{
    // Tests active as well as the id, so a freed slot counts as gone whatever id it still holds.
    // The result points into the synthesizer, so a kept pointer shows later renders too, and after
    // a steal it would show the new note.
    const SynthVoice* voiceWithId (const Synth& s, int id)
    {
        for (int i = 0; i < Synth::numVoices; ++i)
            if (s.voice (i).active != 0 && s.voice (i).id == id)
                return &s.voice (i);
        return nullptr;
    }

    void renderSamples (Rig& rig, int n)
    {
        std::vector<float> a, b;
        rig.render (n, a, b);
    }

}

TEST (SynthVoiceStart, CarrierAndModulatorLevelRules)
{
    Rig rig;
    // Full gain counts as velocity 127 and the level follows its square: 16129 / 16384 = 0.984.
    // The modulators' expected peaks below leave this factor out.
    const float a = 127.0f * 127.0f / 16384.0f;

    // Carrier plus a frequency modulator of it.
    auto fm = twoOperators (steady (0, 0, 2.0f, 0.5f, 3.0f), steady (1, 0, 0.5f, 1.5f, 1.0f));
    int id = rig.synth->start (fm, 69, 1.0f, 1);
    const auto* v = voiceWithId (*rig.synth, id);
    ASSERT_NE (v, nullptr);
    // Frequency is note x ratio + offset: 440 x 2 + 3 = 883 Hz. The modulator builds on that
    // result, not on the note: 883 x 0.5 + 1 = 442.5 Hz, with a depth of 883 x 1.5 = 1324.5.
    const float f0 = 440.0f * 2.0f + 3.0f;
    EXPECT_EQ (v->op[0].route, SynthOperator::toVoice);
    EXPECT_EQ (v->op[0].target, -1);
    EXPECT_FLOAT_EQ (v->op[0].frequency, f0);
    EXPECT_FLOAT_EQ (v->op[0].peak, a * 0.5f);
    EXPECT_EQ (v->op[1].route, SynthOperator::toFrequency);
    EXPECT_EQ (v->op[1].target, 0);
    EXPECT_FLOAT_EQ (v->op[1].frequency, f0 * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ (v->op[1].peak, f0 * 1.5f) << "a modulator's depth is relative to its target's frequency";

    // A modulator of a noise carrier works in units of 440 Hz.
    auto noisy = twoOperators (steady (0, 5, 1.0f, 0.4f), steady (1, 0, 1.0f, 2.0f));
    v = voiceWithId (*rig.synth, rig.synth->start (noisy, 69, 1.0f, 1));
    ASSERT_NE (v, nullptr);
    EXPECT_FLOAT_EQ (v->op[1].peak, 440.0f / 440.0f * 2.0f);

    // An amplitude modulator has scale 1.
    auto am = twoOperators (steady (0, 0, 1.0f, 0.4f), steady (11, 0, 3.0f, 0.7f));
    // Note 57 is an octave below 69, so the modulator runs at 220 x 3 = 660 Hz. Its depth is the
    // bare level 0.7, with neither frequency nor gain in it.
    v = voiceWithId (*rig.synth, rig.synth->start (am, 57, 1.0f, 1));
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->op[1].route, SynthOperator::toAmplitude);
    EXPECT_EQ (v->op[1].target, 0);
    EXPECT_FLOAT_EQ (v->op[1].peak, 0.7f);
    EXPECT_FLOAT_EQ (v->op[1].frequency, 220.0f * 3.0f);

    // Gain 0.5 is velocity 64 of 127: a = 64^2 / 16384.
    v = voiceWithId (*rig.synth, rig.synth->start (fm, 69, 0.5f, 1));
    ASSERT_NE (v, nullptr);
    EXPECT_FLOAT_EQ (v->op[0].peak, 0.25f * 0.5f);
}

TEST (SynthVoiceStart, EnvelopeAndGlideCoefficients)
{
    Rig rig;
    SynthProgram p = twoOperators (steady (0, 0, 1.0f, 0.5f), steady (1, 0, 1.0f, 1.0f));
    p.op[0].attack = 0.02f;
    p.op[0].hold = 0.03f;
    p.op[0].sustain = 0.25f;
    p.op[0].decay = 0.0f;
    p.op[0].release = 0.5f;
    p.op[0].glideRatio = 2.0f;
    p.op[0].glideTime = 0.0f;
    p.op[1].glideRatio = 0.5f;
    p.op[1].glideTime = 0.25f;

    const auto* v = voiceWithId (*rig.synth, rig.synth->start (p, 60, 1.0f, 0));
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->followsVibrato, 1);
    // 3.5 times the carrier's release of 0.5 s.
    EXPECT_FLOAT_EQ (v->lifetimeAfterRelease, 1.75f);
    EXPECT_EQ (v->op[0].envelope, 0.0f) << "an attack starts from 0";
    EXPECT_EQ (v->op[1].envelope, v->op[1].peak) << "attack 0 starts at the peak";
    EXPECT_FLOAT_EQ (v->op[0].holdEnd, 0.05f);
    EXPECT_FLOAT_EQ (v->op[0].sustain, v->op[0].peak * 0.25f);
    // A time of 0 gives coefficient 1, which covers the whole remaining distance in one sample.
    EXPECT_EQ (v->op[0].decayCoefficient, 1.0f);
    // The share of the remaining distance covered per sample, so that 1/e of it is left after the
    // release time: with 24000 samples about 0.0000417.
    EXPECT_FLOAT_EQ (v->op[0].releaseCoefficient, (float) (1.0 - std::exp (-1.0 / (0.5 * 48000.0))));
    EXPECT_EQ (v->op[0].glideCoefficient, 1.0f) << "glide time 0 jumps at once";
    EXPECT_FLOAT_EQ (v->op[0].glideTarget, v->op[0].frequency * 2.0f);
    EXPECT_FLOAT_EQ (v->op[1].glideCoefficient, (float) (1.0 - std::exp (-1.0 / (0.25 * 48000.0))));

    const auto* plain = voiceWithId (*rig.synth, rig.synth->start (0, 60, 1.0f, 1));
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->followsVibrato, 0);
    EXPECT_EQ (plain->op[0].glideCoefficient, 0.0f) << "glide ratio 1 never glides";
}

TEST (SynthVoiceStart, NegativeKeyTrackingThinsHighNotes)
{
    Rig rig;
    // Piano: the modulator's index (peak relative to the carrier frequency) is 3 at note 60.
    for (int note : { 36, 60, 84, 96 })
    {
        SCOPED_TRACE (note);
        const auto* v = voiceWithId (*rig.synth, rig.synth->start (0, note, 1.0f, 1));
        ASSERT_NE (v, nullptr);
        const double index = v->op[1].peak / v->op[0].frequency;
        // At note 84 the exponent is -1.2 x 24 / 12 = -2.4 and the index 3 x 0.189 = 0.57; at note
        // 36 it grows to about 15.8.
        EXPECT_NEAR (index, 3.0 * std::pow (2.0, -1.2 * (note - 60) / 12.0), 1e-5);
    }
}

TEST (SynthEnvelope, AttackZeroAtPeakOnTheFirstSampleAndLinearRise)
{
    Rig rig;
    const int id = rig.synth->start (0, 60, 1.0f, 1);   // piano: carrier attack 0, modulator attack 0.01
    const auto* v = voiceWithId (*rig.synth, id);
    ASSERT_NE (v, nullptr);
    const float carrierPeak = v->op[0].peak;
    const float modulatorPeak = v->op[1].peak;

    auto out = rig.renderA (1);
    EXPECT_EQ (v->op[0].envelope, carrierPeak);
    // The first sample has age 0, so the linear attack over 0.01 s has not risen yet.
    EXPECT_EQ (v->op[1].envelope, 0.0f);

    renderSamples (rig, 240);   // the 241st sample sees age 240 / 48000 = half the attack
    EXPECT_NEAR (v->op[1].envelope, 0.5f * modulatorPeak, 1e-3f * modulatorPeak);
    EXPECT_EQ (v->op[0].envelope, carrierPeak) << "still inside the hold";

    renderSamples (rig, 48000);
    EXPECT_LT (v->op[0].envelope, 0.3f * carrierPeak) << "decaying toward sustain 0";
    EXPECT_GT (v->op[0].envelope, 0.0f);
}

TEST (SynthEnvelope, ReleaseZeroFreesTheVoiceOnItsFirstReleasedSample)
{
    Rig rig;
    SynthProgram p = oneOperator (steady (0, 0, 1.0f, 0.5f));
    p.op[0].release = 0.0f;
    const int id = rig.synth->start (p, 60, 1.0f, 1);
    renderSamples (rig, 100);
    // Without this the lookup after the release would also pass for a voice that never sounded.
    ASSERT_NE (voiceWithId (*rig.synth, id), nullptr);

    rig.synth->release (id);
    std::vector<float> a, b;
    // The lifetime after release is 3.5 x 0 = 0 s, so the first sample both silences and frees the
    // voice; the second shows that nothing follows.
    rig.render (2, a, b);
    EXPECT_EQ (voiceWithId (*rig.synth, id), nullptr);
    EXPECT_EQ (a[0], 0.0f) << "release coefficient 1 drops the envelope at once";
    EXPECT_EQ (a[1], 0.0f);
    EXPECT_EQ (rig.synth->activeVoiceCount(), 0);
}

TEST (SynthEnvelope, ReleasedVoiceLivesThreeAndAHalfReleaseTimes)
{
    Rig rig;
    const int id = rig.synth->start (0, 60, 1.0f, 1);   // piano: carrier release 0.1 s
    renderSamples (rig, 480);
    rig.synth->release (id);
    EXPECT_EQ (voiceWithId (*rig.synth, id)->released, 1);

    // 3.5 x 0.1 s is 16800 samples. The checks fall at 16796 and 16804, leaving four samples
    // either way for rounding.
    const int expected = (int) std::lround (0.35 * 48000.0);
    renderSamples (rig, expected - 4);
    EXPECT_NE (voiceWithId (*rig.synth, id), nullptr);
    renderSamples (rig, 8);
    EXPECT_EQ (voiceWithId (*rig.synth, id), nullptr);
}

TEST (SynthEnvelope, GlideMovesTowardItsTarget)
{
    Rig rig;
    const int id = rig.synth->start (118, 69, 1.0f, 1);   // synth drum: carrier glides to half in 1 s
    const auto* v = voiceWithId (*rig.synth, id);
    ASSERT_NE (v, nullptr);
    renderSamples (rig, 48000);
    // After one time constant exp(-1) = 0.368 of the way is left: 440 x (0.5 + 0.184) = 300.9 Hz.
    EXPECT_NEAR (v->op[0].frequency, 440.0 * (0.5 + 0.5 * std::exp (-1.0)), 0.5);
    EXPECT_FLOAT_EQ (v->op[1].frequency, 440.0f * 5.0f) << "the modulator does not glide";
}

TEST (SynthAllocation, TheSixtyFifthNoteStealsOldestReleasedElseOldest)
{
    Rig rig;
    int ids[64];
    for (int i = 0; i < 64; ++i)
    {
        // Notes 40 to 63 are started twice, and each start takes a voice of its own even for a
        // pitch already sounding.
        ids[i] = rig.synth->start (89, 40 + (i % 40), 0.5f, 1);
        // Three samples between starts give the voices different ages, so the oldest is never a
        // tie.
        renderSamples (rig, 3);
    }
    ASSERT_EQ (rig.synth->activeVoiceCount(), 64);

    // None released: the oldest goes.
    const int stealer = rig.synth->start (89, 90, 0.5f, 1);
    EXPECT_EQ (voiceWithId (*rig.synth, ids[0]), nullptr);
    EXPECT_EQ (&rig.synth->voice (0), voiceWithId (*rig.synth, stealer));

    // Released voices go first, the oldest of them.
    rig.synth->release (ids[20]);
    // Voice 20 is released before voice 9, but 9 started earlier. That 9 is taken shows that age
    // counts from the start of the note, not from its release.
    rig.synth->release (ids[9]);
    rig.synth->release (ids[40]);
    const int second = rig.synth->start (89, 91, 0.5f, 1);
    EXPECT_EQ (voiceWithId (*rig.synth, ids[9]), nullptr);
    EXPECT_EQ (&rig.synth->voice (9), voiceWithId (*rig.synth, second));
    EXPECT_NE (voiceWithId (*rig.synth, ids[20]), nullptr);
    EXPECT_NE (voiceWithId (*rig.synth, ids[1]), nullptr);

    // A stale handle never releases the voice that took its place.
    rig.synth->release (ids[0]);
    rig.synth->release (ids[9]);
    EXPECT_EQ (voiceWithId (*rig.synth, stealer)->released, 0);
    EXPECT_EQ (voiceWithId (*rig.synth, second)->released, 0);
    EXPECT_EQ (rig.synth->activeVoiceCount(), 64);
}

TEST (SynthAllocation, IdsStartAtOneAndWrapBeforeTheSampledBit)
{
    Rig rig;
    EXPECT_EQ (rig.synth->start (0, 60, 1.0f, 1), 1);
    EXPECT_EQ (rig.synth->start (0, 60, 1.0f, 1), 2);

    // The next id is 1073741823, the last with bit 30 clear, and the one after starts again at 1.
    // Bit 30 has to stay free because it marks sampled voices.
    rig.synth->setVoiceCounter (Synth::maxVoiceId - 1);
    const int last = rig.synth->start (0, 60, 1.0f, 1);
    const int wrapped = rig.synth->start (0, 60, 1.0f, 1);
    EXPECT_EQ (last, (1 << 30) - 1);
    EXPECT_EQ (wrapped, 1);
    EXPECT_EQ (last & (1 << 30), 0);

    // A plain increment of this value would overflow. The test leaves open which id follows, as
    // long as it is positive and has bit 30 clear.
    rig.synth->setVoiceCounter (std::numeric_limits<std::int32_t>::max());
    const int clamped = rig.synth->start (0, 60, 1.0f, 1);
    EXPECT_GE (clamped, 1);
    EXPECT_EQ (clamped & (1 << 30), 0);
}

TEST (SynthAllocation, ReleaseAllAndPrepare)
{
    Rig rig;
    for (int i = 0; i < 10; ++i)
        rig.synth->start (48, 50 + i, 0.8f, i % 4);

    rig.synth->release (-1);
    // Voice 3 is sounding, so masking the sampled bit off this handle instead of rejecting it
    // would release the wrong note.
    rig.synth->release (3 | (1 << 30));
    for (int i = 0; i < Synth::numVoices; ++i)
        EXPECT_EQ (rig.synth->voice (i).released, 0);

    rig.synth->releaseAll();
    int released = 0;
    for (int i = 0; i < Synth::numVoices; ++i)
        released += rig.synth->voice (i).active != 0 && rig.synth->voice (i).released != 0 ? 1 : 0;
    EXPECT_EQ (released, 10);

    rig.synth->prepare (44100.0);
    EXPECT_EQ (rig.synth->activeVoiceCount(), 0);
    // Ten ids were used before. Going on at 11 keeps a handle from before prepare from matching a
    // new voice.
    EXPECT_EQ (rig.synth->start (48, 60, 0.8f, 1), 11) << "prepare keeps the id counter";
}

TEST (SynthAllocation, OutOfRangeArgumentsStaySafe)
{
    Rig rig;
    // Program numbers are taken modulo 128: 183 is the four-operator orchestra hit.
    auto v = voiceWithId (*rig.synth, rig.synth->start (128 + 55, 60, 1.0f, 1));
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->operatorCount, 4);

    // Note 100000 used as it stands would overflow the frequency, a NaN gain counts as 0, and an
    // unknown routing class falls back to plain.
    v = voiceWithId (*rig.synth, rig.synth->start (0, 100000, std::numeric_limits<float>::quiet_NaN(), 99));
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->op[0].peak, 0.0f);
    EXPECT_EQ (v->routingClass, SynthVoice::plain);
    EXPECT_TRUE (std::isfinite (v->op[0].frequency));

    v = voiceWithId (*rig.synth, rig.synth->start (0, -50, 7.0f, -3));
    ASSERT_NE (v, nullptr);
    EXPECT_FLOAT_EQ (v->op[0].peak, 127.0f * 127.0f / 16384.0f * 0.4f);

    auto out = rig.renderA (4096);
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (SynthOneOperator, ProgramsWithOneOperatorSoundTheirCarrierAlone)
{
    for (int program : { 119, 121, 122 })
    {
        SCOPED_TRACE (program);
        Rig rig;
        const auto* v = voiceWithId (*rig.synth, rig.synth->start (program, 60, 1.0f, 1));
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->operatorCount, 1);

        auto out = rig.renderA (96000);
        double energy = 0.0;
        for (float x : out)
            energy += (double) x * x;
        // The mean square over two seconds; 0.0001 is an RMS of 0.01, enough to tell a sound from
        // silence.
        EXPECT_GT (energy / (double) out.size(), 1e-4);
    }
}

// A phase of frac(x) for a tiny negative x rounds to 1.0, the entry past the end of a period
// table; a table position of floor modulo rounds likewise to the table length.
TEST (SynthOperatorMend, NoReadOutsideATableEver)
{
    skerrows::WaveTables tables;
    tables.build();
    const SynthOperator::Clock clock { 1.0 / 48000.0, 1.0f / 48000.0f, 44100.0f / 48000.0f };

    struct Case { int wave; float input; const char* what; };
    const Case cases[] = {
        { 0, -1.0e-15f, "sine, tiny negative step" },
        { 4, -1.0e-15f, "four-harmonic, tiny negative step" },
        { 2, -1.0e-15f, "saw, tiny negative step" },
        { 5, -1.0e-15f, "noise, tiny negative step" },
        { 6, -1.0e-15f, "metallic, tiny negative step" },
        { 0, std::numeric_limits<float>::quiet_NaN(), "sine, NaN" },
        { 5, std::numeric_limits<float>::quiet_NaN(), "noise, NaN" },
        { 0, std::numeric_limits<float>::infinity(), "sine, infinity" },
        { 6, -std::numeric_limits<float>::infinity(), "metallic, -infinity" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SynthOperator o;
        o.wave = c.wave;
        o.peak = o.envelope = o.sustain = 1.0f;
        o.holdEnd = 100.0f;
        o.phase = 0.0;
        // With frequency 0 only the input moves the phase. For the period waves -1e-15 / 48000 is
        // about -2e-20, and 1 minus so little rounds to exactly 1.0 even in double.
        o.frequency = 0.0f;

        const float one = 1.0f, input = c.input, noAmplitude = 0.0f;
        float out = 0.0f;
        o.render (tables, false, &one, &input, &noAmplitude, &out, 1, clock);
        // Waves up to 4 keep their phase in periods, below 1; 5 and 6 keep a position in the long
        // table, below its length.
        const double limit = c.wave <= 4 ? 1.0 : (double) skerrows::WaveTables::longTableSize;
        // A NaN fails both comparisons, so these also show that the phase is usable again right
        // after a non-finite input.
        EXPECT_GE (o.phase, 0.0);
        EXPECT_LT (o.phase, limit);
        if (std::isfinite (c.input))
        {
            EXPECT_TRUE (std::isfinite (out));
        }
    }
}
