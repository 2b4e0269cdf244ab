/*
 * Checks what the editor's timer does on a tick: it copies the published snapshot into labels, the
 * chord handle, the kept list and the hint's fade, writes the hints file, and finishes pending
 * clicks. The tests play the game's part by writing the snapshot and the atomics by hand, since no
 * audio runs. Time comes from the fixture's clock, which tick() moves on by 33 ms, so delays are
 * counted in ticks. The later tests send mouse events straight to the play surface and read the
 * result from the game's pointer atomics.
 */
#include "test_editor_support.h"

#include <cstring>

using editortest::EditorFixture;

namespace
{
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    std::string text (const juce::MemoryBlock& b) { return b.toString().toStdString(); }

    // The press position equals the current position, so the event carries no drag distance. Its
    // timestamp is fixed; how long a press lasted is decided by the fixture's clock.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time (1000), at, juce::Time (1000), 1, false);
    }
}

class EditorTimer : public EditorFixture {};

TEST_F (EditorTimer, HintsFileIsWrittenOnlyWhenThePublishedBitsChange)
{
    struct Step
    {
        int published;     // Snapshot.hintsSeen
        int current;       // the game's hintsSeen when the timer runs
        const char* file;  // the file's bytes after the tick; nullptr: no file
    };
    // A change in the published bits triggers the write, but the text comes from the game's
    // current value. In the fourth row 7 is published while the game already holds 15, so "15" is
    // written. In the fifth, 0x1D is 29, and 29 & 15 = 13.
    const Step steps[] = {
        { 0, 0, nullptr },   // nothing changed from the start value: no file
        { 5, 5, "5" },       // written at the first change, whatever the file held
        { 5, 5, nullptr },   // the same bits again: not rewritten (the test deleted it)
        { 7, 15, "15" },     // the snapshot triggers, the game's current value is written
        { 3, 0x1D, "13" },   // masked with 15
        { 0, 0, "0" },
    };

    processor.worldFolder().createDirectory();
    // The file already says 5 when the editor opens, yet the second step still writes it: the
    // comparison is with the bits last seen, not with the file.
    hintsFile().replaceWithText ("5");
    open();

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.published);
        // Removed before each tick, so a file found afterwards was written by that tick.
        hintsFile().deleteFile();
        published().hintsSeen = s.published;
        game().hintsSeen.store (s.current);
        tick();
        if (s.file == nullptr)
            EXPECT_FALSE (hintsFile().exists());
        else
            EXPECT_EQ (text (bytesOf (hintsFile())), s.file);
    }
}

// Deletes the whole folder first; the tick has to create it before it can write the file.
TEST_F (EditorTimer, HintsFileFolderIsMadeWhenMissing)
{
    processor.worldFolder().deleteRecursively();
    open();
    published().hintsSeen = 1;
    game().hintsSeen.store (1);
    tick();
    EXPECT_EQ (text (bytesOf (hintsFile())), "1");
}

TEST_F (EditorTimer, HeaderLabelsFollowThePublishedTonicAndMode)
{
    open();
    // These are the labels before any tick, while the editor has no snapshot yet.
    EXPECT_EQ (editor->tonicLabel(), "d");
    EXPECT_EQ (editor->modeLabel(), "ion");

    struct Step { int tonic, mode; const char* tonicText; const char* modeText; };
    const Step steps[] = {
        { 6, 0, "f\xE2\x99\xAF", "lyd" },
        { 10, 6, "b\xE2\x99\xAD", "loc" },
        { 0, 3, "c", "dori" },
        { 40, 9, "b", "loc" },   // out of range: the last name
    };
    // In the last row tonic 40 is held to 11, "b", and mode 9 to 6, "loc", so a bad value cannot
    // index past the name tables.
    for (const auto& s : steps)
    {
        published().tonic = s.tonic;
        published().mode = s.mode;
        tick();
        EXPECT_EQ (editor->tonicLabel(), juce::String::fromUTF8 (s.tonicText)) << s.tonic;
        EXPECT_EQ (editor->modeLabel(), juce::String (s.modeText)) << s.mode;
        // The header's menu shows the same text as the editor's own accessor, so the two cannot
        // drift apart.
        EXPECT_EQ (editor->tonicMenu->label(), editor->tonicLabel());
    }
}

