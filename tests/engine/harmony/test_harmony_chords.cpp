/*
 * Checks the chord that Game::chordFor builds from a mode, a tonic and a degree, the nearest-note
 * rule, and the constant harmony tables. A golden file covers the full range of modes, tonics and
 * degrees; the later tests pin the rules that a list of values doesn't explain, such as
 * transposition, the handling of out-of-range arguments and the set of chord qualities. The
 * functions are called on the class itself, so these tests need no prepared engine and share no
 * state.
 */
#include "test_harmony_support.h"

#include <cstring>
#include <set>
#include <string>

#include "engine/harmony/HarmonyTables.h"
#include "engine/Notes.h"

using skerrows::Game;

TEST (HarmonyChords, MatchTheGoldenTableForEveryModeTonicAndDegree)
{
    const auto rows = harmonytest::readFixture ("chords.tsv");
    ASSERT_EQ (rows.size(), 7u * 12u * 7u);

    for (const auto& r : rows)
    {
        // The ten fields are mode, tonic, degree, name, root, third, fifth, seventh, extension and
        // a 1 or 0 for major; the size is asserted first because the indexing below is unchecked.
        ASSERT_EQ (r.size(), 10u);
        const int mode = std::stoi (r[0]), tonic = std::stoi (r[1]), degree = std::stoi (r[2]);
        SCOPED_TRACE ("mode " + r[0] + " tonic " + r[1] + " degree " + r[2]);

        const auto c = Game::chordFor (mode, tonic, degree);
        EXPECT_EQ (std::string (c.name), r[3]);
        EXPECT_EQ (c.root, std::stoi (r[4]));
        EXPECT_EQ (c.third, std::stoi (r[5]));
        EXPECT_EQ (c.fifth, std::stoi (r[6]));
        EXPECT_EQ (c.seventh, std::stoi (r[7]));
        EXPECT_EQ (c.extension, std::stoi (r[8]));
        EXPECT_EQ (c.major ? 1 : 0, std::stoi (r[9]));
    }
}

TEST (HarmonyChords, WorkedExamples)
{
    struct Case { int mode, tonic, degree; const char* name; int third, extension; };
    // The literals are split before the 5 because a hex escape takes in every hex digit that
    // follows it. Pitch classes count from c = 0: in the second row the root a is 9 and its fourth
    // is (9 + 5) % 12 = 2, the value expected in the third slot.
    const Case cases[] = {
        { 1, 2, 0, "d major 9", 6, 4 },
        { 1, 2, 4, "a 9 sus4", 2, 11 },                       // third slot holds the fourth
        { 1, 2, 6, "c\xE2\x99\xAF minor 7 \xE2\x99\xAD" "5", 4, 1 }, // extension is the root
        { 5, 2, 0, "d minor 11", 5, 7 },
        { 0, 2, 3, "a\xE2\x99\xAD minor 7 \xE2\x99\xAD" "5", 11, 8 },
    };

    for (const auto& k : cases)
    {
        const auto c = Game::chordFor (k.mode, k.tonic, k.degree);
        EXPECT_STREQ (c.name, k.name);
        EXPECT_EQ (c.third, k.third) << k.name;
        EXPECT_EQ (c.extension, k.extension) << k.name;
    }
}

TEST (HarmonyChords, TonicShiftTransposesEveryChord)
{
    for (int mode = 0; mode < 7; ++mode)
        for (int degree = 0; degree < 7; ++degree)
        {
            const auto base = Game::chordFor (mode, 0, degree);
            const char* quality = std::strchr (base.name, ' ');
            ASSERT_NE (quality, nullptr);

            for (int shift = -25; shift <= 25; ++shift)
            {
                const auto c = Game::chordFor (mode, shift, degree);
                // C++'s % keeps the sign of the left operand, so 12 is added before the second
                // reduction: a shift of -25 gives -1, then 11.
                const int t = ((shift % 12) + 12) % 12;
                EXPECT_EQ (c.root, (base.root + t) % 12);
                EXPECT_EQ (c.third, (base.third + t) % 12);
                EXPECT_EQ (c.fifth, (base.fifth + t) % 12);
                EXPECT_EQ (c.seventh, (base.seventh + t) % 12);
                EXPECT_EQ (c.extension, (base.extension + t) % 12);
                EXPECT_EQ (c.major, base.major);
                EXPECT_EQ (std::string (c.name), std::string (skerrows::kPitchNames[c.root]) + quality);
            }
        }
}

