/*
 * Checks the header row: the mode and tonic menus, the pause button, the light and dark switch,
 * and the press-and-release rule of a header menu. Values written into the published snapshot
 * reach the menus after a timer tick, and a menu choice travels back as a number stored in an
 * atomic request. Menus are examined as lists of items and never shown on screen.
 */
#include "test_editor_support.h"

#include <vector>

using editortest::EditorFixture;

namespace
{
    // Holds copies of what a menu entry shows, so the list can be checked after the menu itself is
    // gone.
    struct Item
    {
        int id;
        juce::String text;
        bool ticked;
    };

    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        // next() has to come before the first getItem(), since the iterator starts ahead of the
        // first entry.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
        return items;
    }
}

class Header : public EditorFixture {};

// An id is the mode's index plus one, because a popup menu keeps 0 for "nothing chosen". The list
// is in scale order, not id order: published mode 4 ticks id 5, "aeol", which stands sixth.
TEST_F (Header, ModeMenuListsIonianToLocrianWithBirdIds)
{
    open();
    published().mode = 4;
    tick();
    const auto items = itemsOf (editor->modeMenuItems());
    const std::vector<std::pair<int, const char*>> expected = {
        { 2, "ion" }, { 4, "dori" }, { 6, "phry" }, { 1, "lyd" }, { 3, "mix" }, { 5, "aeol" }, { 7, "loc" } };
    // ASSERT, because the loop indexes both lists and a short one would be read past its end.
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first) << i;
        EXPECT_EQ (items[i].text, expected[i].second) << i;
        EXPECT_EQ (items[i].ticked, items[i].id == 5) << i;
    }
}

// Ids are the pitch number plus one, from 1 for pitch 0 to 12 for pitch 11. Published tonic 6
// therefore ticks the entry with id 7.
TEST_F (Header, TonicMenuListsTwelvePitchesAndTicksTheCurrent)
{
    open();
    auto items = itemsOf (editor->tonicMenuItems());
    ASSERT_EQ (items.size(), 12u);
    for (const auto& item : items)
        EXPECT_FALSE (item.ticked);          // before any snapshot nothing is ticked

    published().tonic = 6;
    tick();
    items = itemsOf (editor->tonicMenuItems());
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (items[(size_t) k].id, k + 1);
        EXPECT_EQ (items[(size_t) k].ticked, k == 6);
    }
    // Given as UTF-8 bytes through fromUTF8, since juce::String's plain char constructor expects
    // ASCII.
    EXPECT_EQ (items[6].text, juce::String::fromUTF8 ("f\xE2\x99\xAF"));
}

TEST_F (Header, MenuResultsStoreTheRequestAndDismissStoresNothing)
{
    std::atomic<std::int32_t> request { 2 };
    // The request carries over from row to row. 7 stores 6, 0 leaves that 6, 1 stores 0, 12 stores
    // 11, and -1 leaves the 11. A result above zero is stored less one; zero or below changes
    // nothing.
    for (auto [result, stored] : { std::pair { 7, 6 }, { 0, 6 }, { 1, 0 }, { 12, 11 }, { -1, 11 } })
    {
        SkerrowsEditor::takeMenuResult (result, request);
        EXPECT_EQ (request.load(), stored) << result;
    }
}

TEST_F (Header, PauseInTheLiveCopyTogglesAndEndsTheGestureOnlyWhenPausing)
{
    // Pausing works only in the copy that owns the world, so the rest of the test depends on this.
    ASSERT_TRUE (processor.worldOwner);
    open();
    EXPECT_EQ (editor->pauseButton->getTooltip(), "pauses the game but still receives midi");

    auto& g = editor->gameArea->gestures;
    g.press (now, false);
    game().longHold.store (1);
    editor->togglePause();
    EXPECT_EQ (game().paused.load(), 1);
    EXPECT_EQ (game().pointerDown.load(), 0);
    EXPECT_EQ (game().longHold.load(), 0);

    // Set by hand while paused, so that a resume which cleared them would be noticed.
    game().pointerDown.store (1);
    game().longHold.store (1);
    editor->togglePause();
    EXPECT_EQ (game().paused.load(), 0);
    EXPECT_EQ (game().pointerDown.load(), 1);   // resuming touches neither
    EXPECT_EQ (game().longHold.load(), 1);
}

// The fixture's processor was made first and holds the world, so a second one in the same process
// does not own it. Its game is already paused, and the button can neither resume it nor change
// anything else.
TEST_F (Header, PauseInACopyThatIsNotLiveChangesNothing)
{
    SkerrowsProcessor second;
    ASSERT_FALSE (second.worldOwner);
    SkerrowsEditor e (second);
    EXPECT_EQ (e.pauseButton->getTooltip(),
               "this world is already open in another copy of the plugin. only the first one is live");
    ASSERT_EQ (second.game->paused.load(), 1);
    e.togglePause();
    EXPECT_EQ (second.game->paused.load(), 1);
    // Called directly because tick() drives the fixture's editor, not this one.
    e.timerCallback();
    EXPECT_TRUE (e.pauseButton->selected);
}

TEST_F (Header, LightDarkSwitchWritesTheSettingsAndTheClearColour)
{
    const auto settings = ombry::ui::Theme::settingsFile();
    // With no settings file the editor starts in light mode, which the checks below take as their
    // starting point.
    settings.deleteFile();
    open();
    ASSERT_TRUE (editor->theme.light);
    const auto lightPaper = editor->clearColour.load();
    EXPECT_EQ (lightPaper, editor->theme.palette.paper.getARGB());

    editor->switchLightDark();
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_TRUE (settings.loadFileAsString().contains ("name=\"light\" val=\"0\""));
    EXPECT_FALSE (editor->theme.light);
    EXPECT_EQ (editor->clearColour.load(), editor->theme.palette.paper.getARGB());
    EXPECT_NE (editor->clearColour.load(), lightPaper);

    editor->switchLightDark();
    EXPECT_TRUE (editor->theme.light);
    EXPECT_TRUE (settings.loadFileAsString().contains ("name=\"light\" val=\"1\""));
    EXPECT_EQ (editor->clearColour.load(), lightPaper);

    // A new window takes the mode from the file.
    editor->switchLightDark();
    // The third switch left dark in the file. The window is destroyed and built again, so the mode
    // can only have come from there.
    editor.reset();
    open();
    EXPECT_FALSE (editor->theme.light);
}

TEST_F (Header, HeaderMenuClicksOnlyOnAReleaseInside)
{
    open();
    auto& menu = *editor->menuMenu;
    int clicks = 0;
    // Replaces the editor's own handler, so a click is counted and no menu opens.
    menu.onClick = [&clicks] { ++clicks; };
    // Builds an event at the given point in the menu's own coordinates, as if the button had gone
    // down at (5, 5).
    auto at = [&menu] (float x, float y)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &menu, &menu, juce::Time (1000), { 5.0f, 5.0f }, juce::Time (1000), 1, false);
    };
    menu.mouseDown (at (5, 5));
    EXPECT_TRUE (menu.down);
    menu.mouseUp (at (5, 5));
    EXPECT_FALSE (menu.down);
    menu.mouseDown (at (5, 5));
    // The menu is 59 wide, so its last inside column is x = 58.
    menu.mouseUp (at (59, 5));       // x = width is outside
    menu.mouseDown (at (5, 5));
    menu.mouseUp (at (5, -1));
    // Of three presses, only the one released inside counts.
    EXPECT_EQ (clicks, 1);
}
