/*
 * Checks how an export panel turns recorded notes into a MIDI file, from the choice of layers,
 * time window and track layout to saving or dragging the result. Some tests drive a panel alone
 * over a vector of notes and compare its bytes, summary and roll preview with hand-picked
 * expectations. Others open a whole editor with the file dialog replaced and follow a save from
 * the panel through the dialog's answer and the overwrite question to the folder on disk. The game
 * time serves as "now", from which the windows reach back. The last test paints the roll into an
 * image and counts pixels by colour.
 */
#include "test_panels_support.h"

#include "editor/midi/DragFiles.h"

#include <map>
#include <vector>

using editortest::contentOf;
using editortest::EditorFixture;
using editortest::SaveCase;
using editortest::textBytes;
using skerrows::PlayedNoteCopy;

namespace
{
    // An end of -1.0 marks a note that is still sounding; the records below rely on this.
    PlayedNoteCopy note (double start, double end, int key, int channel, int program = 0)
    {
        PlayedNoteCopy n;
        n.start = start;
        n.end = end;
        n.note = key;
        n.velocity = 90;
        n.channel = channel;
        n.program = program;
        return n;
    }

    // Looks at the component's own flag and ignores the one for its children.
    bool takesClicks (const juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    }

    // Turns the bytes into Base64 text, so that two files can be compared and printed as strings.
    juce::String bytesOf (const std::vector<std::uint8_t>& bytes)
    {
        return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding();
    }

    /** A panel on its own over a game input, a tempo and a fixed note record. */
    struct LonePanel
    {
        // The panel is built from the theme, the input and the tempo, so these are declared before
        // it: members are destroyed in reverse order, and the panel has to go first.
        ombry::ui::Theme theme;
        skerrows::GameInput input;
        std::atomic<double> tempo { 120.0 };
        std::vector<PlayedNoteCopy> record;
        std::unique_ptr<SkerrowsEditor::ExportPanel> panel;

        LonePanel()
        {
            panel = std::make_unique<SkerrowsEditor::ExportPanel> (theme, input, tempo);
            // Hands out a copy of the record as it is at the time of the call, so a test may fill
            // the record after construction.
            panel->playedNotes = [this] { return record; };
        }
    };
}

TEST (ExportSummary, RoundsTheTotalBeforeSplittingIt)
{
    // Splitting first would give a wrong minute: 119.6 s is 1 min and 59.6 s, and those seconds
    // round to 60. Rounded first, the total is 120 s, which splits into 2 min 0 s.
    struct Row { int notes; double seconds; int tracks; const char* text; };
    const Row rows[] = {
        { 1, 65.0, 1, "1 notes over 1 min 5 s, in 1 track" },
        { 3, 119.6, 3, "3 notes over 2 min 0 s, in 3 tracks" },     // never "1 min 60 s"
        { 2, 59.5, 2, "2 notes over 1 min 0 s, in 2 tracks" },      // a half rounds up
        { 5, 59.49, 1, "5 notes over 0 min 59 s, in 1 track" },
        { 4, 0.2, 1, "4 notes over 0 min 0 s, in 1 track" },
        { 9, 1199.5, 7, "9 notes over 20 min 0 s, in 7 tracks" },
        { 6, 125.4, 2, "6 notes over 2 min 5 s, in 2 tracks" },
        { 0, 30.0, 0, "nothing to export with these choices" },
    };
    for (const auto& r : rows)
    {
        skerrows::MidiExport e;
        e.notes = r.notes;
        e.seconds = r.seconds;
        e.layerTracks = r.tracks;
        EXPECT_EQ (SkerrowsEditor::ExportPanel::summaryFor (e), juce::String (r.text)) << r.seconds;
    }
}

