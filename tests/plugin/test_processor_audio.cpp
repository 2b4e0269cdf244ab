/*
 * Feeds host MIDI, tempo and raw samples through the plugin's audio path and checks what comes
 * out. The processor tests call prepareToPlay, then push blocks through runBlock and filter the
 * returned MIDI with onChannel; a processor keeps its held keys, tempo and note records between
 * blocks, so the order of the blocks is part of each test. The OutputStage tests drive that class
 * directly, in place on two sample arrays, where gain, drive and the handling of non-finite input
 * can be compared with formulas.
 */
#include "ProcessorFixture.h"

#include "OutputStage.h"

#include <cmath>
#include <limits>

using juce::MidiMessage;

TEST (ProcessorAudio, HostNotesComeBackOnChannelSixInTheSameBlock)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 512);

    // The channel passed to noteOn counts from 1 and the one passed to onChannel from 0, so
    // channel 6 here appears as the low digit of status 0x96. onChannel drops the pitch wheel, so
    // the size of 1 shows that the wheel causes no extra note.
    auto out = onChannel (runBlock (p, 512, { MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiMessage::pitchWheel (1, 9000) }), 6);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].status, 0x96);
    EXPECT_EQ (out[0].data1, 60);
    EXPECT_EQ (out[0].data2, 100);

    // The host note is the one record on the "your playing" layer.
    skerrows::PlayedNoteCopy rec;
    std::int64_t index = -1;
    // Other notes may be on record too, so the scan looks for channel 6 and skips records that
    // cannot be read. An index of -1 afterwards means that none was found.
    for (std::int64_t i = 0; i < p.game->playedCount.load(); ++i)
        if (p.game->readPlayed (i, rec) && rec.channel == 6)
            index = i;
    ASSERT_GE (index, 0);
    ASSERT_TRUE (p.game->readPlayed (index, rec));
    EXPECT_EQ (rec.note, 60);
    EXPECT_EQ (rec.channel, 6);
    // An end of -1 marks a note that is still held.
    EXPECT_DOUBLE_EQ (rec.end, -1.0);

    // The release arrives on channel 3 although the press came on channel 1: the key alone decides
    // which note ends.
    out = onChannel (runBlock (p, 512, { MidiMessage::noteOff (3, 60) }), 6);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].status, 0x86);
    EXPECT_EQ (out[0].data1, 60);
    // The release fills in the end of the existing record, so the same index is read again.
    ASSERT_TRUE (p.game->readPlayed (index, rec));
    EXPECT_GE (rec.end, rec.start);
}

TEST (ProcessorAudio, HostNoteEdgeCases)
{
    SkerrowsProcessor p;
    p.prepareToPlay (44100.0, 256);

    // A note-on of velocity 0 is a release.
    runBlock (p, 256, { MidiMessage::noteOn (1, 64, (juce::uint8) 90) });
    // The input is a note-on message with velocity 0, but the output must be a true note-off,
    // status 0x86.
    auto out = onChannel (runBlock (p, 256, { MidiMessage::noteOn (1, 64, (juce::uint8) 0) }), 6);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].status, 0x86);

    // A release of a key that is not held sends nothing.
    out = onChannel (runBlock (p, 256, { MidiMessage::noteOff (1, 64) }), 6);
    EXPECT_TRUE (out.empty());

    // A second press of a held key ends the first note before starting the next.
    runBlock (p, 256, { MidiMessage::noteOn (1, 70, (juce::uint8) 90) });
    // The order matters to a receiver: a note-off sent after the new note-on of the same key would
    // cut the new note short.
    out = onChannel (runBlock (p, 256, { MidiMessage::noteOn (1, 70, (juce::uint8) 91) }), 6);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].status, 0x86);
    EXPECT_EQ (out[1].status, 0x96);
    int closed = 0, open = 0;
    for (std::int64_t i = 0; i < p.game->playedCount.load(); ++i)
    {
        skerrows::PlayedNoteCopy c;
        // Key 70 was pressed twice and not yet released, so its first record must be closed and
        // its second open. The note number keeps the earlier records of key 64 out of the count.
        if (p.game->readPlayed (i, c) && c.channel == 6 && c.note == 70)
            (c.end >= 0.0 ? closed : open)++;
    }
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (open, 1);

    // A block of 0 samples still handles host MIDI.
    out = onChannel (runBlock (p, 0, { MidiMessage::noteOff (1, 70) }), 6);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].status, 0x86);
    EXPECT_EQ (out[0].offset, 0);
}

TEST (ProcessorAudio, TempoKeepsItsValueWithoutAPlayHead)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 64);
    runBlock (p, 64);
    EXPECT_DOUBLE_EQ (p.hostTempo.load(), 120.0);
}

