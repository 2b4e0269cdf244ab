// The vector lanes against the scalar path: the same notes through two synthesizers, one
// kept on the scalar path, must give the same output and voice state to the bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/synth/Synth.h"
#include "engine/synth/SynthLanes.h"
#include "test_synth_support.h"

using skerrows::Synth;
using skerrows::SynthProgram;
using skerrows::SynthVoice;
using namespace synthtest;

namespace
{
    template <typename T>
    std::uint64_t bitsOf (T v)
    {
        std::uint64_t b = 0;
        std::memcpy (&b, &v, sizeof (T));
        return b;
    }

    /** Two prepared synthesizers, the second on the scalar path; every call goes to both. */
    struct Pair
    {
        Pair()
        {
            lanes.synth->allowLanes (true);
            scalar.synth->allowLanes (false);
        }

        template <typename Fn>
        void both (Fn&& fn)
        {
            fn (*lanes.synth);
            fn (*scalar.synth);
        }

        /** Renders n samples in chunks of the given size and compares buses and voices. */
        void renderAndCompare (int n, int chunk)
        {
            std::vector<float> a1, b1, a2, b2;
            lanes.render (n, a1, b1, chunk);
            scalar.render (n, a2, b2, chunk);

            for (size_t i = 0; i < a1.size(); ++i)
            {
                if (bitsOf (a1[i]) != bitsOf (a2[i]) || bitsOf (b1[i]) != bitsOf (b2[i]))
                {
                    ADD_FAILURE() << "sample " << (rendered + (long) i) << ": bus A " << a1[i] << " vs " << a2[i]
                                  << ", bus B " << b1[i] << " vs " << b2[i];
                    return;
                }
            }

            rendered += n;
            compareVoices();
        }

        void compareVoices()
        {
            for (int v = 0; v < Synth::numVoices; ++v)
            {
                const SynthVoice& x = lanes.synth->voice (v);
                const SynthVoice& y = scalar.synth->voice (v);
                ASSERT_EQ (x.active, y.active) << "voice " << v;
                if (x.active == 0)
                    continue;
                ASSERT_EQ (bitsOf (x.age), bitsOf (y.age)) << "voice " << v;
                ASSERT_EQ (bitsOf (x.timeSinceRelease), bitsOf (y.timeSinceRelease)) << "voice " << v;

                for (int k = 0; k < x.operatorCount; ++k)
                {
                    const auto& p = x.op[k];
                    const auto& q = y.op[k];
                    ASSERT_EQ (bitsOf (p.phase), bitsOf (q.phase)) << "voice " << v << " operator " << k;
                    ASSERT_EQ (bitsOf (p.frequency), bitsOf (q.frequency)) << "voice " << v << " operator " << k;
                    ASSERT_EQ (bitsOf (p.envelope), bitsOf (q.envelope)) << "voice " << v << " operator " << k;
                    ASSERT_EQ (bitsOf (p.age), bitsOf (q.age)) << "voice " << v << " operator " << k;
                }
            }
        }

        Rig lanes, scalar;
        long rendered = 0;
    };

    SynthProgram::Operator op (int source, int wave, float ratio, float offset, float level, float attack, float decay,
                               float sustain, float release, float glideRatio = 1.0f, float glideTime = 0.0f)
    {
        return { source, wave, ratio, offset, level, attack, 0.01f, decay, sustain, release, glideRatio, glideTime, 0.3f };
    }

    /** Rows that reach the corners: every wave, amplitude modulation, a modulator pointing
        upward (feeding nothing), glides, attacks, fast decays into the denormal floor, phases
        that run backward and far past a turn, and values that are not finite. */
    std::vector<SynthProgram> cornerRows()
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<SynthProgram> rows;

        for (int wave = 0; wave <= 6; ++wave)
        {
            SynthProgram p {};
            p.count = 4;
            p.op[0] = op (0, wave, 1.0f, 0.0f, 0.3f, 0.02f, 0.3f, 0.5f, 0.05f, 1.5f, 0.05f);
            p.op[1] = op (1, (wave + 1) % 5, 2.0f, 3.0f, 1.5f, 0.0f, 0.0001f, 0.0f, 0.02f);
            p.op[2] = op (12, (wave + 2) % 7, 0.5f, 0.0f, 0.8f, 0.004f, 0.2f, 0.3f, 0.0f, 0.7f, 0.01f);
            p.op[3] = op (2, (wave + 3) % 5, 3.0f, 0.0f, 2.0f, 0.0f, 0.5f, 1.0f, 0.1f);
            rows.push_back (p);
        }

