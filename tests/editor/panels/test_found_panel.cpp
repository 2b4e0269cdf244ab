/*
 * Checks a panel that lists found things one at a time, with arrows to step through them, a travel
 * button and a home link. Tests write finds into the editor's published state and run a timer
 * tick, after which the panel's list, caption and buttons are compared with what the finds imply.
 * Clicks go the other way: they leave their results in the shared game input, as a selected thing,
 * a flight request or a home click count. The last tests cover mouse handling and layout.
 */
#include "../test_editor_support.h"

#include "editor/panels/FoundPanel.h"
#include "editor/shell/Words.h"

#include <string>
#include <vector>

using editortest::EditorFixture;

namespace
{
    struct Find { int index, order; };

    // Builds an event by hand at a position relative to the component, so the mouse handlers can
    // be called without a real pointer.
    juce::MouseEvent mouseAt (juce::Component& c, float x, float y)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time (1000), { x, y }, juce::Time (1000), 1, false);
    }
}

class FoundPanelTest : public EditorFixture
{
protected:
    SkerrowsEditor::FoundPanel& panel() { return *editor->foundPanel; }

    /** Publishes the finds (index, found order) and runs one timer tick. */
    void publish (const std::vector<Find>& finds, bool village = false)
    {
        auto& s = published();
        // Clears the former finds first, so that a shorter list replaces a longer one instead of
        // adding to it.
        for (auto& t : s.things)
            t.found = 0;
        for (const auto& f : finds)
        {
            s.things[f.index].found = 1;
            s.things[f.index].order = (std::uint8_t) f.order;
        }
        s.villageExists = village ? 1 : 0;
        // The panel picks up the published state on a tick, so its list is not compared before
        // this.
        tick();
    }

    static std::vector<Find> inOrder (int n)
    {
        std::vector<Find> finds;
        // Indices run 10, 17, 24 and so on, so no index equals its position and mixing up the two
        // makes a test fail.
        for (int i = 0; i < n; ++i)
            finds.push_back ({ 10 + 7 * i, i });
        return finds;
    }
};

TEST_F (FoundPanelTest, KeptListIsInFoundOrderThenByIndex)
{
    open();
    EXPECT_EQ (panel().getBounds(), SkerrowsEditor::centredOnGameArea (300, 262));
    // Things 5 and 12 share order 1, so the lower index goes first.
    publish ({ { 70, 3 }, { 5, 1 }, { 99, 0 }, { 12, 1 }, { 40, 2 } });
    EXPECT_EQ (panel().kept, (std::vector<int> { 99, 5, 12, 40, 70 }));
}

TEST_F (FoundPanelTest, CaptionArrowsAndTravelFollowTheList)
{
    struct Case { int count; const char* caption; bool arrows; float travelAlpha; bool travelClicks; };
    // The list returns to empty in the last row, to show that the arrows and travel are switched
    // off again and not just off at the start.
    const Case cases[] = {
        { 0, "nothing kept yet", false, 0.38f, false },
        { 1, "1 of 1", false, 1.0f, true },
        { 4, "1 of 4", true, 1.0f, true },
        { 0, "nothing kept yet", false, 0.38f, false },
    };

    open();
    for (const auto& c : cases)
    {
        publish (inOrder (c.count));
        auto& p = panel();
        EXPECT_EQ (p.caption(), juce::String (c.caption)) << c.count;
        EXPECT_EQ (p.previous.isVisible(), c.arrows) << c.count;
        EXPECT_EQ (p.next.isVisible(), c.arrows) << c.count;
        EXPECT_NEAR (p.travel.getAlpha(), c.travelAlpha, 0.003f) << c.count;
        bool self = false, children = false;
        p.travel.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, c.travelClicks) << c.count;
        EXPECT_EQ (children, c.travelClicks) << c.count;
        EXPECT_EQ (p.shownThing(), c.count > 0 ? 10 : -1);
    }
}

TEST_F (FoundPanelTest, ArrowsWrapAndSelectTheShownThing)
{
    open();
    publish (inOrder (4));
    auto& p = panel();
    p.current = 3;

    struct Step { bool forward; int current; };
    const Step steps[] = { { true, 0 }, { false, 3 }, { false, 2 }, { true, 3 }, { true, 0 } };
    for (const auto& s : steps)
    {
        // Reset before each click, so that a value left by the previous step cannot pass for this
        // one. From position 3 of 4, a step forward wraps to 0, and a step back from there wraps
        // to 3.
        game().selectedThing.store (-1);
        (s.forward ? p.next : p.previous).onClick();
        EXPECT_EQ (p.current, s.current);
        EXPECT_EQ (game().selectedThing.load(), p.kept[(size_t) s.current]);
        EXPECT_EQ (p.caption(), juce::String (s.current + 1) + " of 4");
    }
}

TEST_F (FoundPanelTest, EmptyListArrowsAndTravelDoNothing)
{
    open();
    editor->openFoundPanel();
    publish ({});
    auto& p = panel();
    // The selection is reset after opening, so a change seen below has to come from the buttons.
    game().selectedThing.store (-1);
    p.previous.onClick();
    p.next.onClick();
    p.travel.onClick();
    EXPECT_EQ (p.current, 0);
    EXPECT_EQ (game().selectedThing.load(), -1);
    EXPECT_EQ (game().flyToThing.load(), -1);
    EXPECT_TRUE (p.isVisible()) << "travel with nothing kept leaves the panel open";
}

