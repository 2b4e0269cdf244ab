// The 96 sampled voices together: zone choice, the four-zone cap, theft, release by note id,
// routing to the two buses and the chunk clock across runs.

#include <gtest/gtest.h>

#include <algorithm>

#include "test_bank_support.h"

using namespace banktest;
using skerrows::Sampler;

namespace
{
    // Program 0: one looping zone over a short sine per key range given.
    BankWriter looped (const std::vector<std::pair<int, int>>& keyRanges, int velLo = 1, int velHi = 127)
    {
        BankWriter w;
        w.addSamples (sine (1000, 50.0));
        std::vector<SampleZone> zones;
        for (auto [lo, hi] : keyRanges)
        {
            // steadyZone already sets the loop to the whole zone, so only the mode is needed. 1000
            // samples hold twenty periods of 50, so the loop closes without a step, and key 60
            // sounds at 48000 / 50 = 960 Hz.
            auto z = steadyZone (0, 1000);
            z.loopMode = 1;
            z.keyLo = (std::uint8_t) lo;
            z.keyHi = (std::uint8_t) hi;
            z.velLo = (std::uint8_t) velLo;
            z.velHi = (std::uint8_t) velHi;
            zones.push_back (z);
        }
        w.setProgram (0, zones);
        return w;
    }

    // Counts active slots only, so a slot that has ended is left out whatever note id it holds.
    int voicesOf (const Sampler& s, std::int32_t id)
    {
        int n = 0;
        for (int i = 0; i < Sampler::numVoices; ++i)
            n += (s.voice (i).active && s.voice (i).noteId == id) ? 1 : 0;
        return n;
    }
}

TEST (BankSampler, ZonesMatchByKeyAndVelocityInBankOrderAtMostFour)
{
    Rig rig (looped ({ { 0, 127 }, { 60, 60 }, { 61, 127 }, { 0, 59 }, { 50, 70 }, { 55, 65 }, { 0, 127 } }));
    ASSERT_TRUE (rig.loaded);

    EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), 4);   // zones 0, 1, 4, 5 match; 6 is over the cap
    EXPECT_EQ (rig.sampler->start (2, 0, 40, 100, 1.0f, 1), 3);   // zones 0, 3, 6
    EXPECT_EQ (rig.sampler->start (3, 0, 127, 100, 1.0f, 1), 3);  // 0, 2, 6
    // Ten voices sound by now, far below 96, so the later notes took free slots and note 1 keeps
    // its four.
    EXPECT_EQ (voicesOf (*rig.sampler, 1), 4);

    // Keys outside 0..127 are clamped first.
    EXPECT_EQ (rig.sampler->start (4, 0, 300, 100, 1.0f, 1), 3);
}

TEST (BankSampler, VelocityRangeUsesTheVelocityByte)
{
    // Both limits are inclusive: 40 and 80 sound, while 39 and 81, one step outside, do not.
    Rig rig (looped ({ { 0, 127 } }, 40, 80));
    EXPECT_EQ (rig.sampler->start (1, 0, 60, 39, 1.0f, 1), 0);
    EXPECT_EQ (rig.sampler->start (2, 0, 60, 40, 1.0f, 1), 1);
    EXPECT_EQ (rig.sampler->start (3, 0, 60, 80, 1.0f, 1), 1);
    EXPECT_EQ (rig.sampler->start (4, 0, 60, 81, 1.0f, 1), 0);
}

TEST (BankSampler, AVelocityByteBelowOneStartsNothingEvenForAZoneFromZero)
{
    Rig rig (looped ({ { 0, 127 } }, 0, 127));
    // The zone's range of 0..127 does include byte 0, so the refusal must come from a check apart
    // from zone matching.
    EXPECT_EQ (rig.sampler->start (1, 0, 60, 0, 0.003f, 1), 0);
    EXPECT_EQ (rig.sampler->start (2, 0, 60, 1, 0.004f, 1), 1);
}