// The count is printed as it stands, without limits: even -2 becomes "found -2".
TEST_F (EditorTimer, FoundCountTextFollowsThePublishedCount)
{
    open();
    for (auto [count, expected] : { std::pair { 0, "found 0" }, { 3, "found 3" }, { 100, "found 100" }, { -2, "found -2" } })
    {
        published().foundCount = count;
        tick();
        EXPECT_EQ (editor->foundText, expected);
        EXPECT_EQ (editor->lastFoundCount, count);
    }
}

TEST_F (EditorTimer, ChordHandleTakesTheNamesWidthWithinItsField)
{
    open();
    auto setName = [this] (const char* name)
    {
        std::memset (published().chordName, 0, sizeof (published().chordName));
        // strncpy writes no terminator when the name fills the field, so the editor cannot rely on
        // finding one.
        std::strncpy (published().chordName, name, sizeof (published().chordName));
    };

    setName ("d minor 9");
    tick();
    EXPECT_EQ (editor->chordText, "d minor 9");
    const int w = editor->chordHandle->getWidth();
    // The width depends on the font, so a range is checked and not a number.
    EXPECT_GT (w, 20);
    EXPECT_LT (w, 100);

    setName ("");
    tick();
    EXPECT_EQ (editor->chordText, "");
    // With no name the handle shrinks to 6 pixels but keeps its place and height.
    EXPECT_EQ (editor->chordHandle->getBounds(), juce::Rectangle<int> (12, 533, 6, 18));

    // Forty wide signs with no terminator: read up to the field's end, never past it into
    // the bytes that follow, and the handle measures those forty only.
    std::memset (published().chordName, '@', sizeof (published().chordName));
    published().padNotes[0] = 'Z';
    tick();
    // Reading one byte too many would add a 41st sign to the text.
    EXPECT_EQ (editor->chordText, juce::String::repeatedString ("@", 40));
    EXPECT_GT (editor->chordHandle->getWidth(), 250);
    // Forty wide signs press against the handle's limit of 300 pixels.
    EXPECT_LE (editor->chordHandle->getWidth(), 300);
}

// The flag is read from the game's atomic and not from the snapshot, so pausing shows even though
// nothing new is published.
TEST_F (EditorTimer, PausedFlagLightsTheButtonAndVeilsTheSurface)
{
    open();
    game().paused.store (1);
    tick();
    EXPECT_TRUE (editor->pauseButton->selected);
    EXPECT_TRUE (editor->gameArea->gestures.pausedShown);
    game().paused.store (0);
    tick();
    EXPECT_FALSE (editor->pauseButton->selected);
    EXPECT_FALSE (editor->gameArea->gestures.pausedShown);
}

// Counts visible ticks only. The 30th gives the first refresh; 20 more make 50, hidden ticks add
// nothing, 9 bring it to 59, and the next one to 60 for the second refresh. A counter that
// restarted on hiding would still be at 10 by then.
TEST_F (EditorTimer, ExportRefreshesEveryThirtyVisibleTicks)
{
    open();
    int refreshes = 0;
    // Counts calls in place of whatever the editor would refresh.
    editor->onExportRefresh = [&refreshes] { ++refreshes; };

    for (int i = 0; i < 10; ++i)
        tick();                        // hidden: no count
    editor->exportPanel->setVisible (true);
    for (int i = 0; i < 29; ++i)
        tick();
    EXPECT_EQ (refreshes, 0);
    tick();
    EXPECT_EQ (refreshes, 1);
    for (int i = 0; i < 20; ++i)
        tick();
    editor->exportPanel->setVisible (false);
    for (int i = 0; i < 50; ++i)
        tick();                        // hidden: the count pauses, not reset
    editor->exportPanel->setVisible (true);
    for (int i = 0; i < 9; ++i)
        tick();
    EXPECT_EQ (refreshes, 1);
    tick();
    EXPECT_EQ (refreshes, 2);          // the 60th visible tick
}

