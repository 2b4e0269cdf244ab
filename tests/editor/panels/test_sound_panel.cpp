/*
 * Tests the sound panel together with the tables, palette file and audio path behind it. The panel
 * writes its choices into the game's tonePrograms, recordedSet and auditionProgram; saving turns
 * them into text that the processor reads back, and an audition becomes notes once blocks are
 * processed. Most tests therefore act on the panel and then read the game. Those that listen for
 * notes call prepareToPlay before running blocks.
 */
#include "../test_editor_support.h"
#include "../../plugin/ProcessorFixture.h"

#include "editor/panels/SoundPanel.h"

#include <set>
#include <string>
#include <vector>

using editortest::EditorFixture;

namespace
{
    // An unknown name records a failure but still returns 0, so that a caller can go on using the
    // result as an index.
    int toneNamed (const char* name)
    {
        for (int i = 0; i < skerrows::numTones; ++i)
            if (std::string (skerrows::kTones[i].name) == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }

    // Collects the tones in ascending table order, the order in which the rows are expected to
    // show them.
    std::vector<int> tonesOfGroup (int g)
    {
        std::vector<int> tones;
        for (int i = 0; i < skerrows::numTones; ++i)
            if (skerrows::kTones[i].group == g)
                tones.push_back (i);
        return tones;
    }
}

class SoundPanelTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // One test checks that no palette file exists before a save, so a file from an earlier
        // test must not remain.
        removeWorldFiles();
    }

    SkerrowsEditor::SoundPanel& panel() { return *editor->soundPanel; }

    // Puts the table's programs and the recorded set back, so that whatever differs afterwards
    // comes from the text applied next.
    void restoreDefaults()
    {
        for (int i = 0; i < skerrows::numTones; ++i)
            game().tonePrograms[i].store (skerrows::kTones[i].program);
        game().recordedSet.store (1);
    }

    juce::File paletteFile() const { return processor.worldFolder().getChildFile ("sound palette.txt"); }
};

