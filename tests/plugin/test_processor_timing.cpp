#include "ProcessorFixture.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// Host notes sound, echo and are recorded at their own sample within the block, whatever the
// block size, and the world renders the same music whatever blocks the host sends.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int tick = 800; // samples per control tick at 48 kHz
    // Everything the game renders leaves through the limiter's 4 ms look-ahead line, read at
    // 192 where a read at 1 is the sample just written.
    constexpr int lookAhead = 191;

    struct HostNote
    {
        long sample; // from the first sample rendered
        int key;
        int velocity; // 0 releases
    };

    struct Take
    {
        std::vector<float> left, right;
        std::vector<std::array<long, 4>> midi; // sample, status, data1, data2
        std::vector<std::array<double, 6>> record;
    };

    /** A processor whose world is built from a fixed seed at its first tick, live or not. */
    std::unique_ptr<SkerrowsProcessor> seededProcessor (int announced)
    {
        auto p = std::make_unique<SkerrowsProcessor>();
        p->game->recordedSet.store (0);
        p->game->paused.store (0);
        p->game->seedRequest.store (4321);
        p->game->newWorldClicks.fetch_add (1);
        p->prepareToPlay (rate, announced);
        return p;
    }

    /** Renders total samples in blocks of the sizes nextBlock gives, with the host notes at
        their samples. */
    Take render (SkerrowsProcessor& p, long total, const std::function<int()>& nextBlock,
                 const std::vector<HostNote>& notes, int channels = 2)
    {
        Take take;
        juce::AudioBuffer<float> buffer (channels, 8192);
        juce::MidiBuffer midi;
        size_t next = 0;

        for (long done = 0; done < total;)
        {
            const int n = (int) std::min<long> (nextBlock(), total - done);
            buffer.setSize (channels, n, false, false, true);
            midi.clear();
            for (; next < notes.size() && notes[next].sample < done + n; ++next)
            {
                const auto& h = notes[next];
                midi.addEvent (h.velocity > 0 ? juce::MidiMessage::noteOn (1, h.key, (juce::uint8) h.velocity)
                                              : juce::MidiMessage::noteOff (1, h.key),
                               (int) (h.sample - done));
            }

            p.processBlock (buffer, midi);

            for (const auto meta : midi)
                take.midi.push_back ({ done + meta.samplePosition, meta.data[0],
                                       meta.numBytes > 1 ? meta.data[1] : 0, meta.numBytes > 2 ? meta.data[2] : 0 });
            take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (channels >= 2)
                take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            done += n;
        }

        auto& g = *p.game;
        for (std::int64_t i = 0; i < g.playedCount.load(); ++i)
        {
            skerrows::PlayedNoteCopy c;
            if (g.readPlayed (i, c))
                take.record.push_back ({ c.start, c.end, (double) c.note, (double) c.velocity, (double) c.channel, (double) c.program });
        }
        return take;
    }

    /** The game time at a sample of a world built at sample 0: the clock moves one tick at
        each tick's first sample and runs on between them. */
    double timeAt (long sample)
    {
        double t = 0.0;
        for (long k = 0; k <= sample / tick; ++k)
            t += (double) skerrows::tickSeconds;
        return t + (double) (sample % tick) / rate;
    }

    long firstDifference (const Take& a, const Take& b)
    {
        for (size_t i = 0; i < a.left.size() && i < b.left.size(); ++i)
            if (a.left[i] != b.left[i] || (i < a.right.size() && i < b.right.size() && a.right[i] != b.right[i]))
                return (long) i;
        return -1;
    }

    /** The one message of this status and key, or nullptr. */
    const std::array<long, 4>* findMessage (const Take& t, long status, long key)
    {
        const std::array<long, 4>* found = nullptr;
        for (const auto& m : t.midi)
            if (m[1] == status && m[2] == key)
            {
                if (found != nullptr)
                    return nullptr;
                found = &m;
            }
        return found;
    }

    const std::array<double, 6>* findRecord (const Take& t, int key)
    {
        for (const auto& r : t.record)
            if ((int) r[4] == 6 && (int) r[2] == key)
                return &r;
        return nullptr;
    }

    constexpr double oneSample = 1.0 / rate + 1e-9;
}

