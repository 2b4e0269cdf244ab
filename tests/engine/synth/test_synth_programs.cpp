/*
 * Checks the constant table kPrograms without running a synthesizer: first that each row obeys the
 * rules for a well-formed program, then that operator counts, waves and glides appear just where
 * expected, and last that four chosen rows hold exact values. The tests walk programs 0 to
 * numPrograms - 1 and share no state, so their order is free. A deliberate change to the table may
 * need the expected sets and rows here changed with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/synth/SynthProgram.h"

using skerrows::kPrograms;
using skerrows::SynthProgram;

namespace
{
    using Op = SynthProgram::Operator;

    // Exact float equality suits table constants, which are written down and not computed. A field
    // added to Operator has to be added here as well, or a difference in it would pass unnoticed.
    bool sameOperator (const Op& a, const Op& b)
    {
        return a.source == b.source && a.wave == b.wave && a.ratio == b.ratio && a.offset == b.offset
            && a.level == b.level && a.attack == b.attack && a.hold == b.hold && a.decay == b.decay
            && a.sustain == b.sustain && a.release == b.release && a.glideRatio == b.glideRatio
            && a.glideTime == b.glideTime && a.keyTracking == b.keyTracking;
    }

    bool isZero (const Op& o)
    {
        return sameOperator (o, Op {});
    }

    // The set lists a program once even if two of its operators use the wave. The inner loop stops
    // at count, because unused operators are zero and would otherwise be found as users of wave 0.
    std::set<int> programsUsingWave (int wave)
    {
        std::set<int> found;
        for (int p = 0; p < skerrows::numPrograms; ++p)
            for (int k = 0; k < kPrograms[p].count; ++k)
                if (kPrograms[p].op[k].wave == wave)
                    found.insert (p);
        return found;
    }
}

TEST (SynthPrograms, EveryRowIsWellFormed)
{
    for (int p = 0; p < skerrows::numPrograms; ++p)
    {
        SCOPED_TRACE ("program " + std::to_string (p));
        const auto& row = kPrograms[p];
        // Assertions, not expectations: a count outside 1 to 4 would make the split into used and
        // unused operators below meaningless.
        ASSERT_GE (row.count, 1);
        ASSERT_LE (row.count, 4);
        EXPECT_EQ (row.op[0].source, 0) << "operator 0 must be a carrier: it sets the voice's lifetime";

        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE ("operator " + std::to_string (k));
            const auto& o = row.op[k];

            if (k >= row.count)
            {
                EXPECT_TRUE (isZero (o)) << "unused operators are zero";
                continue;
            }

            EXPECT_GE (o.source, 0);
            EXPECT_LT (o.source, 11) << "no program uses amplitude modulation";
            if (o.source > 0)
            {
                // A source s above 0 targets operator s - 1. Program 55 has source 3 on operator
                // 3, so its target 2 is below 3 and passes; source 4 there would point at itself
                // and fail.
                EXPECT_LT (o.source - 1, k) << "a modulator feeds a lower operator";
            }

            EXPECT_GE (o.wave, 0);
            EXPECT_LE (o.wave, 6);
            EXPECT_GT (o.ratio, 0.0f);
            EXPECT_TRUE (std::isfinite (o.offset));
            EXPECT_GE (o.level, 0.0f);
            EXPECT_GE (o.attack, 0.0f);
            EXPECT_GE (o.hold, 0.0f);
            EXPECT_GE (o.decay, 0.0f);
            EXPECT_GE (o.sustain, 0.0f);
            EXPECT_LE (o.sustain, 1.0f);
            EXPECT_GE (o.release, 0.0f);
            EXPECT_GT (o.glideRatio, 0.0f);
            // A ratio of 1 means no glide, so the time is left unchecked; program 0 has 1.0 there.
            if (o.glideRatio != 1.0f)
            {
                EXPECT_GT (o.glideTime, 0.0f);
            }
            EXPECT_GE (o.keyTracking, -2.0f);
            EXPECT_LE (o.keyTracking, 2.0f);

            if (o.source == 0)
            {
                EXPECT_LE (o.level, 1.0f) << "carrier levels are amplitudes";
            }
        }
    }
}

TEST (SynthPrograms, OperatorCountsAcrossTheTable)
{
    std::set<int> one, three, four;
    int two = 0, carrierPlusModulator = 0;

    for (int p = 0; p < skerrows::numPrograms; ++p)
    {
        const auto& row = kPrograms[p];
        switch (row.count)
        {
            case 1: one.insert (p); break;
            case 2: ++two; carrierPlusModulator += row.op[1].source == 1 ? 1 : 0; break;
            case 3: three.insert (p); break;
            case 4: four.insert (p); break;
            default: break;
        }
    }

    // The four groups hold 120 + 4 + 3 + 1 = 128 programs, so moving a row to another count fails
    // at least two of these checks.
    EXPECT_EQ (two, 120);
    EXPECT_EQ (three.size(), 4u);
    EXPECT_EQ (one, (std::set<int> { 119, 121, 122 }));   // reverse cymbal, breath noise, seashore
    EXPECT_EQ (four, (std::set<int> { 55 }));
    EXPECT_GE (carrierPlusModulator, 110) << "most programs are a carrier and its modulator";
}

TEST (SynthPrograms, RareWavesAndGlidesOnlyWhereNamed)
{
    EXPECT_EQ (programsUsingWave (4), (std::set<int> { 16, 17, 18, 19, 34 }));
    EXPECT_EQ (programsUsingWave (5), (std::set<int> { 47, 116, 120, 121, 122, 125, 126, 127 }));
    EXPECT_EQ (programsUsingWave (6), (std::set<int> { 119 }));

    std::set<int> glides;
    for (int p = 0; p < skerrows::numPrograms; ++p)
        for (int k = 0; k < kPrograms[p].count; ++k)
            if (kPrograms[p].op[k].glideRatio != 1.0f)
                glides.insert (p);

    EXPECT_EQ (glides, (std::set<int> { 97, 116, 117, 118, 120, 127 }));
}

TEST (SynthPrograms, TheRowsGivenExactly)
{
    struct Row { int program; SynthProgram expected; };
    const Op none {};

    // Program 55 shows how sources build pairs: operators 0 and 2 have source 0 and are carriers,
    // operator 1 has source 1 and feeds operator 0, and operator 3 has source 3 and feeds operator
    // 2.
    const Row rows[] = {
        { 0, { 2, { { 0, 0, 1.0f, 0.0f, 0.4f, 0.0f, 0.01f, 0.7f, 0.0f, 0.1f, 1.0f, 1.0f, 0.0f },
                    { 1, 1, 1.0f, 0.0f, 3.0f, 0.01f, 0.01f, 0.7f, 0.1f, 0.05f, 1.0f, 1.0f, -1.2f }, none, none } } },
        { 55, { 4, { { 0, 3, 0.5f, 0.0f, 0.15f, 0.01f, 0.03f, 0.2f, 0.0f, 0.2f, 1.0f, 1.0f, 0.0f },
                     { 1, 3, 1.0f, 0.5f, 4.0f, 0.01f, 0.02f, 0.2f, 0.0f, 11.0f, 1.0f, 1.0f, 0.0f },
                     { 0, 3, 4.0f, 1.0f, 0.15f, 0.02f, 0.03f, 0.15f, 0.0f, 0.15f, 1.0f, 1.0f, 0.0f },
                     { 3, 3, 1.0f, -0.5f, 4.0f, 0.01f, 0.02f, 0.15f, 0.0f, 11.0f, 1.0f, 1.0f, 0.0f } } } },
        { 118, { 2, { { 0, 3, 1.0f, 0.0f, 0.5f, 0.0f, 0.01f, 0.15f, 0.0f, 0.15f, 0.5f, 1.0f, 0.0f },
                      { 1, 3, 5.0f, 0.0f, 4.0f, 0.0f, 0.01f, 0.001f, 0.0f, 0.001f, 1.0f, 1.0f, 0.0f }, none, none } } },
        { 122, { 1, { { 0, 5, 0.25f, 0.0f, 0.4f, 1.0f, 0.01f, 1.0f, 0.0f, 0.05f, 1.0f, 1.0f, 0.0f }, none, none, none } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("program " + std::to_string (row.program));
        const auto& actual = kPrograms[row.program];
        EXPECT_EQ (actual.count, row.expected.count);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE (sameOperator (actual.op[k], row.expected.op[k])) << "operator " << k;
    }
}