TEST (SoundTables, NamesFamiliesAndGroups)
{
    struct Case { int program; const char* name; const char* family; };
    const Case cases[] = {
        { 0, "acoustic grand piano", "piano" },  { 7, "clavinet", "piano" },
        { 8, "celesta", "chromatic percussion" }, { 42, "cello", "strings" },
        { 47, "timpani", "strings" },             { 80, "lead 1 square", "synth lead" },
        { 87, "lead 8 bass and lead", "synth lead" }, { 103, "fx 8 sci-fi", "synth effects" },
        { 120, "guitar fret noise", "sound effects" }, { 127, "gunshot", "sound effects" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (skerrows::kGmNames[c.program], c.name) << c.program;
        // A family is eight programs in a row: 42 / 8 = 5 and 47 / 8 = 5 are both strings, 103 / 8
        // = 12 is synth effects.
        EXPECT_STREQ (skerrows::kGmFamilies[c.program / 8], c.family) << c.program;
    }

    std::set<std::string> names;
    for (const auto* n : skerrows::kGmNames)
    {
        ASSERT_NE (n, nullptr);
        // The names must be free of round brackets and capital letters.
        EXPECT_EQ (std::string (n).find_first_of ("()ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << n;
        names.insert (n);
    }
    // A set drops duplicates, so a size of 128 means that no two programs share a name.
    EXPECT_EQ (names.size(), 128u);

    // Every tone belongs to a named group that fits in the panel's ten rows; no tone name
    // has the "=" the palette file splits at.
    for (int g = 0; g < skerrows::numToneGroups; ++g)
    {
        EXPECT_FALSE (tonesOfGroup (g).empty()) << skerrows::kToneGroups[g];
        EXPECT_LE (tonesOfGroup (g).size(), (size_t) SkerrowsEditor::SoundPanel::numRows) << skerrows::kToneGroups[g];
    }
    for (const auto& t : skerrows::kTones)
    {
        EXPECT_GE (t.group, 0);
        EXPECT_LT (t.group, skerrows::numToneGroups);
        EXPECT_EQ (std::string (t.name).find ('='), std::string::npos) << t.name;
    }
}

TEST_F (SoundPanelTest, EveryGroupFillsItsRowsInToneOrder)
{
    open();
    auto& p = panel();
    EXPECT_EQ (p.group, 2);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (12, 42, 536, 138));

    struct Case { int group; int filled; };
    // The order mixes long and short groups. Going from group 2 with ten tones to group 6 with
    // three must empty rows 3 to 9, not leave their old tones behind. The counts add up to 58
    // tones.
    const Case cases[] = { { 6, 3 }, { 3, 10 }, { 0, 6 }, { 1, 7 }, { 2, 10 }, { 4, 9 }, { 5, 7 }, { 7, 6 } };
    for (const auto& c : cases)
    {
        p.showGroup (c.group);
        const auto expected = tonesOfGroup (c.group);
        // Stops the test on a mismatch, because the loop below indexes expected up to c.filled.
        ASSERT_EQ ((int) expected.size(), c.filled) << skerrows::kToneGroups[c.group];
        EXPECT_EQ (p.groupButton.label(), juce::String (skerrows::kToneGroups[c.group]));

        for (int k = 0; k < SkerrowsEditor::SoundPanel::numRows; ++k)
        {
            const auto& row = p.rows[(size_t) k];
            const bool filled = k < c.filled;
            EXPECT_EQ (row.tone, filled ? expected[(size_t) k] : -1) << "group " << c.group << " row " << k;
            EXPECT_EQ (row.instrument->isVisible(), filled) << "group " << c.group << " row " << k;
            EXPECT_EQ (row.preview->isVisible(), filled) << "group " << c.group << " row " << k;
            if (filled)
            {
                EXPECT_EQ (row.instrument->label(),
                           juce::String (skerrows::kGmNames[skerrows::kTones[row.tone].program]));
            }
        }
    }
}

TEST_F (SoundPanelTest, RowsLayOutInTwoColumns)
{
    open();
    auto& p = panel();
    // Rows 0 to 4 form the left column and 5 to 9 the right one, 260 further on: 84 + 260 = 344
    // and 204 + 260 = 464.
    EXPECT_EQ (p.rows[0].instrument->getBounds(), juce::Rectangle<int> (84, 32, 116, 16));
    EXPECT_EQ (p.rows[4].preview->getBounds(), juce::Rectangle<int> (204, 113, 44, 14));
    EXPECT_EQ (p.rows[5].instrument->getBounds(), juce::Rectangle<int> (344, 32, 116, 16));
    EXPECT_EQ (p.rows[9].preview->getBounds(), juce::Rectangle<int> (464, 113, 44, 14));
    EXPECT_EQ (p.saveButton.getBounds(), juce::Rectangle<int> (492, 7, 36, 14));
    EXPECT_EQ (p.closeButton.getBounds(), juce::Rectangle<int> (412, 7, 36, 14));
}

TEST_F (SoundPanelTest, ProgramMenuTicksTheFamilyAndTheProgram)
{
    // The last value is out of range on purpose: (42 + 128) & 127 is 42 again, so the menu must
    // tick cello.
    for (const int program : { 0, 42, 127, 42 + 128 })
    {
        const auto menu = SkerrowsEditor::SoundPanel::programMenu (program);
        const int p = program & 127;
        int families = 0;
        // The iterator stays on the top level, so each step is one family; the programs are walked
        // separately through its submenu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& family = it.getItem();
            ASSERT_NE (family.subMenu, nullptr);
            EXPECT_EQ (family.text, juce::String (skerrows::kGmFamilies[families]));
            EXPECT_EQ (family.isTicked, p / 8 == families) << program;

            int k = 0;
            for (juce::PopupMenu::MenuItemIterator sub (*family.subMenu); sub.next(); ++k)
            {
                const int id = 8 * families + k;
                // Item ids are one above the program, because a popup menu returns 0 when it is
                // dismissed. Cello is entry 2 of family 5, so program 42 with id 43.
                EXPECT_EQ (sub.getItem().itemID, id + 1);
                EXPECT_EQ (sub.getItem().text, juce::String (skerrows::kGmNames[id]));
                EXPECT_EQ (sub.getItem().isTicked, id == p);
            }
            EXPECT_EQ (k, 8);
            ++families;
        }
        EXPECT_EQ (families, 16);
    }
}

TEST_F (SoundPanelTest, GroupMenuTicksTheShownGroup)
{
    open();
    panel().showGroup (5);
    int n = 0;
    const auto menu = panel().groupMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++n)
    {
        // Group ids are shifted by one like the program ids, so group 0 can be told from a
        // dismissed menu.
        EXPECT_EQ (it.getItem().itemID, n + 1);
        EXPECT_EQ (it.getItem().text, juce::String (skerrows::kToneGroups[n]));
        EXPECT_EQ (it.getItem().isTicked, n == 5);
    }
    EXPECT_EQ (n, 8);
}