        SynthProgram backward {};   // negative frequencies, and a modulator far past a turn per sample
        backward.count = 3;
        backward.op[0] = op (0, 2, -1.0f, -50.0f, 0.3f, 0.0f, 0.5f, 0.8f, 0.05f);
        backward.op[1] = op (1, 3, 130.0f, 0.0f, 40.0f, 0.0f, 0.5f, 1.0f, 0.05f);
        backward.op[2] = op (1, 1, 1.0f, -80000.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.05f);
        rows.push_back (backward);

        SynthProgram upward {};     // operator 1 points at itself and feeds nothing
        upward.count = 2;
        upward.op[0] = op (3, 0, 1.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.8f, 0.05f);
        upward.op[1] = op (2, 0, 1.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.8f, 0.05f);
        rows.push_back (upward);

        SynthProgram wild {};       // not-finite ratios and levels
        wild.count = 3;
        wild.op[0] = op (0, 0, 1.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.8f, 0.05f);
        wild.op[1] = op (1, 4, nan, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.05f);
        wild.op[2] = op (2, 2, inf, 0.0f, nan, 0.0f, 0.5f, 1.0f, 0.05f);
        rows.push_back (wild);

        return rows;
    }
}

TEST (SynthLanes, TheLanesRunWhereTheCpuHasThem)
{
    Rig rig;
    EXPECT_EQ (rig.synth->rendersInLanes(), skerrows::synthlanes::available());
    rig.synth->allowLanes (false);
    EXPECT_FALSE (rig.synth->rendersInLanes());
}

TEST (SynthLanes, EveryProgramMatchesTheScalarPathBitForBit)
{
    if (! skerrows::synthlanes::available())
        GTEST_SKIP() << "this CPU has no AVX2";

    // Eleven voices of a program: a full group of eight and one of three, in all four
    // classes; half are released so their voices end in the middle of blocks.
    Pair pair;
    for (int program = 0; program < skerrows::numPrograms; ++program)
    {
        SCOPED_TRACE (program);
        pair.both ([&] (Synth& s)
        {
            s.stopAll();
            s.bus().setVibratoCents ((float) (program % 7) * 4.0f);
            for (int v = 0; v < 11; ++v)
                s.start (program, 30 + (v * 7) % 70, 0.3f + 0.06f * (float) v, v % 4);
        });
        pair.renderAndCompare (1500, 700);

        pair.both ([&] (Synth& s)
        {
            for (int v = 0; v < Synth::numVoices; v += 2)
                s.release (s.voice (v).id);
        });
        pair.renderAndCompare (4000, 333);
    }
}

TEST (SynthLanes, CornerRowsMatchTheScalarPathBitForBit)
{
    if (! skerrows::synthlanes::available())
        GTEST_SKIP() << "this CPU has no AVX2";

    const auto rows = cornerRows();

    for (size_t r = 0; r < rows.size(); ++r)
    {
        SCOPED_TRACE (r);
        Pair pair;
        pair.both ([&] (Synth& s)
        {
            s.bus().setVibratoCents (20.0f);
            for (int v = 0; v < 10; ++v)
                s.start (rows[r], 20 + v * 9, 0.9f, v % 4);
        });
        pair.renderAndCompare (3000, 256);
        pair.both ([] (Synth& s) { s.releaseAll(); });
        pair.renderAndCompare (3000, 100);
    }
}

TEST (SynthLanes, AMixedSceneWithStolenVoicesMatchesBitForBit)
{
    if (! skerrows::synthlanes::available())
        GTEST_SKIP() << "this CPU has no AVX2";

    // More notes than voices, programs of a few keys, releases and chunk sizes at random:
    // groups form, split and change between blocks.
    const auto rows = cornerRows();
    std::mt19937 random (20261227u);
    Pair pair;

    for (int step = 0; step < 120; ++step)
    {
        SCOPED_TRACE (step);
        const int starts = (int) (random() % 6);
        for (int k = 0; k < starts; ++k)
        {
            const unsigned pick = random();
            const int note = 24 + (int) (random() % 80);
            const int routing = (int) (random() % 4);
            const float gain = (float) (random() % 100) / 99.0f;
            pair.both ([&] (Synth& s)
            {
                if (pick % 5 == 0)
                    s.start (rows[pick / 5 % rows.size()], note, gain, routing);
                else
                    s.start ((int) (pick % 3 == 0 ? 55 : pick % 3 == 1 ? 89 : pick / 3 % 128), note, gain, routing);
            });
        }

        const int victim = (int) (random() % Synth::numVoices);
        const float cents = (float) (random() % 40);
        pair.both ([&] (Synth& s)
        {
            s.release (s.voice (victim).id);
            s.bus().setVibratoCents (cents);
        });
        pair.renderAndCompare (1 + (int) (random() % 900), 1 + (int) (random() % 512));
    }
}