TEST_F (EditorTimer, KeptListIsOrderedByFoundOrderThenIndex)
{
    open();
    auto& s = published();
    // Clears the flags first, so the four things marked below are the only kept ones.
    for (auto& t : s.things)
        t.found = 0;
    // Indices 5 and 12 share order 1 and are settled by index, which gives 99, 5, 12, 70. They are
    // listed out of order so that a plain scan by index would fail.
    const int found[][2] = { { 70, 2 }, { 5, 1 }, { 99, 0 }, { 12, 1 } };   // index, order
    for (auto [index, order] : found)
    {
        s.things[index].found = 1;
        s.things[index].order = (std::uint8_t) order;
    }
    tick();
    ASSERT_EQ (editor->keptCount, 4);
    EXPECT_EQ (editor->keptThings[0], 99);
    EXPECT_EQ (editor->keptThings[1], 5);
    EXPECT_EQ (editor->keptThings[2], 12);
    EXPECT_EQ (editor->keptThings[3], 70);
}

// The editor is not on the desktop, so no frame is ever drawn and loading cannot end; each tick
// adds one dot.
TEST_F (EditorTimer, LoadingStaysUntilAFrameIsDrawnAndCountsItsDots)
{
    open();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_TRUE (editor->gameArea->loading);      // no window, no frame
    EXPECT_EQ (editor->gameArea->loadingDots, 5);
}

TEST_F (EditorTimer, HintFadesInAndOutWithPanelsAndTheSoundPalette)
{
    open();
    published().hintIndex = 1;
    // 30 ticks are 990 ms, long enough for both the hint and its skip link to reach full strength.
    for (int i = 0; i < 30; ++i)
        tick();
    auto& fade = editor->gameArea->fade;
    EXPECT_EQ (fade.hintIndex, 1);
    EXPECT_FLOAT_EQ (fade.hintAlpha, 1.0f);
    EXPECT_FLOAT_EQ (fade.skipAlpha, 1.0f);

    // The palette does not set panelOpen and the confirmation does, so the two passes show that
    // the hint gives way to both kinds.
    for (auto* hide : std::initializer_list<juce::Component*> { editor->soundPanel.get(), editor->confirmPanel.get() })
    {
        if (hide == editor->confirmPanel.get())
            editor->showConfirm();
        else
            editor->toggleSoundPanel();
        for (int i = 0; i < 15; ++i)
            tick();
        // The index drops to -1 once the hint has faded out, although the snapshot still asks for
        // hint 1. That standing request is what brings it back after the panel closes.
        EXPECT_EQ (fade.hintIndex, -1);
        EXPECT_FLOAT_EQ (fade.hintAlpha, 0.0f);

        if (hide == editor->confirmPanel.get())
            editor->hideConfirm();
        else
            editor->toggleSoundPanel();
        for (int i = 0; i < 40; ++i)
            tick();
        EXPECT_EQ (fade.hintIndex, 1);
    }
}

// Follows a click from the mouse event to the game. A short press does not sing at once; the
// release starts a wait, and a later tick sends the click.
TEST_F (EditorTimer, MouseOnTheSurfaceSingsThroughTheTimer)
{
    open();
    published().onLand = 1;
    published().pickState = 0;
    auto& area = *editor->gameArea;
    tick();

    area.mouseDown (mouseAt (area, { 268.0f, 120.0f }));
    EXPECT_EQ (game().pointerDown.load(), 1);
    // The surface is 536 by 480 and each axis runs from -1 to 1: 268 / 536 * 2 - 1 = 0, and 120 /
    // 480 * 2 - 1 = -0.5.
    EXPECT_FLOAT_EQ (game().pointerX.load(), 0.0f);
    EXPECT_FLOAT_EQ (game().pointerY.load(), -0.5f);
    now += 60;
    area.mouseUp (mouseAt (area, { 268.0f, 120.0f }));
    EXPECT_EQ (game().pointerDown.load(), 0);

    for (int i = 0; i < 11; ++i)
        tick();                         // 363 ms after the release: still waiting
    EXPECT_EQ (game().singClicks.load(), 0);
    // The twelfth tick is 396 ms after the release, so the wait ends somewhere between 363 and 396
    // ms.
    tick();
    EXPECT_EQ (game().singClicks.load(), 1);
}