TEST (ExportChoices, LayersWindowAndTracksPickTheNotesWritten)
{
    LonePanel lone;
    auto& p = *lone.panel;
    lone.input.gameTime.store (1300.0);
    lone.tempo.store (90.0);
    // Windows from now = 1300: 1 min from 1240, 5 min from 1000, 10 min from 700, 20 min from 100.
    lone.record = {
        note (50.0, 60.0, 60, 0),        // 0: ended before every window
        note (90.0, 200.0, 62, 1),       // 1: reaches into the 20-minute window
        note (650.0, 710.0, 64, 2),      // 2: reaches into the 10-minute window
        note (1100.0, 1101.0, 65, 3),    // 3: in the 5-minute window
        note (1250.0, 1260.0, 67, 4),    // 4: in the last minute
        note (1290.0, -1.0, 69, 5),      // 5: still sounding
        note (1299.0, 1350.0, 71, 6),    // 6: ends after now
        note (1299.5, 1299.9, 72, 0),    // 7: in the last minute, layer 0
        note (1301.0, 1302.0, 74, 0),    // 8: starts after now: never
    };

    struct Case
    {
        const char* name;
        std::vector<int> offLayers;   // toggles clicked off
        int window;                   // window button clicked
        bool oneTrack;
        std::vector<int> taken;       // record indices the file holds
        int tracks;
    };
    // A note is taken when it overlaps the window, even if it starts earlier: note 1 runs from 90
    // to 200 and the 20-minute window starts at 100. With a track per layer, the layers that have
    // notes are counted, so the first case gives 5 tracks, for layers 3, 4, 5, 6 and 0.
    const std::vector<Case> cases = {
        { "all layers, 5 min, per layer", {}, 1, false, { 3, 4, 5, 6, 7 }, 5 },
        { "all layers, 1 min", {}, 0, false, { 4, 5, 6, 7 }, 4 },
        { "all layers, 10 min", {}, 2, false, { 2, 3, 4, 5, 6, 7 }, 6 },
        { "all layers, 20 min, one track", {}, 3, true, { 1, 2, 3, 4, 5, 6, 7 }, 1 },
        { "pad off", { 0 }, 1, false, { 3, 4, 5, 6 }, 4 },
        { "only pad and your playing", { 1, 2, 3, 4, 5 }, 0, false, { 6, 7 }, 2 },
        { "three layers in one track", { 0, 1, 2, 3 }, 3, true, { 4, 5, 6 }, 1 },
        { "no layer", { 0, 1, 2, 3, 4, 5, 6 }, 3, false, {}, 0 },
    };

    for (const auto& c : cases)
    {
        // The cases share one panel, so layers left off by the previous case are switched on again
        // first. A click flips a toggle, which is why the selected ones are skipped.
        for (auto& t : p.layerToggles)
            if (! t->selected)
                t->onClick();
        for (int i : c.offLayers)
            p.layerToggles[(size_t) i]->onClick();
        p.windowButtons[(size_t) c.window]->onClick();
        (c.oneTrack ? p.oneTrackButton : p.perLayerButton).onClick();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (p.windowButtons[(size_t) i]->selected, i == c.window) << c.name;
        EXPECT_EQ (p.perLayerButton.selected, ! c.oneTrack) << c.name;
        EXPECT_EQ (p.oneTrackButton.selected, c.oneTrack) << c.name;

        std::vector<PlayedNoteCopy> expected;
        for (int i : c.taken)
            expected.push_back (lone.record[(size_t) i]);
        const auto made = p.build();
        // Minutes become seconds: button 1 stands for 5 min, so the window is 300 s long and
        // starts at 1300 - 300 = 1000.
        const double window = SkerrowsEditor::ExportPanel::mins[(size_t) c.window] * 60.0;
        // The reference file is built from the hand-picked notes alone, with all seven layer bits
        // set, so that the layer mask drops none of them. Equal bytes then show that the panel
        // chose the same notes and used the same layout and tempo.
        const auto oracle = skerrows::buildMidiFile (expected, 1300.0, window, 0x7F, ! c.oneTrack, 90.0);

        EXPECT_EQ (made.notes, (int) c.taken.size()) << c.name;
        EXPECT_EQ (made.layerTracks, c.tracks) << c.name;
        EXPECT_EQ (bytesOf (made.bytes), bytesOf (oracle.bytes)) << c.name << ": the file is made of exactly these notes";

        // The roll previews the same notes over the span they sound in.
        ASSERT_EQ (p.roll.notes.size(), c.taken.size()) << c.name;
        for (size_t k = 0; k < c.taken.size(); ++k)
            EXPECT_EQ (p.roll.notes[k].note, lone.record[(size_t) c.taken[k]].note) << c.name;
        EXPECT_EQ (p.roll.perLayer, ! c.oneTrack) << c.name;
        if (! c.taken.empty())
        {
            // The record is in order of start, so the front note is the earliest. In the 20-minute
            // case it starts at 90, before the window, and the roll begins at max (90, 100) = 100.
            EXPECT_DOUBLE_EQ (p.roll.first, std::max (expected.front().start, 1300.0 - window)) << c.name;
            // Each case with notes holds note 5 or note 6, which sound up to now or beyond it, so
            // the span is cut at 1300 and does not run on to 1350.
            EXPECT_DOUBLE_EQ (p.roll.last, 1300.0) << c.name;
        }
        EXPECT_EQ (p.summary, SkerrowsEditor::ExportPanel::summaryFor (made)) << c.name;
    }
}

