// The AVX2 lanes against the scalar voices: the same notes, runs and releases must give the
// same bits on both buses and leave every voice in the same state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "test_bank_support.h"

using namespace banktest;
using skerrows::Sampler;

namespace
{
    // The seed steps through a linear congruential generator whose unsigned arithmetic wraps mod
    // 2^32, so equal seeds give equal samples on each run. The value keeps the top 16 bits, which
    // vary better than the low ones. n must be at least 1, since the first sample is overwritten.
    std::vector<std::int16_t> noise (int n, std::uint32_t seed)
    {
        std::vector<std::int16_t> s ((size_t) n);
        for (auto& v : s)
        {
            seed = seed * 1664525u + 1013904223u;
            v = (std::int16_t) (seed >> 16);
        }
        // Pins the most negative 16-bit value, which has no positive counterpart, so the extreme
        // of the range is in the data whatever the seed.
        s[0] = -32768;
        return s;
    }

    // Program p plays zone p: loops and one-shots, filtered and not, over samples that
    // start at the bank's first sample and end at its last, at rates that skip and crawl.
    BankWriter mixedBank()
    {
        BankWriter w;
        // The order of these calls fixes the layout: head takes 0..2999, wave 3000..7999 and edge
        // 8000..9999. Another block added before head or after edge would move those zones off the
        // ends of the bank.
        const auto head = w.addSamples (noise (3000, 7u));                // the bank's first samples
        const auto wave = w.addSamples (sine (5000, 61.7));
        const auto edge = w.addSamples (noise (2000, 99u));               // the bank's last samples

        std::vector<SampleZone> zones;
        auto add = [&] (SampleZone z) { zones.push_back (z); };

        auto loopedFiltered = steadyZone (wave, wave + 5000, 44100.0);
        loopedFiltered.loopMode = 1;
        loopedFiltered.loopStart = wave + 200;
        loopedFiltered.loopEnd = wave + 260;                              // a wrap every few chunks
        loopedFiltered.filterCutoff = 8000.0f;
        loopedFiltered.filterQ = 9.0f;
        loopedFiltered.modLfoFreq = 7.0f;
        loopedFiltered.modLfoToFilter = 2400.0f;
        loopedFiltered.modEnvToFilter = -1200.0f;
        loopedFiltered.modDecay = 0.05f;
        loopedFiltered.vibLfoFreq = 5.0f;
        loopedFiltered.vibLfoToPitch = 50.0f;
        add (loopedFiltered);

        auto oneShotFromTheFirstSample = steadyZone (head, head + 3000, 96000.0);
        oneShotFromTheFirstSample.filterCutoff = 5000.0f;
        oneShotFromTheFirstSample.filterQ = 30.0f;                        // states fall to tiny values
        add (oneShotFromTheFirstSample);

        auto oneShotToTheLastSample = steadyZone (edge, edge + 2000, 30000.0);
        oneShotToTheLastSample.modLfoToVolume = 60.0f;
        oneShotToTheLastSample.modLfoFreq = 11.0f;
        add (oneShotToTheLastSample);

        auto loopToTheLastSample = steadyZone (edge, edge + 2000, 48000.0);
        loopToTheLastSample.loopMode = 1;
        loopToTheLastSample.loopStart = edge + 1500;
        loopToTheLastSample.loopEnd = edge + 2000;
        loopToTheLastSample.filterCutoff = 11000.0f;
        loopToTheLastSample.modLfoToPitch = 700.0f;
        loopToTheLastSample.modLfoFreq = 0.5f;
        add (loopToTheLastSample);

        // Reversed loop points with looping asked for: such a zone plays through once, so both
        // paths must fall back in the same way.
        auto badLoop = steadyZone (wave, wave + 5000, 22050.0);
        badLoop.loopMode = 1;
        badLoop.loopStart = wave + 4000;
        badLoop.loopEnd = wave + 3000;
        add (badLoop);

        auto fast = steadyZone (wave, wave + 5000, 48000.0);
        fast.loopMode = 1;
        fast.tune = 3600.0f;                                              // eight samples a step
        fast.volAttack = 0.002f;
        fast.filterCutoff = 12000.0f;
        fast.filterQ = 3.0f;
        add (fast);

        for (int p = 0; p < (int) zones.size(); ++p)
            w.setProgram (p, { zones[(size_t) p] });
        return w;
    }
}