TEST (HarmonyChords, OutOfRangeArgumentsAreReduced)
{
    // Degree and tonic wrap while mode clamps: degree -1 becomes 6 and tonic -10 becomes 2, but
    // mode 99 is held at 6, where 99 % 7 would give 1.
    EXPECT_STREQ (Game::chordFor (1, 2, 7).name, Game::chordFor (1, 2, 0).name);
    EXPECT_STREQ (Game::chordFor (1, 2, -1).name, Game::chordFor (1, 2, 6).name);
    EXPECT_STREQ (Game::chordFor (-5, 2, 0).name, Game::chordFor (0, 2, 0).name);
    EXPECT_STREQ (Game::chordFor (99, 2, 0).name, Game::chordFor (6, 2, 0).name);
    EXPECT_STREQ (Game::chordFor (1, -10, 0).name, Game::chordFor (1, 2, 0).name);
}

TEST (HarmonyChords, OnlyFiveQualitiesOccurWithTheBirdScales)
{
    std::set<std::string> qualities;
    for (int mode = 0; mode < 7; ++mode)
        for (int degree = 0; degree < 7; ++degree)
            qualities.insert (std::strchr (Game::chordFor (mode, 0, degree).name, ' ') + 1);

    const std::set<std::string> expected = { "major 9", "9 sus4", "minor 9", "minor 11",
                                             "minor 7 \xE2\x99\xAD" "5" };
    EXPECT_EQ (qualities, expected);
}

TEST (HarmonyChords, NearestNoteRule)
{
    struct Case { int pc, target, expected; };
    // The result is the note of class pc closest to the target; for 6 near 60, both 54 and 66 are
    // six away and the lower wins. It is not limited to MIDI's 0 to 127: 8 near 0 is -4, and 0
    // near 127 is 132, five away against seven for 120.
    const Case cases[] = {
        { 0, 60, 60 }, { 1, 60, 61 }, { 11, 60, 59 }, { 6, 60, 54 }, // tritone resolves down
        { 7, 60, 55 }, { 5, 60, 65 }, { 2, 36, 38 }, { 9, 43, 45 }, { 4, 0, 4 }, { 8, 0, -4 },
        { 7, 127, 127 }, { 11, 127, 131 }, { 0, 127, 132 },
    };

    for (const auto& k : cases)
        EXPECT_EQ (Game::nearestNote (k.pc, k.target), k.expected) << k.pc << " near " << k.target;
}

TEST (HarmonyTables, BirdRowsAgreeWithTheirTones)
{
    const char* birds[] = { "tern", "gull", "pelican", "puffin", "albatross", "heron", "storm petrel" };

    for (int i = 0; i < skerrows::numModes; ++i)
    {
        // Mode i pairs with tone 6 + i, so inserting a tone ahead of those rows breaks the
        // pairing. The names above are listed by hand for seven rows and must grow along with
        // numModes.
        const auto& row = skerrows::kBirds[i];
        EXPECT_STREQ (row.bird, birds[i]);
        EXPECT_STREQ (row.mode, skerrows::kTones[6 + i].name);
        EXPECT_EQ (row.program, skerrows::kTones[6 + i].program);
        EXPECT_EQ (row.scale[0], 0);
        for (int k = 1; k < 7; ++k)
            EXPECT_LT (row.scale[k - 1], row.scale[k]);
        EXPECT_EQ (row.colour >> 24, 0xFFu);
    }

    EXPECT_FLOAT_EQ (skerrows::kBirds[3].size, 16.5f);
    EXPECT_EQ (skerrows::kBirds[6].colour, 0xFF8E7BA1u);
    EXPECT_FLOAT_EQ (skerrows::kBirds[4].wingFactor, 1.6f);
    EXPECT_FLOAT_EQ (skerrows::kBirds[0].bodyFactor, 0.85f);
}

TEST (HarmonyTables, PitchNamesAndDensities)
{
    EXPECT_STREQ (skerrows::kPitchNames[1], "c\xE2\x99\xAF");
    EXPECT_STREQ (skerrows::kPitchNames[3], "e\xE2\x99\xAD");
    EXPECT_STREQ (skerrows::kPitchNames[11], "b");

    for (int i = 0; i < skerrows::numDensities; ++i)
        EXPECT_EQ (skerrows::kDensity[i], (float) (i + 1));
}