TEST (ExportChoices, StartAsAllLayersFiveMinutesATrackPerLayer)
{
    LonePanel lone;
    auto& p = *lone.panel;
    // Seven set bits, one for each layer toggle.
    EXPECT_EQ (p.layerMask(), 0x7F);
    EXPECT_EQ (p.windowIndex, 1);
    EXPECT_TRUE (p.perLayer);
    EXPECT_TRUE (p.windowButtons[1]->selected);
    EXPECT_TRUE (p.perLayerButton.selected);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (p.layerToggles[(size_t) i]->text, juce::String (skerrows::kLayerNames[i]));
    const char* lens[] = { "1 min", "5 min", "10 min", "20 min" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.windowButtons[(size_t) i]->text, juce::String (lens[i]));
}

TEST (ExportChoices, NothingToExportDimsSaveAndRoll)
{
    LonePanel lone;
    auto& p = *lone.panel;
    lone.input.gameTime.store (100.0);
    lone.record = { note (10.0, 20.0, 60, 2) };
    // The record was filled without a click, so the panel has to be told to work out its summary
    // again.
    p.refresh();
    // The span runs from the first start to the last end, 20 - 10 = 10 s, and not up to now at
    // 100.
    EXPECT_EQ (p.summary, "1 notes over 0 min 10 s, in 1 track");
    EXPECT_FLOAT_EQ (p.saveButton.getAlpha(), 1.0f);
    EXPECT_TRUE (takesClicks (p.saveButton));

    // The toggles all begin selected, so one click each switches the layers off. No refresh()
    // follows: the clicks themselves have to update the panel.
    for (auto& t : p.layerToggles)
        t->onClick();
    EXPECT_EQ (p.layerMask(), 0);
    EXPECT_EQ (p.summary, "nothing to export with these choices");
    EXPECT_NEAR (p.saveButton.getAlpha(), 0.38f, 0.01f);
    // Alpha changes only the look of a component, so clicks have to be turned off separately.
    EXPECT_FALSE (takesClicks (p.saveButton));
    EXPECT_NEAR (p.roll.getAlpha(), 0.4f, 0.01f);
    EXPECT_EQ (p.dragFile(), juce::File()) << "a drag from the roll finds no file";

    // Layer 2 holds the single note, so this one toggle is enough to bring back both the button
    // and the roll.
    p.layerToggles[2]->onClick();
    EXPECT_FLOAT_EQ (p.saveButton.getAlpha(), 1.0f);
    EXPECT_TRUE (takesClicks (p.saveButton));
    EXPECT_FLOAT_EQ (p.roll.getAlpha(), 1.0f);
}

TEST (ExportChoices, TheTempoShownIsTheTempoWritten)
{
    LonePanel lone;
    auto& p = *lone.panel;
    // The first two tempos are rounded to whole numbers, 127.6 to 128. The last three do not move
    // to a nearest limit but fall back to 120.
    const std::pair<double, int> rows[] = { { 90.0, 90 }, { 127.6, 128 }, { 500.0, 120 }, { 20.0, 120 }, { -3.0, 120 } };
    for (const auto& [tempo, shown] : rows)
    {
        lone.tempo.store (tempo);
        EXPECT_EQ (p.writtenTempo(), shown) << tempo;
    }
}

TEST (ExportChoices, TheRollDragsTheFileFromThePrivateFolder)
{
    LonePanel lone;
    auto& p = *lone.panel;
    lone.input.gameTime.store (30.0);
    lone.record = { note (1.0, 2.0, 60, 0), note (3.0, -1.0, 64, 6) };
    // No refresh() comes first, so the file has to be made from the record as it stands when the
    // drag asks for it.
    const auto f = p.roll.file();
    ASSERT_TRUE (f.existsAsFile());
    EXPECT_EQ (f.getFileName(), "veltrane.mid");
    EXPECT_EQ (f.getParentDirectory(), skerrows::dragFolder());
    EXPECT_EQ (contentOf (f), bytesOf (p.build().bytes));
}

class ExportSave : public editortest::FolderFixture
{
protected:
    /** An editor whose note record holds two notes, with the dialog answering at once. */
    void openWithChooser()
    {
        open();
        game().gameTime.store (60.0);
        editortest::recordNotes (game(), { note (10.0, 12.0, 60, 0), note (20.0, 30.0, 67, 3) });
        // Takes the place of the real file dialog, so no window opens and the test decides the
        // reply. With hold set, the callback is kept for the test to call later.
        editor->runFileChooser = [this] (juce::FileChooser&, int flags, std::function<void (const juce::File&)> done)
        {
            flagsSeen.push_back (flags);
            if (hold)
                held = std::move (done);
            else
                done (answer);
        };
        editor->openExportPanel();
    }

