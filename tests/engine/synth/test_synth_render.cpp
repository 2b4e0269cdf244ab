/*
 * Drives synthesizers through start, release, bus targets and render, and judges the two output
 * buses by level or by exact sample values. Several tests set up two rigs that differ in one
 * thing, such as the class or the block length, and compare the results. The global operator new
 * is replaced here so that one test can count allocations while voices run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "engine/synth/Synth.h"
#include "test_synth_support.h"

// Counts heap allocations made on this thread while counting is on. Replaces the global
// operator new of the test program; every other test only pays one thread-local check.
namespace
{
    thread_local bool countingAllocations = false;
    thread_local long allocationsSeen = 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Covers array new as well, since the default operator new[] calls this one. A request for zero
// bytes asks malloc for one, because malloc (0) may return null and that would end in bad_alloc.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocationsSeen;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

#pragma GCC diagnostic pop

using skerrows::Synth;
using skerrows::VoiceBus;
using namespace synthtest;

namespace
{
    // from must not exceed x.size(), as the unsigned difference would wrap. An empty range divides
    // by 1 and gives 0.
    double rms (const std::vector<float>& x, size_t from = 0)
    {
        double e = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            e += (double) x[i] * x[i];
        return std::sqrt (e / (double) std::max<size_t> (1, x.size() - from));
    }

    /** A busy scene: pad, plain, filtered and your-playing voices, some releasing. */
    void startScene (Synth& s)
    {
        s.bus().setVibratoCents (6.3f);
        s.bus().setPumpTarget (0.7f);
        s.bus().setLaneTarget (0, 0.4f);
        const int programs[] = { 89, 0, 55, 122, 119, 47, 118, 97, 4, 16, 34, 127 };
        int k = 0;
        for (int p : programs)
        {
            // The releases fall on k = 0, 3, 6 and 9, whose routings are 0, 3, 2 and 1, so each
            // class has one releasing voice.
            const int id = s.start (p, 40 + 5 * k, 0.3f + 0.05f * (float) k, k % 4);
            if (k % 3 == 0)
                s.release (id);
            ++k;
        }
    }
}

TEST (SynthRender, ClassesLandOnTheirBuses)
{
    for (int routing : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (routing);
        Rig rig;
        rig.synth->start (48, 60, 0.8f, routing);
        std::vector<float> a, b;
        rig.render (9600, a, b);
        if (routing == 2)
        {
            EXPECT_EQ (rms (a), 0.0);
            EXPECT_GT (rms (b), 1e-3);
        }
        else
        {
            EXPECT_GT (rms (a), 1e-3);
            EXPECT_EQ (rms (b), 0.0);
        }
    }
}

TEST (SynthRender, RenderAddsIntoTheBuses)
{
    Rig one, two;
    one.synth->start (0, 60, 0.8f, 1);
    two.synth->start (0, 60, 0.8f, 1);

    std::vector<float> a (512, 0.0f), b (512, 0.0f), a2 (512, 0.25f), b2 (512, -0.5f);
    one.synth->render (a.data(), b.data(), 512);
    two.synth->render (a2.data(), b2.data(), 512);
    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (a2[i], 0.25f + a[i]);
        ASSERT_EQ (b2[i], -0.5f);
    }
}

TEST (SynthRender, LaneGainsAndPumpAreSmoothedPerSample)
{
    // Plain lane: 1.86 at prepare; a target of 0 glides out with 0.02 s.
    Rig rig;
    rig.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69, 1.0f, 1);
    const double before = rms (rig.renderA (4800));
    rig.synth->bus().setLaneTarget (1, 0.0f);
    auto fading = rig.renderA (960);
    // 960 samples are one time constant, 0.02 * 48000, so the lane should stand at 1.86 / e, about
    // 0.684.
    EXPECT_NEAR (rig.synth->bus().lane (1), 1.86 * std::exp (-960.0 / (0.02 * 48000.0)), 1e-3);
    EXPECT_GT (rms (fading), 0.2 * before) << "no jump to silence";
    rig.renderA (48000);
    // 48000 samples are 50 time constants. A pure exponential would still be near 1e-22, so exact
    // zero needs the lane to snap to its target.
    EXPECT_EQ (rig.synth->bus().lane (1), 0.0f) << "lands on its target, no denormal tail";
    EXPECT_EQ (rms (rig.renderA (480)), 0.0);

    // The pump multiplies the pad only.
    Rig pad;
    pad.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 57, 1.0f, 0);
    pad.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69, 1.0f, 1);
    const double both = rms (pad.renderA (9600), 4800);
    pad.synth->bus().setPumpTarget (0.0f);
    const double plainOnly = rms (pad.renderA (9600), 4800);
    // Notes 57 and 69 are 220 and 440 Hz and complete 22 and 44 whole cycles in the 4800 measured
    // samples, so their powers add. With equal levels, removing the pad leaves half the power,
    // which is 1 / sqrt (2) of the RMS.
    EXPECT_NEAR (plainOnly, both / std::sqrt (2.0), 0.02 * both);
}