TEST (BankSampler, ProgramsAreClampedBeforeTheTableLookup)
{
    BankWriter w = looped ({ { 0, 127 } });
    // Two copies of the zone make program 127 answer 2 where program 0 answers 1, so the return
    // value tells which program was reached. The braces copy the zones into a new vector first, so
    // the growth of w.zones inside setProgram can't disturb them.
    w.setProgram (127, { w.zones[0], w.zones[0] });
    Rig rig (w);
    EXPECT_EQ (rig.sampler->start (1, -5, 60, 100, 1.0f, 1), 1);    // program 0
    EXPECT_EQ (rig.sampler->start (2, 200, 60, 100, 1.0f, 1), 2);   // program 127
    EXPECT_EQ (rig.sampler->start (3, 1, 60, 100, 1.0f, 1), 0);     // no zones
}

TEST (BankSampler, TheftTakesFreeThenOldestReleasedThenOldestOfAnotherNote)
{
    Rig rig (looped ({ { 0, 127 } }));
    auto& s = *rig.sampler;

    // Fill all 96 voices, one per note, each a chunk older than the next.
    for (int id = 1; id <= Sampler::numVoices; ++id)
    {
        ASSERT_EQ (s.start (id, 0, 60, 100, 1.0f, 1), 1);
        // One 16-sample chunk between starts gives each note its own age; without it the oldest
        // voice would be ambiguous.
        rig.renderA (16);
    }
    ASSERT_EQ (s.activeVoiceCount(), Sampler::numVoices);

    // Released voices go first, oldest of them first.
    s.release (50);
    // The releases are out of age order on purpose. The victims then go 10, 50, 70, which shows
    // that age counts from the start of the note and not from its release. Nothing is rendered
    // from here on, because a released voice could finish and free its slot, and the next start
    // would have no need to steal.
    s.release (10);
    s.release (70);
    ASSERT_EQ (s.start (200, 0, 60, 100, 1.0f, 1), 1);
    EXPECT_EQ (voicesOf (s, 10), 0) << "oldest released voice stolen";
    EXPECT_EQ (voicesOf (s, 50), 1);
    ASSERT_EQ (s.start (201, 0, 60, 100, 1.0f, 1), 1);
    EXPECT_EQ (voicesOf (s, 50), 0);
    ASSERT_EQ (s.start (202, 0, 60, 100, 1.0f, 1), 1);
    EXPECT_EQ (voicesOf (s, 70), 0);

    // None released: the oldest voice of all.
    ASSERT_EQ (s.start (203, 0, 60, 100, 1.0f, 1), 1);
    EXPECT_EQ (voicesOf (s, 1), 0);
    EXPECT_EQ (voicesOf (s, 2), 1);
}

TEST (BankSampler, ANoteOverFourZonesNeverStealsItsOwnVoices)
{
    Rig rig (looped ({ { 0, 127 }, { 0, 127 }, { 0, 127 }, { 0, 127 } }));
    auto& s = *rig.sampler;

    // 24 notes of four voices fill the 96 exactly, so note 500 must steal for each of its zones.
    for (int id = 1; id <= Sampler::numVoices / 4; ++id)
    {
        ASSERT_EQ (s.start (id, 0, 60, 100, 1.0f, 1), 4);
        rig.renderA (16);
    }
    ASSERT_EQ (s.activeVoiceCount(), Sampler::numVoices);

    ASSERT_EQ (s.start (500, 0, 60, 100, 1.0f, 1), 4);
    EXPECT_EQ (voicesOf (s, 500), 4);
    EXPECT_EQ (voicesOf (s, 1), 0) << "the oldest note gave up its four voices";
    // Note 500 takes no more than the four voices it needs, so the second oldest note stays whole.
    EXPECT_EQ (voicesOf (s, 2), 4);
}