TEST_F (SoundPanelTest, ChoosingCelloStoresAndAuditionsIt)
{
    open();
    auto& p = panel();
    p.showGroup (4);
    const int rain = toneNamed ("rain");
    ASSERT_EQ (p.rows[0].tone, rain);

    // One call must do three things: store the program for the tone, ask for an audition and
    // relabel the row.
    p.chooseProgram (rain, 42);
    EXPECT_EQ (game().tonePrograms[rain].load(), 42);
    EXPECT_EQ (game().auditionProgram.load(), 42);
    EXPECT_EQ (p.rows[0].instrument->label(), "cello");

    // Clears the request left by chooseProgram; otherwise the check below would pass even if
    // preview did nothing. No block is processed in this test, so the audio side does not take the
    // request away.
    game().auditionProgram.store (-1);
    p.preview (0);
    EXPECT_EQ (game().auditionProgram.load(), 42);

    // Rows without a tone neither audition nor open a menu.
    p.showGroup (6);
    game().auditionProgram.store (-1);
    p.preview (5);
    p.pickTone (5);
    EXPECT_EQ (game().auditionProgram.load(), -1);
}

TEST_F (SoundPanelTest, SetButtonsFollowTheBank)
{
    struct Case
    {
        const char* name;
        bool bank;
        bool startRecorded;
        std::vector<bool> clicks;   // true: "sampled", false: "synthesized"
        int recordedSet;
        bool sampledLit;
    };
    // Without a bank the stored flag and the lit button can disagree: in the fourth case
    // recordedSet stays 1 while "synthesized" is lit. A click on "sampled" is then ignored, but
    // "synthesized" still stores 0.
    const std::vector<Case> cases = {
        { "bank, recorded at start", true, true, {}, 1, true },
        { "bank, synthesized chosen", true, true, { false }, 0, false },
        { "bank, back to sampled", true, true, { false, true }, 1, true },
        { "no bank: recorded flag shows synthesized", false, true, {}, 1, false },
        { "no bank: sampled ignored", false, false, { true }, 0, false },
        { "no bank: synthesized works", false, true, { false }, 0, false },
    };

    for (const auto& c : cases)
    {
        // Bank and flag are set before open(), so the panel has them from the start of the round.
        game().bankLoaded = c.bank ? 1 : 0;
        game().recordedSet.store (c.startRecorded ? 1 : 0);
        open();
        auto& p = panel();
        // The sampled button is dimmed exactly when there is no bank.
        EXPECT_EQ (p.sampledButton.getAlpha() < 1.0f, ! c.bank) << c.name;
        for (const bool sampled : c.clicks)
            (sampled ? p.sampledButton : p.synthesizedButton).onClick();
        EXPECT_EQ ((int) game().recordedSet.load(), c.recordedSet) << c.name;
        EXPECT_EQ (p.sampledButton.selected, c.sampledLit) << c.name;
        EXPECT_EQ (p.synthesizedButton.selected, ! c.sampledLit) << c.name;
        editor.reset();
    }
}