TEST (ProcessorAudio, MonoAndWideBuffersAreFilledSafely)
{
    SkerrowsProcessor p;
    p.prepareToPlay (48000.0, 128);
    // One processor serves all three widths, so the channel count changes between blocks without a
    // new prepareToPlay.
    for (int channels : { 1, 2, 4 })
    {
        juce::AudioBuffer<float> out;
        runBlock (p, 300, {}, channels, &out); // longer than announced: the scratch grows
        ASSERT_EQ (out.getNumChannels(), channels);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i)) && std::abs (out.getSample (c, i)) <= 1.0f);
    }
    EXPECT_TRUE (p.audioStarted.load());
}

namespace
{
    /** A host's play head with a fixed tempo, or none. */
    struct FixedPlayHead : juce::AudioPlayHead
    {
        // A host can lack a tempo in two ways: it gives no position at all (hasPosition false), or
        // a position whose tempo is empty.
        juce::Optional<double> bpm;
        bool hasPosition = true;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    };
}

TEST (ProcessorAudio, TempoIsReadFromThePlayHead)
{
    struct Row { const char* what; bool hasPosition; juce::Optional<double> bpm; double expected; };
    // The rows share one processor and build on each other. 97.5 gives way to 140, the next six
    // rows must leave 140 standing, and the closing 30 shows that a good tempo is still accepted
    // after the refusals.
    const Row rows[] = {
        { "a tempo is taken", true, 97.5, 97.5 },
        { "a later tempo replaces it", true, 140.0, 140.0 },
        { "no tempo keeps the last", true, juce::Optional<double>(), 140.0 },
        { "no position keeps the last", false, 80.0, 140.0 },
        { "zero is refused", true, 0.0, 140.0 },
        { "a negative tempo is refused", true, -60.0, 140.0 },
        { "NaN is refused", true, std::numeric_limits<double>::quiet_NaN(), 140.0 },
        { "infinity is refused", true, std::numeric_limits<double>::infinity(), 140.0 },
        { "a slow tempo is taken", true, 30.0, 30.0 },
    };

    SkerrowsProcessor p;
    FixedPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 64);
    for (const auto& r : rows)
    {
        // The play head must change before the block runs, as the tempo is taken while the block
        // is processed.
        head.hasPosition = r.hasPosition;
        head.bpm = r.bpm;
        runBlock (p, 64);
        EXPECT_DOUBLE_EQ (p.hostTempo.load(), r.expected) << r.what;
    }
    // head is declared after p and so is destroyed before it; clearing the pointer keeps the
    // processor from holding one to a dead object.
    p.setPlayHead (nullptr);
}

//==============================================================================
namespace
{
    struct StageRun
    {
        std::vector<float> left, right;
    };

    StageRun runStage (OutputStage& stage, float input, int n, float levelDb)
    {
        // The right channel gets the negated input, so a mix-up of the two channels shows as a
        // wrong sign.
        StageRun r { std::vector<float> ((size_t) n, input), std::vector<float> ((size_t) n, -input) };
        stage.process (r.left.data(), r.right.data(), n, levelDb);
        return r;
    }
}

TEST (OutputStageTable, GainDriveAndClamp)
{
    struct Case
    {
        const char* name;
        float levelDb;
        float input;
        float expectedFirst; // the first output sample (the DC blocker passes the first step unchanged)
        float tolerance;
    };

    // Gain is 10^(dB/20): -36 dB gives 10^-1.8, about 0.0158, so an input of 0.5 comes out near
    // 0.0079. At these levels the drive stays 0 and the output is plain gain.
    const Case cases[] = {
        { "unity at 0 dB, no ramp", 0.0f, 0.25f, 0.25f, 1e-6f },
        { "-36 dB", -36.0f, 0.5f, 0.5f * std::pow (10.0f, -1.8f), 1e-6f },
        { "-12 dB", -12.0f, 0.5f, 0.5f * std::pow (10.0f, -0.6f), 1e-6f },
    };

    for (const auto& c : cases)
    {
        // Each case needs a fresh stage, because the first block takes its gain at once, while a
        // used stage would start from the previous level.
        OutputStage stage;
        stage.prepare (48000.0);
        auto r = runStage (stage, c.input, 64, c.levelDb);
        EXPECT_NEAR (r.left[0], c.expectedFirst, c.tolerance) << c.name;
        EXPECT_NEAR (r.right[0], -c.expectedFirst, c.tolerance) << c.name;
        EXPECT_NEAR (stage.currentGain(), std::pow (10.0f, 0.05f * c.levelDb), 1e-6f) << c.name << ": gain primed, no ramp";
        EXPECT_FLOAT_EQ (stage.currentDrive(), 0.0f) << c.name;
    }
}