TEST (BankSampler, ReleaseActsOnOneNoteIdAndReleaseAllOnEveryVoice)
{
    Rig rig (looped ({ { 0, 127 }, { 0, 127 } }));
    auto& s = *rig.sampler;
    s.start (7, 0, 60, 100, 1.0f, 1);
    s.start (8, 0, 60, 100, 1.0f, 1);
    s.release (7);
    // No note has id 99, so this must change nothing.
    s.release (99);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s.voice (i).released != 0, s.voice (i).noteId == 7);
    s.releaseAll();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (s.voice (i).released);
    // No render follows, so stopAll must free the voices at once, without a release tail.
    s.stopAll();
    EXPECT_EQ (s.activeVoiceCount(), 0);
}

TEST (BankSampler, NoteIdsWrapBeforeTheSampledBit)
{
    EXPECT_EQ (Sampler::nextNoteId (0), 1);
    EXPECT_EQ (Sampler::nextNoteId (41), 42);
    EXPECT_EQ (Sampler::nextNoteId (Sampler::maxNoteId - 1), Sampler::maxNoteId);
    // The wrap goes to 1, not 0, so the successor of the largest id is again a valid positive one.
    EXPECT_EQ (Sampler::nextNoteId (Sampler::maxNoteId), 1);
    // A positive 32-bit id with bit 30 clear lies below 2^30, so the smaller ids from 1 upwards
    // leave that bit clear too.
    EXPECT_EQ (Sampler::maxNoteId & (1 << 30), 0);
}

TEST (BankSampler, FilteredClassGoesToBusBOthersToBusA)
{
    for (int routing : { 0, 1, 2, 3 })
    {
        Rig rig (looped ({ { 0, 127 } }));
        rig.sampler->start (1, 0, 60, 100, 1.0f, routing);
        std::vector<float> a, b;
        // 480 samples are ten periods of the sine and well past the opening gain ramp, so a bus
        // that gets the voice can't be all zero.
        rig.render (480, a, b);
        const bool inA = std::any_of (a.begin(), a.end(), [] (float v) { return v != 0.0f; });
        const bool inB = std::any_of (b.begin(), b.end(), [] (float v) { return v != 0.0f; });
        EXPECT_EQ (inB, routing == 2) << routing;
        // Checking both buses also catches a voice that is sent to the two at once.
        EXPECT_EQ (inA, routing != 2) << routing;
    }

    // Without bus B the filtered class plays on bus A.
    Rig rig (looped ({ { 0, 127 } }));
    rig.sampler->start (1, 0, 60, 100, 1.0f, 2);
    std::vector<float> a (480, 0.0f);
    rig.sampler->render (a.data(), nullptr, 480, rig.bus);
    EXPECT_TRUE (std::any_of (a.begin(), a.end(), [] (float v) { return v != 0.0f; }));
}

TEST (BankSampler, LaneGainPumpAndVibratoComeFromTheBus)
{
    auto peakAfter = [] (int routing, float lane, float pump)
    {
        Rig rig (looped ({ { 0, 127 } }));
        rig.unitGains();
        // Must follow unitGains, which sets every lane to 1 and would undo this one.
        rig.bus.setLaneNow (routing, lane);
        // The pump is given as a target, so it gets 2000 steps to settle before the note starts.
        // At 16 samples a step that is 32000 samples, or two thirds of a second.
        for (int i = 0; i < 2000; ++i)
        {
            rig.bus.setPumpTarget (pump);
            rig.bus.advance();
        }
        rig.sampler->start (1, 0, 60, 127, 1.0f, routing);
        const auto a = rig.renderA (4800);
        std::vector<float> b;
        // Takes the peak from the second half only, 48 whole periods, which keeps the start of the
        // note out of the measurement.
        return (double) *std::max_element (a.begin() + 2400, a.end());
    };

    const double unit = peakAfter (1, 1.0f, 1.0f);
    EXPECT_NEAR (peakAfter (1, 0.5f, 1.0f), 0.5 * unit, 1e-4);
    EXPECT_NEAR (peakAfter (1, 1.0f, 0.25f), unit, 1e-4) << "only the pad takes the pump";
    EXPECT_NEAR (peakAfter (0, 1.0f, 0.25f), 0.25 * unit, 1e-4);

    // Vibrato: a pad note follows the bus's cents, a plain note does not.
    for (int routing : { 0, 1 })
    {
        Rig rig (looped ({ { 0, 127 } }));
        for (int i = 0; i < 2000; ++i)
        {
            rig.bus.setVibratoCents (1200.0f);
            rig.bus.advance();
        }
        rig.sampler->start (1, 0, 60, 127, 1.0f, routing);
        const auto a = rig.renderA (24000);
        // 1200 cents is an octave: the pad's 960 Hz becomes 1920, while routing 1 stays at 960.
        const double expected = routing == 0 ? 1920.0 : 960.0;
        EXPECT_NEAR (zeroCrossingFrequency (a, 1000, 48000.0), expected, 0.5) << routing;
    }
}