TEST_F (EditorTimer, SkipPressLearnsEveryHintOnlyWhileTheLinkIsLive)
{
    open();
    auto& area = *editor->gameArea;
    // The skip link's place near the bottom right corner, at (516, 470) on the 536 by 480 surface.
    const juce::Point<float> skip ((float) area.getWidth() - 20.0f, (float) area.getHeight() - 10.0f);

    area.mouseDown (mouseAt (area, skip));          // link not faded in: an ordinary hold
    EXPECT_EQ (game().pointerDown.load(), 1);
    EXPECT_EQ (game().hintsSeen.load(), 0);
    area.mouseUp (mouseAt (area, skip));

    published().hintIndex = 0;
    for (int i = 0; i < 10; ++i)
        tick();
    // The link takes presses only once it has faded in far enough, so the test makes sure of that
    // before it presses.
    ASSERT_GT (area.fade.skipAlpha, 0.3f);
    area.mouseDown (mouseAt (area, skip));
    // 15 sets all four hint bits, the same mask the hints file is written with. The press is used
    // up by the link, so no hold begins.
    EXPECT_EQ (game().hintsSeen.load(), 15);
    EXPECT_EQ (game().pointerDown.load(), 0);
}

TEST_F (EditorTimer, PointerAxesAreClampedToTheSurface)
{
    open();
    auto& area = *editor->gameArea;
    // Unclamped, these would be about -1.19 and 2.75. A drag can leave the surface while the
    // button is down, so both axes are held to their ends.
    area.mouseDrag (mouseAt (area, { -50.0f, 900.0f }));
    EXPECT_FLOAT_EQ (game().pointerX.load(), -1.0f);
    EXPECT_FLOAT_EQ (game().pointerY.load(), 1.0f);
    // The right edge and the top map exactly to 1 and -1, with no clamping needed.
    area.mouseEnter (mouseAt (area, { 536.0f, 0.0f }));
    EXPECT_EQ (game().pointerInside.load(), 1);
    EXPECT_FLOAT_EQ (game().pointerX.load(), 1.0f);
    EXPECT_FLOAT_EQ (game().pointerY.load(), -1.0f);
    area.mouseExit (mouseAt (area, { 600.0f, 0.0f }));
    EXPECT_EQ (game().pointerInside.load(), 0);
}

// The game outlives the window, so whatever input the editor had set must be withdrawn when it
// closes; otherwise the game would go on acting on a pointer that is no longer there, or wait for
// a panel nobody can answer.
TEST_F (EditorTimer, ClosingTheWindowMidHoldLeavesNoPointerInput)
{
    open();
    auto& area = *editor->gameArea;
    area.mouseEnter (mouseAt (area, { 100.0f, 100.0f }));
    area.mouseDown (mouseAt (area, { 100.0f, 100.0f }));
    // Eight ticks are 264 ms, enough for the press to become a long hold.
    for (int i = 0; i < 8; ++i)
        tick();
    ASSERT_EQ (game().longHold.load(), 1);
    editor->showConfirm();
    ASSERT_EQ (game().panelOpen.load(), 1);

    editor.reset();
    EXPECT_EQ (game().pointerDown.load(), 0);
    EXPECT_EQ (game().longHold.load(), 0);
    EXPECT_EQ (game().pointerInside.load(), 0);
    EXPECT_EQ (game().panelOpen.load(), 0);
}