    // Left empty, this is the answer of a cancelled dialog.
    juce::File answer;
    std::vector<int> flagsSeen;
    bool hold = false;
    // Belongs to the fixture and not to the editor, so it can still be called once the editor is
    // destroyed.
    std::function<void (const juce::File&)> held;
};

TEST_F (ExportSave, TheQuestionIsAboutTheMidFileWritten)
{
    using R = SaveCase::Reply;
    const auto none = R::none, ok = R::ok, cancel = R::cancel;
    // Marks the files in the table that must hold the exported bytes, which are not known until a
    // panel has built them.
    const char* midi = "<midi>";
    // A row gives the files before, the name typed, whether a question is expected, the reply to
    // it and the files after. What counts is the .mid form of the name: "old.txt" becomes
    // "old.mid", so the question is about old.mid even though old.txt exists as well.
    const std::vector<SaveCase> cases = {
        { "cancelled", {}, nullptr, false, none, {} },
        { "a new name gets .mid", {}, "song", false, none, { { "song.mid", midi } } },
        { "a new name with it", {}, "song.mid", false, none, { { "song.mid", midi } } },
        { "another extension is replaced; that file is not touched", { { "song.txt", "notes" } }, "song.txt", false,
          none, { { "song.txt", "notes" }, { "song.mid", midi } } },
        { "an existing file, replaced", { { "old.mid", "old" } }, "old.mid", true, ok, { { "old.mid", midi } } },
        { "an existing file, kept", { { "old.mid", "old" } }, "old.mid", true, cancel, { { "old.mid", "old" } } },
        { "a name without .mid over an existing file asks about that file", { { "old.mid", "old" } }, "old", true,
          cancel, { { "old.mid", "old" } } },
        { "another extension over an existing file asks about the .mid", { { "old.mid", "old" }, { "old.txt", "t" } },
          "old.txt", true, ok, { { "old.mid", midi }, { "old.txt", "t" } } },
        { "a folder of the name", { { "deep.mid", "<folder>" } }, "deep", false, none, { { "deep.mid", "<folder>" } } },
    };

    for (const auto& c : cases)
    {
        // GoogleTest runs SetUp once per test and not once per row, so it is called by hand here.
        // Fixture members keep their values between rows too, hence the clearing of flagsSeen.
        SetUp();
        flagsSeen.clear();
        openWithChooser();
        const auto expected = bytesOf (editor->exportPanel->build().bytes);

        editortest::makeFiles (folder, c.before);

        answer = c.answer != nullptr ? folder.getChildFile (c.answer) : juce::File();
        editor->exportPanel->saveButton.onClick();

        ASSERT_EQ (flagsSeen.size(), 1u) << c.name;
        // An overwrite warning from the dialog would concern the typed name, such as "old", while
        // the file written is old.mid. The flags leave that warning out, and the confirm panel
        // asks about the real target instead.
        EXPECT_EQ (flagsSeen[0], juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles)
            << c.name << ": the dialog does not ask about the name typed";

        // The replaced dialog answers inside the click, so by now the question is up or the save
        // has run its course.
        auto& confirm = *editor->confirmPanel;
        EXPECT_EQ (confirm.isVisible(), c.asks) << c.name;
        if (c.asks)
        {
            const auto target = answer.withFileExtension (".mid");
            EXPECT_TRUE (confirm.message.contains ("\"" + target.getFileName() + "\"")) << c.name << ": " << confirm.message;
            EXPECT_EQ (contentOf (target), textBytes ("old")) << c.name << ": nothing is written before the answer";
            EXPECT_EQ (game().panelOpen.load(), 1) << c.name;
            (c.reply == R::ok ? confirm.okButton : confirm.cancelButton).onClick();
            EXPECT_FALSE (confirm.isVisible()) << c.name;
            EXPECT_TRUE (editor->exportPanel->isVisible()) << c.name;
            EXPECT_EQ (game().panelOpen.load(), 1) << c.name << ": the export card is still open";
        }

        editortest::expectFolderHolds (folder, c.after, midi, expected, c.name);
        editor.reset();
    }
}