TEST_F (SoundPanelTest, ResetThenSaveWritesTheDefaultsByteForByte)
{
    open();
    auto& p = panel();
    // 37 is odd, so the first 128 multiples modulo 128 all differ and the tones get distinct
    // programs; tone 4 gets 148 % 128 = 20.
    for (int i = 0; i < skerrows::numTones; ++i)
        game().tonePrograms[i].store ((i * 37) % 128);
    game().recordedSet.store (0);

    p.resetButton.onClick();
    EXPECT_EQ ((int) game().recordedSet.load(), 0) << "reset leaves the set";
    EXPECT_FALSE (paletteFile().exists()) << "reset does not save";

    // With the folder gone, the save has to create it as well as the file.
    processor.worldFolder().deleteRecursively();
    p.saveButton.onClick();

    // Lines are joined by CR LF with none after the last, and the set comes before the tones in
    // table order. That makes 1 + 58 = 59 lines.
    std::string expected = "sound set=0";
    for (const auto& t : skerrows::kTones)
        expected += std::string ("\r\n") + t.name + "=" + std::to_string (t.program);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (paletteFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().toStdString(), expected);
    EXPECT_EQ (juce::StringArray::fromLines (bytes.toString()).size(), 59);
}

TEST_F (SoundPanelTest, SavedPaletteReadsBackThroughTheProcessor)
{
    open();
    auto& p = panel();
    std::vector<int> chosen;
    for (int i = 0; i < skerrows::numTones; ++i)
    {
        // Distinct programs again, so that two swapped tones would show: tone 0 gets 7, tone 3
        // gets 166 % 128 = 38.
        chosen.push_back ((i * 53 + 7) % 128);
        game().tonePrograms[i].store (chosen.back());
    }
    game().recordedSet.store (0);
    p.saveButton.onClick();

    // Overwrites the chosen values first; without this the checks would pass even if the text were
    // never read.
    restoreDefaults();
    processor.applyPaletteText (paletteFile().loadFileAsString());
    EXPECT_EQ ((int) game().recordedSet.load(), 0);
    for (int i = 0; i < skerrows::numTones; ++i)
        EXPECT_EQ (game().tonePrograms[i].load(), chosen[(size_t) i]) << skerrows::kTones[i].name;

    // A new processor starts with the saved palette.
    editor.reset();
    // Must be built after the save, since its programs are checked straight after construction,
    // with no palette applied by hand.
    SkerrowsProcessor second;
    for (int i = 0; i < skerrows::numTones; ++i)
        EXPECT_EQ (second.game->tonePrograms[i].load(), chosen[(size_t) i]) << skerrows::kTones[i].name;
    EXPECT_EQ ((int) second.game->recordedSet.load(), 0);
}

TEST_F (SoundPanelTest, SaveIntoAnUnwritablePlaceFailsSilently)
{
    open();
    auto folder = processor.worldFolder();
    folder.deleteRecursively();
    // The parent has to exist, or the blocking file could not be written in the folder's place.
    folder.getParentDirectory().createDirectory();
    folder.replaceWithText ("a file where the folder should be");

    game().tonePrograms[0].store (5);
    panel().save();
    // The failed save must neither replace the blocking file nor change the program chosen in the
    // game.
    EXPECT_TRUE (folder.existsAsFile());
    EXPECT_EQ (game().tonePrograms[0].load(), 5);
    // Removed so that the world folder can be created again later.
    folder.deleteFile();
}

TEST_F (SoundPanelTest, ReaderChangesOnlyWhatIsValid)
{
    struct Case
    {
        const char* name;
        const char* text;
        int recordedSet;
        const char* tone;
        int program;
    };
    // Each text is applied to fresh defaults, where rain is 12, snow is 9 and the recorded set is
    // 1, so an unchanged default means that the line had no effect. Numbers are clamped to 0 to
    // 127, so 300 gives 127 and -4 gives 0, while "x7" reads as 0 and is still stored. Names are
    // compared untrimmed, which is why "rain =50" changes nothing.
    const Case cases[] = {
        { "rain above the range", "rain=300", 1, "rain", 127 },
        { "rain below the range", "rain=-4", 1, "rain", 0 },
        { "a space before = matches no tone", "rain =50", 1, "rain", 12 },
        { "\"sound set\" without = reads 0", "sound set", 0, "rain", 12 },
        { "lone CR line ends", "sound set=0\rrain=7\rsnow=3", 0, "rain", 7 },
        { "LF line ends", "rain=7\nsound set=0", 0, "rain", 7 },
        { "too few lines keep the other defaults", "rain=7", 1, "snow", 9 },
        { "too many lines: the last wins", "rain=1\r\nrain=2\r\nrain=3\r\nextra=4\r\nmore", 1, "rain", 3 },
        { "empty file", "", 1, "rain", 12 },
        { "names with commas", "flight, spring=5", 1, "flight, spring", 5 },
        { "garbage value", "rain=x7", 1, "rain", 0 },
    };

    for (const auto& c : cases)
    {
        restoreDefaults();
        processor.applyPaletteText (juce::String::fromUTF8 (c.text));
        EXPECT_EQ ((int) game().recordedSet.load(), c.recordedSet) << c.name;
        EXPECT_EQ (game().tonePrograms[toneNamed (c.tone)].load(), c.program) << c.name;
    }
}