TEST (OutputStageTable, FullDriveAtPlusSixRampsInAndShapes)
{
    OutputStage stage;
    stage.prepare (48000.0);
    // 4800 samples are 100 ms at 48 kHz. The shaper's bias must not leak into silence: for an
    // input of 0 the formula gives tanh(b) - tanh(b), exactly 0.
    auto r = runStage (stage, 0.0f, 4800, 6.0f); // silence stays silence under drive
    for (float v : r.left)
        ASSERT_FLOAT_EQ (v, 0.0f);
    EXPECT_GT (stage.currentDrive(), 0.99f) << "drive reaches its target within 100 ms";

    // With full drive, a positive sample is shaped by the biased tanh.
    std::vector<float> l { 0.4f }, rr { -0.4f };
    stage.process (l.data(), rr.data(), 1, 6.0f);
    // +6 dB is a gain of about 1.995, so 0.4 becomes x = 0.798. With b near 0.3 the shaped value
    // is (0.800 - 0.291) / 0.915, about 0.556. Dividing by 1 - tb * tb, the slope of tanh at the
    // bias, keeps the gain of small signals at 1.
    const float g = std::pow (10.0f, 0.3f), x = g * 0.4f, b = 0.3f * stage.currentDrive();
    const float tb = std::tanh (b), shaped = (std::tanh (x + b) - tb) / (1.0f - tb * tb);
    EXPECT_NEAR (l[0], shaped, 2e-3f);
    EXPECT_LT (l[0], x) << "the shaper compresses";
}

TEST (OutputStageTable, NeverBeyondUnityAndRecoversFromNonFinite)
{
    OutputStage stage;
    stage.prepare (44100.0);

    std::vector<float> l (512), r (512);
    for (int i = 0; i < 512; ++i)
    {
        // Left swings evenly around zero. Right is positive for two samples in three, so it also
        // carries a large constant offset.
        l[(size_t) i] = (i % 2 ? 40.0f : -40.0f);
        r[(size_t) i] = (i % 3 ? 1e30f : -1e30f);
    }
    l[100] = std::numeric_limits<float>::quiet_NaN();
    r[200] = std::numeric_limits<float>::infinity();
    stage.process (l.data(), r.data(), 512, 6.0f);
    // The samples after the NaN and the infinity matter most: a filter that kept such a value in
    // its state would spoil all that follow.
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::abs (l[(size_t) i]) <= 1.0f) << i;
        ASSERT_TRUE (std::isfinite (r[(size_t) i]) && std::abs (r[(size_t) i]) <= 1.0f) << i;
    }

    // After a non-finite value the stage passes sound again in the next block.
    std::vector<float> a (64, 0.0f), b (64, 0.0f);
    a[0] = std::numeric_limits<float>::quiet_NaN();
    stage.process (a.data(), b.data(), 64, 0.0f);
    std::vector<float> c (64, 0.1f), d (64, 0.1f);
    stage.process (c.data(), d.data(), 64, 0.0f);
    // The bound catches both ways to fail: a muted stage gives 0, and a NaN left in the state
    // makes the comparison false.
    EXPECT_GT (std::abs (c[0]), 0.05f);
}

TEST (ProcessorAudio, AHostNoteSoundsWhilePausedAndStopsAfterItsRelease)
{
    SkerrowsProcessor p;
    p.game->recordedSet.store (0);
    p.prepareToPlay (48000.0, 512);
    p.game->paused.store (1); // silences the world's own lanes, never the host's
    // 100 blocks of 512 samples, a little over one second, let sound from before the pause fade,
    // so that the measurement below is of the host's note.
    for (int b = 0; b < 100; ++b)
        runBlock (p, 512);

    // Sends the messages in the first of 20 blocks and returns the sum of squares of the left
    // channel over all of them, 10240 samples or about 0.21 s.
    auto energy = [&] (std::vector<juce::MidiMessage> in) {
        double sum = 0;
        juce::AudioBuffer<float> out;
        for (int b = 0; b < 20; ++b)
        {
            runBlock (p, 512, b == 0 ? in : std::vector<juce::MidiMessage> {}, 2, &out);
            for (int i = 0; i < 512; ++i)
                sum += (double) out.getSample (0, i) * out.getSample (0, i);
        }
        return sum;
    };

    const double sounding = energy ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) });
    EXPECT_GT (sounding, 1e-3);
    // This call is made to deliver the release; its energy still contains the tail and is ignored.
    energy ({ juce::MidiMessage::noteOff (1, 60) });
    for (int b = 0; b < 400; ++b)
        runBlock (p, 512);
    // After 400 more blocks, about 4.3 s, the energy must be below a ten-thousandth of the
    // sounding note's, which means an amplitude about 100 times smaller (-40 dB).
    EXPECT_LT (energy ({}), sounding * 1e-4) << "the released note dies away";
}