// Each case plays one script on two rigs, first scalar and then lanes, and compares the buses and
// afterwards the voices. No tolerance is allowed: a lane that rounds differently in the last bit
// fails.
TEST (BankLanes, LanesGiveTheScalarVoicesBitsOnBothBusesWhateverTheRuns)
{
    if (! skerrows::SampleLanes::available())
        GTEST_SKIP() << "no AVX2 on this CPU";

    const auto writer = mixedBank();

    struct Case { const char* name; bool busB; int voices; int releaseEvery; };
    const Case cases[] = {
        { "one voice of each zone, bus B", true, 6, 0 },
        { "filters beyond a group of eight, released", true, 20, 3 },
        { "every voice, theft, no bus B", false, 120, 2 },
    };

    for (const auto& c : cases)
    {
        // Returns nothing and hands its buffers back by reference because ASSERT_EQ needs a void
        // function. A failed assert leaves only the lambda, not the test.
        auto render = [&] (bool lanes, std::vector<float>& a, std::vector<float>& b, Rig& rig)
        {
            rig.sampler->setLanes (lanes);
            ASSERT_EQ (rig.sampler->lanes(), lanes);
            a.clear();
            b.clear();
            // The seed restarts on each call, so both rigs get identical run lengths and notes.
            std::uint32_t seed = 12345u;
            int started = 0;
            for (int round = 0; round < 90; ++round)
            {
                seed = seed * 1664525u + 1013904223u;
                // Gives 1 to 97 samples, never an empty run. The first step gives 84 as the
                // remainder, so the first run is 85 samples: five chunks of 16 and 5 over.
                const int n = 1 + (int) ((seed >> 8) % 97u);              // off the chunk grid
                if (started < c.voices)
                {
                    const int id = started + 1;
                    // Program and routing step with periods 6 and 4, so twelve pairings come
                    // round. Keys span 40..89, velocity bytes 30..127 and levels 0.3 to 0.93; the
                    // first note is program 0, key 40, byte 30, routing 0.
                    rig.sampler->start (id, started % 6, 40 + (started * 5) % 50, 30 + (started * 13) % 98,
                                        0.3f + 0.07f * (float) (started % 10), started % 4);
                    ++started;
                    // Releases the note begun one round earlier, not the new one. With
                    // releaseEvery 3 the released ids are 2, 5, 8 and so on, so held and released
                    // voices run side by side.
                    if (c.releaseEvery > 0 && started % c.releaseEvery == 0)
                        rig.sampler->release (id - 1);
                }
                std::vector<float> pa ((size_t) n, 0.0f), pb ((size_t) n, 0.0f);
                // With a null bus B, pb stays zero and is still appended, so the two B buffers
                // remain equal in length and the comparison below needs no special case.
                rig.sampler->render (pa.data(), c.busB ? pb.data() : nullptr, n, rig.bus);
                a.insert (a.end(), pa.begin(), pa.end());
                b.insert (b.end(), pb.begin(), pb.end());
                // Comes after this round's render, which leaves 29 rounds to compare the release
                // tails.
                if (round == 60)
                    rig.sampler->releaseAll();
            }
        };

        // Two rigs, each with its own sampler, bus and copy of the bank bytes, so nothing from the
        // scalar pass carries into the lane pass.
        Rig scalarRig (writer), laneRig (writer);
        std::vector<float> scalarA, scalarB, laneA, laneB;
        render (false, scalarA, scalarB, scalarRig);
        render (true, laneA, laneB, laneRig);

        // Must come before memcmp, which reads as many bytes from both. It also stops the test if
        // one render bailed out early and left its buffers empty.
        ASSERT_EQ (scalarA.size(), laneA.size()) << c.name;
        // Compares bits, not values: 0.0f and -0.0f are equal to == but differ here.
        EXPECT_EQ (0, std::memcmp (scalarA.data(), laneA.data(), scalarA.size() * sizeof (float))) << c.name << ": bus A";
        EXPECT_EQ (0, std::memcmp (scalarB.data(), laneB.data(), scalarB.size() * sizeof (float))) << c.name << ": bus B";

        // Two silent renders would match as well, so at least one sample on bus A must be
        // non-zero.
        bool sounded = false;
        for (float v : scalarA)
            sounded = sounded || v != 0.0f;
        EXPECT_TRUE (sounded) << c.name;

        for (int i = 0; i < Sampler::numVoices; ++i)
        {
            const auto& s = scalarRig.sampler->voice (i);
            const auto& l = laneRig.sampler->voice (i);
            // An assert, since comparing the fields of a playing voice with those of an ended one
            // means nothing.
            ASSERT_EQ (s.active, l.active) << c.name << ": voice " << i;
            if (! s.active)
                continue;
            EXPECT_EQ (0, std::memcmp (&s.position, &l.position, sizeof s.position)) << c.name << ": voice " << i;
            EXPECT_EQ (0, std::memcmp (&s.gain, &l.gain, sizeof s.gain)) << c.name << ": voice " << i;
            EXPECT_EQ (0, std::memcmp (&s.z1, &l.z1, sizeof s.z1)) << c.name << ": voice " << i;
            EXPECT_EQ (0, std::memcmp (&s.z2, &l.z2, sizeof s.z2)) << c.name << ": voice " << i;
            EXPECT_EQ (s.samplesLeft, l.samplesLeft) << c.name << ": voice " << i;
        }
    }
}
