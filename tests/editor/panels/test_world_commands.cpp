/*
 * Drives the save, load and new-world commands through the editor, with the file dialog replaced
 * by a function that answers from a struct the test fills in. A click or command calls the hook,
 * the hook calls back with a file, and the outcome is read from the files in the folder and from
 * the game's atomics, such as worldPending, panelOpen and seedRequest. The hook belongs to the
 * editor, so it goes in after the editor is opened. Audio must have run before a save that is
 * expected to write anything.
 */
#include "test_panels_support.h"

#include <map>
#include <vector>

using editortest::contentOf;
using editortest::EditorFixture;
using editortest::SaveCase;
using editortest::textBytes;

namespace
{
    /** Stands in for the dialog: records each launch and answers at once with the file set. */
    struct FakeChooser
    {
        // One entry per launch, so the size is also the number of dialogs opened.
        std::vector<int> flags;
        // A default-constructed File means the dialog was cancelled.
        juce::File answer;
        std::function<void (const juce::File&)> held;   // set instead of answering when hold is on
        bool hold = false;
    };
}

// The hook reaches chooser through this, so a test may assign a fresh FakeChooser at any time and
// the hook already installed will use it.
class WorldCommands : public editortest::FolderFixture
{
protected:
    // The hook is lost with the editor that holds it, so a test that reopens the window has to
    // come through here again.
    void openWithChooser()
    {
        open();
        // With hold off, done runs before the hook returns. The whole command has then finished by
        // the time onClick or saveGame returns, and a test can check its results on the next line
        // without pumping messages.
        editor->runFileChooser = [this] (juce::FileChooser&, int flags, std::function<void (const juce::File&)> done)
        {
            chooser.flags.push_back (flags);
            if (chooser.hold)
                chooser.held = std::move (done);
            else
                done (chooser.answer);
        };
    }

    /** Audio has run, so the published world is the game's own. */
    void startAudio()
    {
        processor.prepareToPlay (48000.0, 512);
        editortest::runBlocks (processor, 4);
    }

    /** The bytes a save of the current world writes. */
    juce::String worldBytes()
    {
        // Written beside the folder rather than in it, and deleted after reading, so it does not
        // turn up when a test checks what the folder holds.
        const auto f = folder.getSiblingFile ("veltrane-reference.skerrows");
        // EXPECT rather than ASSERT: a failing ASSERT does a plain return, which does not compile
        // in a function that returns a value.
        EXPECT_TRUE (processor.saveWorldTo (f));
        const auto bytes = contentOf (f);
        f.deleteFile();
        return bytes;
    }

    FakeChooser chooser;
};

// Runs the rows one after another in a single test, with a new editor for each row. A row goes
// through click, dialog answer, overwrite question if there is one, reply, and then a check of the
// folder.
TEST_F (WorldCommands, SaveDialogResults)
{
    // What a save writes, by what is in the folder and what the dialog answers; a reply is
    // the button clicked on the overwrite question, when one is asked.
    using R = SaveCase::Reply;
    const auto none = R::none, ok = R::ok, cancel = R::cancel;
    // A marker used in the lists of files afterwards. The bytes it stands for are known only once
    // audio has run, so they are passed to the folder check separately as expectedWorld.
    const char* world = "<world>";
    // Columns: name, files before, the dialog's answer (nullptr cancels), whether the overwrite
    // question appears, the reply to it, files after. The question depends on the name after its
    // extension is changed: "old.txt" becomes old.skerrows, which exists, so it asks; "reef.txt"
    // becomes reef.skerrows, which does not, so it saves at once.
    const std::vector<SaveCase> cases = {
        { "cancelled", {}, nullptr, false, none, {} },
        { "a new name gets the extension", {}, "reef", false, none, { { "reef.skerrows", world } } },
        { "a new name with it", {}, "reef.skerrows", false, none, { { "reef.skerrows", world } } },
        { "another extension is replaced; that file is not touched", { { "reef.txt", "notes" } }, "reef.txt", false, none,
          { { "reef.txt", "notes" }, { "reef.skerrows", world } } },
        { "an existing world, replaced", { { "old.skerrows", "old" } }, "old.skerrows", true, ok,
          { { "old.skerrows", world } } },
        { "an existing world, kept", { { "old.skerrows", "old" } }, "old.skerrows", true, cancel,
          { { "old.skerrows", "old" } } },
        { "another extension over an existing world asks about the world", { { "old.skerrows", "old" } }, "old.txt",
          true, cancel, { { "old.skerrows", "old" } } },
        { "a folder of the name", { { "deep.skerrows", "<folder>" } }, "deep", false, none,
          { { "deep.skerrows", "<folder>" } } },
        { "a folder that cannot be made: its parent is a file", { { "flat", "file" } }, "flat/inner/reef", false, none,
          { { "flat", "file" } } },
    };

    for (const auto& c : cases)
    {
        // Google Test calls SetUp once for the whole test, so the loop repeats it to prepare for
        // each row.
        SetUp();
        chooser = {};
        openWithChooser();
        startAudio();
        // No blocks run between here and the save, so the world stands still and the saved file
        // can be compared byte for byte.
        const auto expectedWorld = worldBytes();

        editortest::makeFiles (folder, c.before);

        chooser.answer = c.answer != nullptr ? folder.getChildFile (c.answer) : juce::File();
        editor->menuPanel->saveButton.onClick();

        // ASSERT because flags[0] is read next, which would be out of bounds if no dialog had been
        // launched.
        ASSERT_EQ (chooser.flags.size(), 1u) << c.name;
        // A dialog's own warning would concern the typed name, such as "old.txt", while the file
        // replaced is old.skerrows. The editor therefore asks through its confirmation panel once
        // the final name is known.
        EXPECT_EQ (chooser.flags[0] & juce::FileBrowserComponent::warnAboutOverwriting, 0)
            << c.name << ": the dialog does not ask about the name typed";
        EXPECT_EQ (chooser.flags[0], juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);

        auto& confirm = *editor->confirmPanel;
        EXPECT_EQ (confirm.isVisible(), c.asks) << c.name;
        if (c.asks)
        {
            // The question has to name the file that would be replaced: for the answer "old.txt"
            // that is old.skerrows.
            const auto target = chooser.answer.withFileExtension (".skerrows").getFileName();
            EXPECT_TRUE (confirm.message.contains (target)) << c.name << ": " << confirm.message;
            EXPECT_EQ (game().panelOpen.load(), 1) << c.name;
            // The rows that ask all begin with old.skerrows holding "old", so the fixed text fits
            // each of them.
            EXPECT_EQ (contentOf (chooser.answer.withFileExtension (".skerrows")), textBytes ("old"))
                << c.name << ": nothing is written before the answer";
            (c.reply == R::ok ? confirm.okButton : confirm.cancelButton).onClick();
            // Both replies close the question and let the world run on; they differ in what the
            // folder holds afterwards.
            EXPECT_FALSE (confirm.isVisible());
            EXPECT_EQ (game().panelOpen.load(), 0) << c.name;
        }

        editortest::expectFolderHolds (folder, c.after, world, expectedWorld, c.name);
        editor.reset();
    }
}