namespace
{
    /** Runs blocks until n seconds of audio have passed; returns every note-on sent out. */
    std::vector<MidiEvent> notesOverSeconds (SkerrowsProcessor& p, double seconds)
    {
        std::vector<MidiEvent> ons;
        // The block count is cut to a whole number, so the time runs slightly short: 0.5 s is
        // 46.875 blocks and runs 46, 1 s runs 93.
        for (int b = 0; b < (int) (seconds * 48000.0 / 512.0); ++b)
            for (const auto& e : runBlock (p, 512))
                if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                    ons.push_back (e);
        return ons;
    }

    // Counts notes of one program among those played since from, an earlier value of playedCount.
    // The count grows without wrapping and only the index wraps, so the result holds as long as no
    // more than playedRingSize notes were played since then; beyond that, newer entries have
    // replaced older ones.
    int countProgramNotes (const SkerrowsProcessor& p, std::int64_t from, int program)
    {
        int n = 0;
        for (std::int64_t i = from; i < p.game->playedCount.load(); ++i)
            if (p.game->played[(size_t) (i % skerrows::playedRingSize)].program.load() == program)
                ++n;
        return n;
    }
}

TEST_F (SoundPanelTest, PreviewReachesTheMidiOutAsAnArpeggio)
{
    processor.prepareToPlay (48000.0, 512);
    open();
    game().panelOpen.store (1);   // the world holds still while the panel plays
    // Runs for half a second before the count is taken, so that earlier notes stay out of it.
    notesOverSeconds (processor, 0.5);

    auto& p = panel();
    p.showGroup (4);
    // Choosing a program already asks for an audition, so no separate preview call is needed.
    p.chooseProgram (p.rows[0].tone, 111);
    const auto before = game().playedCount.load();
    const auto ons = onChannel (notesOverSeconds (processor, 1.0), 2);

    // The ring gives an exact count, since it records the program of each note. The MIDI channel
    // gives only a lower bound, as a note-on does not say which program it belongs to.
    EXPECT_EQ (countProgramNotes (processor, before, 111), 3);
    EXPECT_GE (ons.size(), 3u);
    processor.releaseResources();
}

TEST_F (SoundPanelTest, AuditionWithoutRoomForItsNotesIsDroppedWhole)
{
    processor.prepareToPlay (48000.0, 512);
    open();
    game().panelOpen.store (1);
    notesOverSeconds (processor, 0.5);

    auto& events = game().events;
    struct Case { size_t free; int notes; };
    // An audition needs room for its three notes: with 2, 1 or 0 places free none may sound, not
    // even those that would fit. The case with exactly 3 free comes last and shows that dropped
    // requests do not block a later one.
    for (const auto c : { Case { 2, 0 }, Case { 1, 0 }, Case { 0, 0 }, Case { 3, 3 } })
    {
        // Far-future events fill the queue up to the free room the case leaves.
        events.clear();
        skerrows::Game::Event far;
        // Far beyond the second of audio run below, so these events do not come due and keep their
        // places.
        far.time = 1.0e12;
        far.type = 1;
        while (events.size() < events.capacity() - c.free)
            events.push_back (far);

        const auto before = game().playedCount.load();
        game().auditionProgram.store (113);
        notesOverSeconds (processor, 1.0);
        // The request is taken even when it is dropped, so it does not wait and sound later when
        // room appears.
        EXPECT_EQ (game().auditionProgram.load(), -1) << c.free;
        EXPECT_EQ (countProgramNotes (processor, before, 113), c.notes) << c.free << " free";
    }
    // Takes the filler events out again before the processor is released.
    events.clear();
    processor.releaseResources();
}