TEST (SynthRender, PadLowPassPassesTheBandAndSettlesToZero)
{
    Rig rig;
    rig.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69, 1.0f, 0);
    Rig plain;
    plain.synth->start (oneOperator (steady (0, 0, 1.0f, 0.5f)), 69, 1.0f, 1);
    EXPECT_NEAR (rms (rig.renderA (9600), 4800), rms (plain.renderA (9600), 4800), 1e-3);

    // The corner is at 18 kHz: a 20 kHz pad comes out at about 0.45 of the plain level.
    Rig high, highPlain;
    high.synth->start (oneOperator (steady (0, 0, 1.6f, 0.5f)), 127, 1.0f, 0);   // 20070 Hz
    highPlain.synth->start (oneOperator (steady (0, 0, 1.6f, 0.5f)), 127, 1.0f, 1);
    const double ratio = rms (high.renderA (9600), 4800) / rms (highPlain.renderA (9600), 4800);
    EXPECT_GT (ratio, 0.35);
    EXPECT_LT (ratio, 0.55);

    rig.synth->stopAll();
    rig.renderA (48000);
    const auto silent = rig.renderA (64);
    for (float x : silent)
        EXPECT_EQ (x, 0.0f);
}

TEST (SynthRender, OneLongRunEqualsManyShortRuns)
{
    Rig whole, pieces;
    startScene (*whole.synth);
    startScene (*pieces.synth);

    std::vector<float> a1, b1;
    whole.render (8192, a1, b1);

    std::vector<float> a2 (8192, 0.0f), b2 (8192, 0.0f);
    std::mt19937 random (1234);
    // Lengths at and next to 16, 256 and 800, besides very short ones. The fixed seed repeats the
    // same order, and min cuts the last piece so that the run ends at 8192.
    const int awkward[] = { 1, 2, 15, 16, 17, 255, 256, 257, 799, 800 };
    int done = 0;
    for (int i = 0; done < 8192; ++i)
    {
        const int n = std::min (8192 - done, awkward[random() % 10]);
        pieces.synth->render (a2.data() + done, b2.data() + done, n);
        done += n;
    }

    ASSERT_GT (rms (a1), 1e-3);
    ASSERT_GT (rms (b1), 1e-3);
    for (size_t i = 0; i < 8192; ++i)
    {
        ASSERT_EQ (a1[i], a2[i]) << "bus A sample " << i;
        ASSERT_EQ (b1[i], b2[i]) << "bus B sample " << i;
    }

    // Longer than one engine run is split internally with the same result.
    whole.render (20000, a1, b1);
    pieces.render (20000, a2, b2, 1000);
    EXPECT_EQ (a1, a2);
    EXPECT_EQ (b1, b2);
}

TEST (SynthRender, NoAllocationWhileVoicesRun)
{
    Rig rig;
    std::vector<float> a (8192, 0.0f), b (8192, 0.0f);

    // The buffers are allocated before this and the flag is cleared before the checks below, so
    // their own allocations stay out of the count.
    countingAllocations = true;
    allocationsSeen = 0;
    for (int block = 0; block < 200; ++block)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int id = rig.synth->start ((block * 7 + k * 31) & 127, 36 + (block + k * 11) % 60, 0.6f, (block + k) % 4);
            if ((block + k) % 2 == 0)
                rig.synth->release (id - 5);
        }
        rig.synth->bus().setVibratoCents ((float) (block % 13));
        rig.synth->bus().setLaneTarget (block % 8, 0.5f + 0.01f * (float) block);
        // The length stays within the buffers: block 84 gives 8149, and block 85 wraps round to
        // 54.
        rig.synth->render (a.data(), b.data(), 1 + (block * 97) % 8192);
        // The last releaseAll comes at block 199, after the final render, so the voices it
        // releases have had no samples in which to end before they are counted below.
        if (block % 50 == 49)
            rig.synth->releaseAll();
    }
    countingAllocations = false;

    EXPECT_EQ (allocationsSeen, 0);
    EXPECT_EQ (rig.synth->activeVoiceCount(), 64) << "the pool was full and stealing";
}

TEST (SynthRender, NothingBeforePrepareAndNothingForEmptyRuns)
{
    auto synth = std::make_unique<Synth>();
    synth->start (0, 60, 1.0f, 1);
    std::vector<float> a (256, 0.0f), b (256, 0.0f);
    synth->render (a.data(), b.data(), 256);
    for (float x : a)
        EXPECT_EQ (x, 0.0f);

    synth->prepare (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (synth->sampleRate(), 48000.0);
    synth->start (0, 60, 1.0f, 1);
    const float laneBefore = synth->bus().lane (1);
    // With a target of 0, even one processed sample would move the lane away from laneBefore, so
    // an unchanged lane shows that lengths 0 and -5 did nothing.
    synth->bus().setLaneTarget (1, 0.0f);
    synth->render (a.data(), b.data(), 0);
    synth->render (a.data(), b.data(), -5);
    EXPECT_EQ (synth->bus().lane (1), laneBefore);
    EXPECT_EQ (synth->voice (0).age, 0.0);
}