TEST_F (ExportSave, NothingToExportWritesNothing)
{
    openWithChooser();
    for (auto& t : editor->exportPanel->layerToggles)
        t->onClick();
    answer = folder.getChildFile ("empty");
    // Called directly and not through the button, so saveFile() has to deal with an empty export
    // itself. The answer is set beforehand, so a dialog that did open would return a usable name
    // and the file would show up.
    editor->exportPanel->saveFile();
    EXPECT_FALSE (folder.getChildFile ("empty.mid").exists());
    EXPECT_FALSE (editor->confirmPanel->isVisible());
}

TEST_F (ExportSave, AnAnswerAfterTheEditorHasGoneDoesNothing)
{
    openWithChooser();
    hold = true;
    editor->exportPanel->saveFile();
    ASSERT_TRUE (held != nullptr);
    // A dialog can outlive the editor that opened it. Its late answer has to notice that the
    // editor is gone before it uses anything of it.
    editor.reset();
    held (folder.getChildFile ("late"));
    EXPECT_FALSE (folder.getChildFile ("late.mid").exists());
}

TEST_F (ExportSave, OpeningRefreshesAndClosingClearsPanelOpen)
{
    open();
    game().gameTime.store (200.0);
    editortest::recordNotes (game(), { note (150.0, 160.0, 60, 0), note (170.0, 175.0, 64, 1), note (180.0, -1.0, 67, 6) });
    editor->toggleMenu();
    editor->menuPanel->exportButton.onClick();

    auto& p = *editor->exportPanel;
    EXPECT_TRUE (p.isVisible());
    // The last note is still sounding and counts up to now, so the span is 200 - 150 = 50 s.
    EXPECT_EQ (p.summary, "3 notes over 0 min 50 s, in 3 tracks");
    EXPECT_EQ (p.roll.notes.size(), 3u);
    EXPECT_EQ (game().panelOpen.load(), 1);

    p.closeButton.onClick();
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (game().panelOpen.load(), 0);
}

TEST_F (ExportSave, TheOpenPanelFollowsTheGrowingRecord)
{
    open();
    game().gameTime.store (10.0);
    editor->openExportPanel();
    auto& p = *editor->exportPanel;
    EXPECT_EQ (p.summary, "nothing to export with these choices");

    // The panel is already open and nothing is clicked, so the new note can reach the summary only
    // through the timer ticks.
    editortest::recordNotes (game(), { note (2.0, 4.0, 60, 2) });
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ (p.summary, "1 notes over 0 min 2 s, in 1 track") << "refreshed on the 30th tick";
}

TEST (ExportRoll, NotesInTheirLayerInkOrTealAndAnEmptyRollHasNone)
{
    ombry::ui::Theme theme;
    theme.initialise();
    SkerrowsEditor::ExportPanel::Roll roll (theme);
    roll.setSize (146, 38);

    // Pixels of the picture, painted at twice the size, close to a colour.
    const auto pixelsNear = [&roll] (juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, 292, 76, true);
        {
            // The inner scope ends the Graphics before the image is read.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            roll.paint (g);
        }
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The differences of the three channels are added up, so a pixel that is off by 4
                // in each of them, 12 in all, no longer counts.
                if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen())
                        + std::abs (p.getBlue() - c.getBlue()) < 12)
                    ++n;
            }
        return n;
    };
    const auto teal = theme.palette.focusOutline;

    // The empty roll is counted first: with zero here, pixels found later must come from the notes
    // and not from the background.
    for (int ch = 0; ch < 7; ++ch)
        EXPECT_EQ (pixelsNear (SkerrowsEditor::ExportPanel::Roll::layerInk (ch)), 0) << "empty roll, layer " << ch;
    EXPECT_EQ (pixelsNear (teal), 0) << "empty roll";

    roll.first = 0.0;
    roll.last = 70.0;
    // One note per layer, 8 s long with gaps of 2 s between them, so that no note covers another
    // in the picture.
    for (int ch = 0; ch < 7; ++ch)
        roll.notes.push_back (note (ch * 10.0, ch * 10.0 + 8.0, 48 + ch * 5, ch));

    roll.perLayer = true;
    for (int ch = 0; ch < 7; ++ch)
        EXPECT_GT (pixelsNear (SkerrowsEditor::ExportPanel::Roll::layerInk (ch)), 20) << "layer " << ch;
    EXPECT_EQ (pixelsNear (teal), 0);

    roll.perLayer = false;
    // The same 20 pixels per note as above, now for seven notes in a single colour: more than 140.
    EXPECT_GT (pixelsNear (teal), 7 * 20);
    for (int ch = 0; ch < 7; ++ch)
        EXPECT_EQ (pixelsNear (SkerrowsEditor::ExportPanel::Roll::layerInk (ch)), 0) << "one track, layer " << ch;
}