// Against a twin world that hears nothing, the note's sound starts at its sample (and leaves
// the look-ahead with the world's own sound, a fixed time later); its echo
// carries that sample; its record starts at the game time of that sample. Its release a few
// blocks on is echoed and recorded at its own sample too.
TEST (ProcessorTiming, HostNotesLandOnTheirSampleAtEveryBlockSize)
{
    const int key = 67;

    for (const int n : { 64, 512, 2048 })
        for (const int offset : { 0, 1, n / 2, n - 1 })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << n << ", note at offset " << offset);

            // Three blocks in, so that the note falls between ticks for most cases.
            const long press = 3L * n + offset;
            const long release = press + 5L * n / 2 + 7;
            const long total = press + 4L * n;
            const auto blocks = [n] { return n; };

            removeWorldFiles(); // the last case's live copy saved its world on the way out
            auto heard = seededProcessor (n);
            auto deaf = seededProcessor (n);
            const auto a = render (*heard, total, blocks, { { press, key, 100 }, { release, key, 0 } });
            const auto b = render (*deaf, total, blocks, {});

            const long onset = firstDifference (a, b);
            ASSERT_GE (onset, 0) << "the note is heard";
            EXPECT_GE (onset - lookAhead, press);
            EXPECT_LE (onset - lookAhead, press + 1);

            const auto* on = findMessage (a, 0x96, key);
            ASSERT_NE (on, nullptr);
            EXPECT_EQ ((*on)[0], press);
            EXPECT_EQ ((*on)[3], 100);
            const auto* off = findMessage (a, 0x86, key);
            ASSERT_NE (off, nullptr);
            EXPECT_EQ ((*off)[0], release);

            const auto* rec = findRecord (a, key);
            ASSERT_NE (rec, nullptr);
            EXPECT_NEAR ((*rec)[0], timeAt (press), oneSample);
            EXPECT_NEAR ((*rec)[1], timeAt (release), oneSample);
        }
}

// While paused the clock stands, and so do the times of host notes played meanwhile.
TEST (ProcessorTiming, HostNotesWhilePausedAreRecordedAtTheStoppedClock)
{
    removeWorldFiles();
    auto p = seededProcessor (512);
    runBlock (*p, 4 * tick);
    p->game->paused.store (1);
    runBlock (*p, tick);
    const double stopped = p->game->time;

    const auto take = render (*p, 4 * 512, [] { return 512; }, { { 300, 60, 90 }, { 1700, 60, 0 } });
    const auto* rec = findRecord (take, 60);
    ASSERT_NE (rec, nullptr);
    EXPECT_DOUBLE_EQ ((*rec)[0], stopped);
    EXPECT_DOUBLE_EQ ((*rec)[1], stopped);
    const auto* on = findMessage (take, 0x96, 60);
    ASSERT_NE (on, nullptr);
    EXPECT_EQ ((*on)[0], 300);
}

// The same world and the same host notes at the same samples give the same audio, MIDI and
// note record whether the host sends blocks of 512 or of random sizes, longer than announced
// ones included.
TEST (ProcessorTiming, SameNotesAtRandomBlockSizesGiveTheSameMusic)
{
    const long total = (long) rate * 3;
    const std::vector<HostNote> notes = {
        { 0, 60, 100 },      { 1, 64, 90 },       { 799, 67, 80 },     { 800, 72, 70 },
        { 801, 60, 0 },      { 4000, 64, 0 },     { 4000, 64, 110 },   { 9999, 62, 60 },
        { 24000, 67, 0 },    { 24001, 67, 100 },  { 40000, 72, 0 },    { 40000, 62, 0 },
        { 70000, 55, 127 },  { 70000, 55, 0 },    { 100000, 64, 0 },   { 120000, 48, 1 },
        { 143999, 67, 0 },   { 143999, 48, 0 },
    };

    auto once = [&] (unsigned seed) {
        removeWorldFiles();
        auto p = seededProcessor (512);
        std::mt19937 sizes (seed);
        return render (*p, total, [&] { return seed == 0 ? 512 : 1 + (int) (sizes() % 4096); }, notes);
    };

    const auto reference = once (0);
    ASSERT_NE (findRecord (reference, 55), nullptr);
    for (unsigned seed : { 1u, 2u, 3u })
    {
        const auto other = once (seed);
        EXPECT_EQ (other.midi, reference.midi) << "block seed " << seed;
        EXPECT_EQ (other.record, reference.record) << "block seed " << seed;
        EXPECT_EQ (other.left, reference.left) << "block seed " << seed;
        EXPECT_EQ (other.right, reference.right) << "block seed " << seed;
    }
}

// A mono output gets the left channel of the stereo mix, sample for sample; the left and right
// of a stereo take differ, so a mono buffer given the right channel or a sum would fail.
TEST (ProcessorTiming, AMonoOutputGetsTheLeftChannel)
{
    const long total = (long) rate;
    const std::vector<HostNote> notes = { { 0, 60, 100 }, { 9000, 67, 90 }, { 30000, 60, 0 } };

    auto once = [&] (int channels) {
        removeWorldFiles();
        auto p = seededProcessor (512);
        return render (*p, total, [] { return 512; }, notes, channels);
    };

    const auto stereo = once (2);
    ASSERT_NE (stereo.left, stereo.right);
    const auto mono = once (1);
    EXPECT_EQ (mono.left, stereo.left);
    EXPECT_EQ (mono.midi, stereo.midi);
}