// The answer is a usable new name in an existing folder, so the missing startAudio call is what
// keeps the file from being written. No question appears either, since the target does not exist.
TEST_F (WorldCommands, SaveBeforeAudioHasRunWritesNothing)
{
    openWithChooser();
    chooser.answer = folder.getChildFile ("early");
    editor->saveGame();
    EXPECT_FALSE (folder.getChildFile ("early.skerrows").exists());
    EXPECT_FALSE (editor->confirmPanel->isVisible());
}

// A load only stages the world, by setting worldPending; the game takes it up when blocks run. No
// blocks run inside the loop, so the flag shows directly whether the file was accepted.
TEST_F (WorldCommands, LoadDialogResults)
{
    openWithChooser();
    startAudio();
    const auto good = folder.getChildFile ("good.skerrows");
    ASSERT_TRUE (processor.saveWorldTo (good));
    folder.getChildFile ("short.skerrows").replaceWithText ("not a world");
    folder.getChildFile ("inside.skerrows").createDirectory();

    struct Row { const char* answer; bool staged; };
    const Row rows[] = {
        { nullptr, false },             // cancelled: the empty file
        { "missing.skerrows", false },  // cancelled: a file that does not exist
        { "inside.skerrows", false },   // a folder
        { "short.skerrows", false },    // the loader's checks refuse it
        { "good.skerrows", true },
    };
    for (const auto& r : rows)
    {
        chooser.flags.clear();
        // Cleared by hand because no audio runs here to use up a staged world, and a flag left
        // over from one row would count for the next.
        game().worldPending.store (0);
        chooser.answer = r.answer != nullptr ? folder.getChildFile (r.answer) : juce::File();
        editor->menuPanel->loadButton.onClick();
        ASSERT_EQ (chooser.flags.size(), 1u);
        EXPECT_EQ (chooser.flags[0], juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
        // Any nonzero value counts as staged.
        EXPECT_EQ (game().worldPending.load() != 0, r.staged) << (r.answer != nullptr ? r.answer : "(empty)");
    }
}

// Leaves the dialog unanswered so that the editor can be looked at while it is open: the menu
// stays up and panelOpen stays 0, so the game does not wait.
TEST_F (WorldCommands, DialogsLeaveTheMenuAndTheWorldRunning)
{
    openWithChooser();
    chooser.hold = true;
    editor->toggleMenu();
    // The second click overwrites chooser.held, so the save's callback is dropped without ever
    // being called.
    for (auto* button : { &editor->menuPanel->saveButton, &editor->menuPanel->loadButton })
    {
        button->onClick();
        EXPECT_TRUE (editor->menuPanel->isVisible());
        EXPECT_EQ (game().panelOpen.load(), 0);
    }
}

// A dialog can outlive the window that launched it. The callback is kept, the editor destroyed,
// and the callback then run with a usable name; audio has run, so a save would have had a world to
// write.
TEST_F (WorldCommands, AnswerAfterTheEditorHasGoneDoesNothing)
{
    openWithChooser();
    startAudio();
    chooser.hold = true;
    editor->saveGame();
    // Calling an empty std::function throws, so the test stops here if the hook was never reached.
    ASSERT_TRUE (chooser.held != nullptr);
    editor.reset();
    chooser.held (folder.getChildFile ("late"));
    EXPECT_FALSE (folder.getChildFile ("late.skerrows").exists());
}

// Saves a world, replaces it with a new one, loads the first back and saves it again under another
// name. Equal bytes in the two files show that nothing was lost on the way.
TEST_F (WorldCommands, SaveAndLoadThroughTheDialogRoundTripTheWorld)
{
    openWithChooser();
    startAudio();
    chooser.answer = folder.getChildFile ("one");
    editor->saveGame();
    const auto one = folder.getChildFile ("one.skerrows");
    ASSERT_TRUE (one.existsAsFile());

    editor->newWorld();
    // newWorld only asks; the OK button makes the request, and the blocks after it let the game
    // act on it.
    editor->confirmPanel->okButton.onClick();
    editortest::runBlocks (processor, 10);
    // Without this check the final comparison would also pass if neither the new world nor the
    // load had done anything.
    EXPECT_NE (worldBytes(), contentOf (one)) << "a new world";

    // Paused, the adopting tick only publishes, so nothing moves on after the adoption.
    game().paused.store (1);
    chooser.answer = one;
    editor->loadGame();
    editortest::runBlocks (processor, 2);
    // Zero means the game has taken the staged world. Saving sooner would write the world that was
    // there before.
    ASSERT_EQ (game().worldPending.load(), 0);

    chooser.answer = folder.getChildFile ("two.txt");
    editor->saveGame();
    EXPECT_EQ (contentOf (folder.getChildFile ("two.skerrows")), contentOf (one));
    EXPECT_FALSE (folder.getChildFile ("two.txt").exists());
}

// Opens as much as can be open at once and starts a hold, then checks that asking alone already
// closes all of it. The answer decides only whether the click count and the seed change.
TEST_F (WorldCommands, NewWorldAsksThenStartsOrLeavesTheWorld)
{
    for (const bool confirmed : { false, true })
    {
        openWithChooser();
        auto& e = *editor;
        e.toggleMap();
        // Shown directly because openOverlay would close the map, and the test wants all three up
        // together. The menu comes last, since opening the map hides it.
        e.foundPanel->setVisible (true);
        e.exportPanel->setVisible (true);
        e.toggleMenu();
        auto& g = e.gameArea->gestures;
        g.press (now, false);
        // Read on each pass, because both passes share one processor and its counters carry over.
        const int clicks = game().newWorldClicks.load();
        const int seed = game().seedRequest.load();

        e.menuPanel->newWorldButton.onClick();

        EXPECT_FALSE (e.foundPanel->isVisible());
        EXPECT_FALSE (e.exportPanel->isVisible());
        EXPECT_FALSE (e.mapPanel->isVisible());
        EXPECT_FALSE (e.mapShown.load());
        EXPECT_FALSE (e.mapButton->selected);
        EXPECT_FALSE (e.menuPanel->isVisible());
        EXPECT_FALSE (g.held) << "the gesture ends";
        EXPECT_EQ (game().pointerDown.load(), 0);
        ASSERT_TRUE (e.confirmPanel->isVisible());
        EXPECT_EQ (e.confirmPanel->title, "new world");
        EXPECT_EQ (e.confirmPanel->message, "are you sure you want to start over?");
        EXPECT_EQ (e.confirmPanel->okButton.text, "new world");
        EXPECT_EQ (game().panelOpen.load(), 1) << "the world waits for the answer";

        (confirmed ? e.confirmPanel->okButton : e.confirmPanel->cancelButton).onClick();

        EXPECT_FALSE (e.confirmPanel->isVisible());
        EXPECT_EQ (game().panelOpen.load(), 0);
        // The count rises by one on OK and stays put on cancel, so the game can notice a request
        // by comparing counts.
        EXPECT_EQ (game().newWorldClicks.load(), clicks + (confirmed ? 1 : 0)) << confirmed;
        if (confirmed)
            EXPECT_EQ (game().seedRequest.load() & 1, 1) << "the seed is odd";
        else
            EXPECT_EQ (game().seedRequest.load(), seed);
        editor.reset();
    }
}

// Asks for eight worlds in a row. No blocks run between them, so each seed is read straight from
// the request before the next one overwrites it.
TEST_F (WorldCommands, NewWorldSeedsDiffer)
{
    openWithChooser();
    std::vector<int> seeds;
    for (int i = 0; i < 8; ++i)
    {
        editor->newWorld();
        editor->confirmPanel->okButton.onClick();
        seeds.push_back (game().seedRequest.load());
        EXPECT_EQ (seeds.back() & 1, 1);
    }
    // std::unique drops only neighbouring duplicates, so the seeds are sorted first. It returns
    // the old end when nothing was dropped: 3, 5, 9 gives the end, 3, 5, 5 gives one before it.
    std::sort (seeds.begin(), seeds.end());
    EXPECT_EQ (std::unique (seeds.begin(), seeds.end()), seeds.end());
}
