/*
 * Tests the map card in an open editor: which component lies under a press, what closing resets,
 * and what the card paints. The render thread draws the map itself, so the card must leave a
 * transparent window, local x 8 to 511 and y 28 to 363, inside a frame one unit wide. Each test
 * calls open() before it touches the editor.
 */
#include "test_panels_support.h"

using editortest::EditorFixture;

class MapCard : public EditorFixture {};

TEST_F (MapCard, PressesOnTheCardAreSwallowed)
{
    open();
    editor->toggleMap();
    ASSERT_TRUE (editor->mapPanel->isVisible());
    // The rows below are root positions that follow from these bounds, so a moved card stops the
    // test here. Local (8, 28), the window's first pixel, is root (28, 112), and x = 19 is one
    // unit left of the card.
    ASSERT_EQ (editor->mapPanel->getBounds(), juce::Rectangle<int> (20, 84, 520, 396));

    auto& root = *editor->root;
    auto* map = editor->mapPanel.get();
    auto* close = &editor->mapPanel->closeButton;

    // Root positions: the card's corners and title, the map window, the frame, the close button.
    struct Row { int x, y; juce::Component* target; };
    const Row rows[] = {
        { 21, 85, map }, { 538, 478, map }, { 40, 95, map },
        { 28, 112, map }, { 280, 282, map }, { 531, 447, map },
        { 27, 111, map }, { 441, 460, map }, { 442, 457, map },
        { 442, 458, close }, { 531, 471, close },
        { 19, 84, editor->gameArea.get() },
    };
    for (const auto& r : rows)
        EXPECT_EQ (root.getComponentAt (r.x, r.y), r.target) << r.x << "," << r.y;

    // A press on the card does nothing: the map stays, the game sees no pointer.
    editortest::Mouse m { *map };
    m.down ({ 100.0f, 100.0f });
    m.up ({ 100.0f, 100.0f });
    EXPECT_TRUE (map->isVisible());
    EXPECT_TRUE (editor->mapShown.load());
    EXPECT_EQ (game().panelOpen.load(), 1);
    EXPECT_EQ (game().pointerDown.load(), 0);
    EXPECT_FALSE (editor->gameArea->gestures.held);
}

TEST_F (MapCard, CloseClosesTheMap)
{
    open();
    editor->toggleMap();
    editor->mapPanel->closeButton.onClick();
    EXPECT_FALSE (editor->mapPanel->isVisible());
    EXPECT_FALSE (editor->mapShown.load());
    EXPECT_FALSE (editor->mapButton->selected);
    EXPECT_EQ (game().panelOpen.load(), 0);
}

TEST_F (MapCard, TheMapWindowStaysClearAndIsFramed)
{
    ombry::ui::Theme::settingsFile().deleteFile();
    open();
    auto& map = *editor->mapPanel;
    // Cleared to transparent, so alpha 0 after painting means that nothing drew on that pixel.
    juce::Image image (juce::Image::ARGB, 520, 396, true);
    {
        juce::Graphics g (image);
        map.paintEntireComponent (g, true);
    }
    const auto& p = editor->theme.palette;
    EXPECT_EQ (image.getPixelAt (260, 200).getAlpha(), 0) << "the render thread's map shows through";
    EXPECT_EQ (image.getPixelAt (8, 28).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (511, 363).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (200, 380), p.panel) << "the card around it";
    EXPECT_EQ (image.getPixelAt (300, 27), p.outline) << "the frame one unit outside the window";
    EXPECT_EQ (image.getPixelAt (512, 200), p.outline);
}