TEST_F (FoundPanelTest, NewFindKeepsTheShownOneAndOpeningShowsTheNewest)
{
    open();
    publish (inOrder (5));
    auto& p = panel();
    p.current = 2;
    auto six = inOrder (6);
    // The new find goes to the end of the list, so position 2 still shows the same thing. Opening
    // then moves to the last position, index 10 + 7 * 5 = 45.
    publish (six);
    EXPECT_EQ (p.current, 2);
    EXPECT_EQ (p.caption(), "3 of 6");

    editor->toggleMenu();
    game().selectedThing.store (-1);
    editor->openFoundPanel();
    EXPECT_EQ (p.caption(), "6 of 6");
    EXPECT_EQ (game().selectedThing.load(), six.back().index);
    EXPECT_TRUE (p.isVisible());
    EXPECT_FALSE (editor->menuPanel->isVisible());
    EXPECT_EQ (game().panelOpen.load(), 1);
}

TEST_F (FoundPanelTest, ShrinkingListClampsTheShownPosition)
{
    open();
    publish (inOrder (6));
    auto& p = panel();
    p.current = 5;
    // Position 5 does not exist in a list of 3, so it drops to the last one, 2. With an empty list
    // it rests at 0, where there is nothing to show, and shownThing() returns -1.
    publish (inOrder (3));
    EXPECT_EQ (p.current, 2);
    publish ({});
    EXPECT_EQ (p.current, 0);
    EXPECT_EQ (p.shownThing(), -1);
}

TEST_F (FoundPanelTest, TravelAndHomePostTheirRequestsAndClose)
{
    open();
    publish (inOrder (3));
    auto& p = panel();
    EXPECT_FALSE (p.home.isVisible());

    editor->openFoundPanel();
    // Opening shows the newest find, at position 2; one step back gives position 1, which is index
    // 17.
    p.previous.onClick();
    p.travel.onClick();
    EXPECT_EQ (game().flyToThing.load(), 10 + 7);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (game().panelOpen.load(), 0);

    publish (inOrder (3), true);
    EXPECT_TRUE (p.home.isVisible());
    editor->openFoundPanel();
    // Home clicks are counted up, so the test compares with the value before the click.
    const int clicks = game().homeClicks.load();
    p.home.onClick();
    EXPECT_EQ (game().homeClicks.load(), clicks + 1);
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (game().panelOpen.load(), 0);

    editor->openFoundPanel();
    p.close.onClick();
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (game().panelOpen.load(), 0);
}

TEST_F (FoundPanelTest, ArrowAndLinkClickOnlyOnReleaseInside)
{
    open();
    auto& p = panel();
    std::vector<ThinClickable*> widgets { &p.previous, &p.next, &p.home };
    for (auto* w : widgets)
    {
        int clicks = 0;
        // Replaces the panel's own handlers, so that clicks are counted and have no other effect.
        w->onClick = [&clicks] { ++clicks; };
        const float wd = (float) w->getWidth(), ht = (float) w->getHeight();
        struct Up { float x, y; int clicks; };
        // The counts are cumulative. The right and bottom edges lie outside: a release at x =
        // width adds nothing, while one at width - 1 and height - 1 raises the count from 1 to 2.
        const Up ups[] = { { 1.0f, 1.0f, 1 }, { wd, 1.0f, 1 }, { 1.0f, ht, 1 }, { -1.0f, 1.0f, 1 }, { wd - 1.0f, ht - 1.0f, 2 } };
        for (const auto& u : ups)
        {
            w->mouseEnter (mouseAt (*w, 1.0f, 1.0f));
            w->mouseDown (mouseAt (*w, 1.0f, 1.0f));
            EXPECT_TRUE (w->pressed);
            w->mouseUp (mouseAt (*w, u.x, u.y));
            EXPECT_FALSE (w->pressed);
            EXPECT_EQ (clicks, u.clicks) << u.x << ", " << u.y;
        }
        EXPECT_TRUE (w->hover);
        w->mouseExit (mouseAt (*w, -5.0f, -5.0f));
        EXPECT_FALSE (w->hover);
    }
}

TEST_F (FoundPanelTest, HomeLinkSitsAtTheTopRightByItsInk)
{
    open();
    auto& p = panel();
    // The link is as wide as its text plus 4 and ends 8 from the right edge, at 292, in line with
    // travel at 202 + 90 and next at 258 + 34.
    const int d = skerrows::LineOfWords (editor->theme.titleFont (16.0f), "home").roundedWidth() + 4;
    EXPECT_GT (d, 10);
    EXPECT_EQ (p.home.getBounds(), juce::Rectangle<int> (300 - d - 8, 5, d, 20));
    EXPECT_EQ (p.travel.getBounds(), juce::Rectangle<int> (202, 236, 90, 16));
    EXPECT_EQ (p.next.getBounds(), juce::Rectangle<int> (258, 204, 34, 20));
}
