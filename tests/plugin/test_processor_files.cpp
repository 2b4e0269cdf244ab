/*
 * Puts small text files into the test world folder, builds a processor, and reads back what
 * construction left in its game state. The files are read while the processor is built, so a file
 * has to be in place before the object is declared. Tests clear the folder first, since it
 * outlives them and a leftover file would change the next result.
 */
#include "ProcessorFixture.h"

#include <string>

namespace
{
    // Searches kTones from the front. An unknown name fails the running test, yet 0 is returned so
    // that the caller still indexes tonePrograms within bounds.
    int toneIndex (const char* name)
    {
        for (int i = 0; i < skerrows::numTones; ++i)
            if (juce::String (skerrows::kTones[i].name) == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }
}

TEST (ProcessorFiles, SoundPaletteTable)
{
    struct Case
    {
        const char* name;
        const char* text;
        int recordedSet;             // expected
        const char* tone;            // tone to look at, or null
        int program;                 // its expected program
    };

    // Where a row expects no effect, the number is the tone's own default. In "flight, spring=b=9"
    // the split falls at the last =, so the key is "flight, spring=b", which matches no tone, and
    // "flight, spring" keeps 88.
    const Case cases[] = {
        { "sound set 0 picks the synthesized set", "sound set=0\n", 0, nullptr, 0 },
        { "sound set non-zero", "sound set=7\n", 1, nullptr, 0 },
        { "program above 127 is clamped", "rain=300\n", 1, "rain", 127 },
        { "negative program is clamped", "rain=-4\n", 1, "rain", 0 },
        { "later line wins", "lyd=10\nlyd=20\n", 1, "lyd", 20 },
        { "key is before the last =", "a=b=5\nflight, spring=b=9\n", 1, "flight, spring", 88 },
        { "non-numeric value reads 0", "steps=abc\n", 1, "steps", 0 },
        { "huge value does not overflow", "steps=99999999999999999999999\n", 1, "steps", 127 },
        { "huge negative value", "steps=-99999999999999999999999\n", 1, "steps", 0 },
        { "keys are case-sensitive", "Rain=50\nSOUND SET=0\n", 1, "rain", 12 },
        { "CRLF lines and leading blanks in the value", "sea= 42\r\nsound set=0\r\n", 0, "sea", 42 },
        { "unknown keys ignored", "nonsense=3\n=4\n\n", 1, "sea", 122 },
    };

    for (const auto& c : cases)
    {
        removeWorldFiles();
        testWorldFolder().getChildFile ("sound palette.txt").replaceWithText (c.text);
        SkerrowsProcessor p;
        EXPECT_EQ ((int) p.game->recordedSet.load(), c.recordedSet) << c.name;
        if (c.tone != nullptr)
        {
            EXPECT_EQ (p.game->tonePrograms[toneIndex (c.tone)].load(), c.program) << c.name;
        }
    }
}

TEST (ProcessorFiles, HintsTable)
{
    struct Case { const char* text; int expected; };
    // The expected numbers agree with keeping the low four bits: 31 is 11111 in binary and gives
    // 15, and -1 has all its bits set and gives 15 too, where a clamp to 0..15 would give 0.
    const Case cases[] = { { "31", 15 }, { "5", 5 }, { "  7\n", 7 }, { "abc", 0 }, { "-1", 15 },
                           { "99999999999999999999", 15 }, { "", 0 } };

    for (const auto& c : cases)
    {
        removeWorldFiles();
        testWorldFolder().getChildFile ("hints.txt").replaceWithText (c.text);
        SkerrowsProcessor p;
        EXPECT_EQ (p.game->hintsSeen.load(), c.expected) << "'" << c.text << "'";
    }
}

// Byte for byte, with the marks JUCE reads: a file that is only a UTF-8 mark is empty text
// (JUCE alone would read a byte past it); UTF-8 that is not well formed is no text (JUCE's
// strings overrun their storage on overlong forms).
TEST (ProcessorFiles, HintsFilesWithByteOrderMarks)
{
    struct Case { const char* name; std::string bytes; int expected; };
    // The UTF-16 rows pass a length of 4 because a zero byte would end a plain C string. The
    // literals are split because a hex escape swallows any hex digits that follow it, such as the
    // 5.
    const Case cases[] = {
        { "a UTF-8 mark alone", "\xef\xbb\xbf", 0 },
        { "a UTF-8 mark and 5", "\xef\xbb\xbf" "5", 5 },
        { "UTF-16 little-endian 9", std::string ("\xff\xfe" "9\0", 4), 9 },
        { "UTF-16 big-endian 3", std::string ("\xfe\xff\0" "3", 4), 3 },
        { "overlong line feeds around 7", "\xc0\x8a\xc0\x8a" "7" "\xc0\x8a", 0 },
        { "a UTF-8 mark and an overlong 7", "\xef\xbb\xbf" "\xe0\x80\xb7", 0 },
        { "a surrogate before 4", "\xed\xa0\x80" "4", 0 },
    };

    for (const auto& c : cases)
    {
        removeWorldFiles();
        ASSERT_TRUE (testWorldFolder().getChildFile ("hints.txt").replaceWithData (c.bytes.data(), c.bytes.size()));
        SkerrowsProcessor p;
        EXPECT_EQ (p.game->hintsSeen.load(), c.expected) << c.name;
        // Decodes the same bytes without the file. One expected number serves both checks because
        // the values here are all below 16.
        EXPECT_EQ (SkerrowsProcessor::textFromFileBytes (c.bytes.data(), c.bytes.size()).getIntValue(), c.expected) << c.name;
    }
}

TEST (ProcessorFiles, MissingOversizedOrFolderFilesLeaveDefaults)
{
    removeWorldFiles();
    {
        SkerrowsProcessor p;
        EXPECT_EQ (p.game->hintsSeen.load(), 0);
        EXPECT_EQ ((int) p.game->recordedSet.load(), 1);
        EXPECT_EQ (p.game->tonePrograms[toneIndex ("rain")].load(), 12);
    }

    // Too large to be a palette: ignored whole.
    juce::String big ("sound set=0\nrain=1\n");
    // The two valid lines come first, so reading just the start of the file would show up as set 0
    // and rain 1.
    while (big.length() <= SkerrowsProcessor::maxTextFileSize)
        big << "# filler line that matches no key\n";
    testWorldFolder().getChildFile ("sound palette.txt").replaceWithText (big);
    // A folder of that name exists but has no text to read.
    testWorldFolder().getChildFile ("hints.txt").createDirectory();
    {
        SkerrowsProcessor p;
        EXPECT_EQ ((int) p.game->recordedSet.load(), 1);
        EXPECT_EQ (p.game->tonePrograms[toneIndex ("rain")].load(), 12);
        EXPECT_EQ (p.game->hintsSeen.load(), 0);
    }
}

TEST (ProcessorFiles, ConstructorStoresItsInputDefaults)
{
    removeWorldFiles();
    SkerrowsProcessor p;
    auto& g = *p.game;
    EXPECT_EQ (g.birdRequest.load(), 1);
    EXPECT_EQ (g.tonicRequest.load(), 2);
    EXPECT_EQ (g.densityChoice.load(), 3);
    EXPECT_FLOAT_EQ (g.spaceAmount.load(), 0.35f);
    EXPECT_FLOAT_EQ (g.pickAspect.load(), 536.0f / 480.0f);
    EXPECT_EQ (g.selectedThing.load(), -1);
    EXPECT_EQ (g.flyToThing.load(), -1);
    EXPECT_EQ (g.auditionProgram.load(), -1);
    EXPECT_EQ ((int) g.recordedSet.load(), 1);
    EXPECT_EQ (g.seedRequest.load() & 1, 1) << "the world seed is odd";
    for (int i = 0; i < skerrows::numTones; ++i)
        EXPECT_EQ (g.tonePrograms[i].load(), skerrows::kTones[i].program) << skerrows::kTones[i].name;
}