TEST (BankSampler, OutputDoesNotDependOnHowTheRunIsSplit)
{
    // Plays the same two notes with the given run length. The zone has an attack, both LFOs and
    // the filter in use, so state that is advanced per call instead of per chunk would show in the
    // output.
    auto renderWith = [] (int run)
    {
        BankWriter w;
        w.addSamples (sine (3000, 37.3));
        auto z = steadyZone (0, 3000, 44100.0);
        z.loopMode = 1;
        z.loopStart = 100;
        z.loopEnd = 2900;
        z.volAttack = 0.01f;
        z.vibLfoFreq = 5.0f;
        z.vibLfoToPitch = 30.0f;
        z.modLfoFreq = 3.0f;
        z.modLfoToFilter = 800.0f;
        z.modLfoToVolume = 30.0f;
        z.filterCutoff = 9000.0f;
        z.filterQ = 6.0f;
        w.setProgram (0, { z });
        Rig rig (w);
        rig.sampler->start (1, 0, 64, 100, 0.8f, 0);
        std::vector<float> out;
        int done = 0;
        while (done < 12000)
        {
            // A second voice starts at sample 4001, off the bus's chunk grid.
            int n = std::min (run, 12000 - done);
            // Cuts the run so that one ends exactly at 4001, which is 250 chunks of 16 and 1 over.
            // A run of 4096 thus renders 4001, 4096 and 3903 samples.
            if (done < 4001)
                n = std::min (n, 4001 - done);
            auto part = rig.renderA (n);
            out.insert (out.end(), part.begin(), part.end());
            done += n;
            // Each pass adds at least one sample, so done equals 4001 just once and the second
            // note starts once, at the same sample for every run length.
            if (done == 4001)
                rig.sampler->start (2, 0, 67, 90, 0.7f, 1);
        }
        return out;
    };

    // The reference takes two renders, 4001 and 7999 samples. Both are below renderA's limit of
    // 8192, so neither is split further.
    const auto reference = renderWith (12000);
    for (int run : { 1, 5, 16, 17, 333, 4096 })
    {
        const auto out = renderWith (run);
        ASSERT_EQ (out.size(), reference.size());
        // Exact equality, because a run boundary may not alter even the rounding.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], reference[i]) << "run " << run << " sample " << i;
    }
}

TEST (BankSampler, NothingRendersWithoutABank)
{
    Rig rig (BankWriter {});
    std::vector<unsigned char> junk (2000, 7);
    EXPECT_FALSE (rig.sampler->attach (junk.data(), junk.size()));
    EXPECT_EQ (rig.sampler->start (1, 0, 60, 100, 1.0f, 1), 0);
    // The buffer starts at 0.25 rather than 0, so both clearing it and adding to it would be
    // noticed.
    std::vector<float> a (64, 0.25f);
    rig.sampler->render (a.data(), nullptr, 64, rig.bus);
    for (float v : a)
        EXPECT_EQ (v, 0.25f);
}
