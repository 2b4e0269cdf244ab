/*
 * Tests the menu card: its layout, the overlays its buttons open, and the host gestures its
 * controls send. Game state reaches the card through published() followed by tick(), while knobs
 * and the quality choice are driven by simulated mouse events and checked on the processor's
 * parameters. The last test also writes pictures of the menu, confirm and map panels in both
 * themes to the build folder.
 */
#include "test_panels_support.h"

#include "Parameters.h"
#include "editor/shell/Words.h"

using editortest::EditorFixture;
using editortest::GestureCounter;

class MenuCard : public EditorFixture
{
protected:
    // Settings left by an earlier run could start the editor in another theme, and the pictures
    // are named on the assumption that it starts light.
    void SetUp() override { ombry::ui::Theme::settingsFile().deleteFile(); }

    // Turns a parameter id into the index under which GestureCounter keeps its counts. The id must
    // exist, because getParameter gives null for an unknown one.
    int indexOf (const char* id) { return processor.apvts.getParameter (id)->getParameterIndex(); }
};

TEST_F (MenuCard, Layout)
{
    open();
    auto& m = *editor->menuPanel;
    EXPECT_EQ (m.getBounds(), juce::Rectangle<int> (342, 48, 200, 188));

    struct Row { juce::Component* c; juce::Rectangle<int> bounds; };
    // The bottom buttons share the width between margins of 8: 8 + 58 + 5 = 71, 71 + 58 + 5 = 134,
    // and 134 + 58 = 192, which is 200 - 8.
    const Row rows[] = {
        { &m.card, { 0, 0, 200, 188 } },
        { &m.foundButton, { 8, 28, 184, 16 } },
        { &m.levelKnob, { 18, 52, 44, 57 } },
        { &m.densityKnob, { 78, 52, 44, 57 } },
        { &m.fxKnob, { 138, 52, 44, 57 } },
        { &m.exportButton, { 8, 140, 184, 16 } },
        { &m.saveButton, { 8, 164, 58, 16 } },
        { &m.loadButton, { 71, 164, 58, 16 } },
        { &m.newWorldButton, { 134, 164, 58, 16 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (r.c->getBounds(), r.bounds) << r.c->getBounds().toString();

    // The choice ends at the card's right margin and leaves the word "quality" its room.
    const auto q = m.qualityChoice.getBounds();
    EXPECT_EQ (q.getRight(), 192);
    EXPECT_EQ (q.getY(), 116);
    EXPECT_EQ (q.getHeight(), 16);
    const int word = skerrows::LineOfWords (editor->theme.font (9.68f), "quality").roundedWidth();
    EXPECT_GT (word, 10);
    // The left edge depends on the measured font, so it is not a fixed number: a word 40 wide puts
    // the choice at x = 57 and leaves it 135 of width.
    EXPECT_EQ (q.getX(), word + 17);

    for (auto* b : { &m.foundButton, &m.exportButton, &m.saveButton, &m.loadButton, &m.newWorldButton })
        EXPECT_FLOAT_EQ (b->fontSize, 9.07f) << b->text;
    EXPECT_EQ (m.qualityChoice.choices, juce::StringArray ({ "low", "high" }));
}

TEST_F (MenuCard, FoundButtonFollowsTheCount)
{
    open();
    auto& button = editor->menuPanel->foundButton;
    EXPECT_EQ (button.text, "found 0") << "before any snapshot";
    published().foundCount = 12;
    tick();
    EXPECT_EQ (button.text, "found 12");
    // Going back to 0 shows that the label follows the count down as well as up.
    published().foundCount = 0;
    tick();
    EXPECT_EQ (button.text, "found 0");
}

TEST_F (MenuCard, ButtonsOpenTheirOverlays)
{
    // A pointer to member, not to a button, because each round has its own editor and the buttons
    // of the last one are gone.
    struct Row { const char* name; ombry::ui::SmallButton SkerrowsEditor::MenuPanel::* button; bool found, exportShown; };
    const Row rows[] = {
        { "found", &SkerrowsEditor::MenuPanel::foundButton, true, false },
        { "export midi", &SkerrowsEditor::MenuPanel::exportButton, false, true },
    };
    for (const auto& r : rows)
    {
        open();
        editor->toggleMap();
        editor->toggleMenu();
        ASSERT_TRUE (editor->menuPanel->isVisible());
        ((*editor->menuPanel).*(r.button)).onClick();
        EXPECT_EQ (editor->foundPanel->isVisible(), r.found) << r.name;
        EXPECT_EQ (editor->exportPanel->isVisible(), r.exportShown) << r.name;
        EXPECT_FALSE (editor->menuPanel->isVisible()) << r.name;
        EXPECT_FALSE (editor->mapPanel->isVisible()) << r.name;
        EXPECT_FALSE (editor->mapShown.load()) << r.name;
        EXPECT_EQ (game().panelOpen.load(), 1) << r.name;
        editor.reset();
    }
}

TEST_F (MenuCard, EachKnobDragIsOneGestureOnItsParameter)
{
    open();
    auto& m = *editor->menuPanel;
    struct Row { ombry::ui::KnobView* knob; const char* id; };
    const Row rows[] = { { &m.levelKnob, skerrows::id::volume }, { &m.densityKnob, skerrows::id::density },
                         { &m.fxKnob, skerrows::id::fx } };
    const char* ids[] = { skerrows::id::volume, skerrows::id::density, skerrows::id::fx, skerrows::id::quality };

    for (const auto& r : rows)
    {
        auto* parameter = processor.apvts.getParameter (r.id);
        // Set before the counter starts listening, so this change is not counted; the middle of
        // the range leaves the knob room to move up.
        parameter->setValueNotifyingHost (0.5f);
        GestureCounter counter (processor);

        editortest::Mouse mouse { *r.knob };
        const juce::Point<float> centre { 22.0f, 29.0f };
        mouse.down (centre);
        // Up is negative y. Two moves in one press must still give a single begin and a single
        // end.
        mouse.drag (centre + juce::Point<float> (0.0f, -20.0f));
        mouse.drag (centre + juce::Point<float> (0.0f, -40.0f));
        mouse.up (centre + juce::Point<float> (0.0f, -40.0f));

        EXPECT_GT (parameter->getValue(), 0.55f) << r.id << " moved up";
        for (const char* id : ids)
        {
            // Indexing the map adds zero counts for a parameter that sent nothing, which is what
            // the other ids expect.
            const auto c = counter.counts[indexOf (id)];
            const bool mine = std::strcmp (id, r.id) == 0;
            EXPECT_EQ (c.begins, mine ? 1 : 0) << r.id << " dragged, " << id;
            EXPECT_EQ (c.ends, mine ? 1 : 0) << r.id << " dragged, " << id;
            EXPECT_EQ (c.changes > 0, mine) << r.id << " dragged, " << id;
        }
    }
}

TEST_F (MenuCard, QualityClickIsOneGesture)
{
    open();
    auto& choice = editor->menuPanel->qualityChoice;
    auto* parameter = processor.apvts.getParameter (skerrows::id::quality);
    for (int target : { 0, 1, 0 })
    {
        GestureCounter counter (processor);
        editortest::Mouse mouse { choice };
        // A quarter of the width falls in the left half, "low", and three quarters in the right
        // half, "high".
        const float x = (float) choice.getWidth() * (target == 0 ? 0.25f : 0.75f);
        mouse.click ({ x, 8.0f });
        EXPECT_EQ (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())), target);
        const auto c = counter.counts[indexOf (skerrows::id::quality)];
        EXPECT_EQ (c.begins, 1) << target;
        EXPECT_EQ (c.ends, 1) << target;
    }
}

TEST_F (MenuCard, PicturesOfEachPanelInBothThemes)
{
    open();
    published().foundCount = 7;
    tick();
    // Asking fills in the texts; the panel is then hidden so that it appears only in its own
    // picture.
    editor->confirmPanel->ask ("new world", "are you sure you want to start over?", "new world", nullptr);
    editor->confirmPanel->setVisible (false);

    auto& root = *editor->root;
    const auto shoot = [&] (juce::Component& panel, const juce::String& name)
    {
        // One panel is visible at a time, in front of the others, since the snapshot takes the
        // whole root and they would overlap.
        panel.setVisible (true);
        panel.toFront (false);
        const auto image = root.createComponentSnapshot (root.getLocalBounds(), true, 1.5f);
        panel.setVisible (false);
        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile (name);
        // A FileOutputStream on an existing file writes after its old content, so the old picture
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << name;
        return image;
    };

    for (const char* theme : { "light", "dark" })
    {
        const juce::String suffix = juce::String ("-") + theme + ".png";
        const auto menu = shoot (*editor->menuPanel, "panel-menu" + suffix);
        shoot (*editor->confirmPanel, "panel-confirm" + suffix);
        const auto map = shoot (*editor->mapPanel, "panel-map" + suffix);

        // The card's fill where nothing is drawn on it, in this theme.
        const auto panelColour = editor->theme.palette.panel;
        // The snapshot is scaled by 1.5, so root (442, 183) is read at pixel (663, 274). Local y =
        // 135 lies in the gap between the quality choice, ending at 132, and the export button at
        // 140.
        EXPECT_EQ (menu.getPixelAt ((int) (1.5f * (342 + 100)), (int) (1.5f * (48 + 135))), panelColour) << theme;
        EXPECT_EQ (map.getPixelAt ((int) (1.5f * 100), (int) (1.5f * (84 + 385))), panelColour) << theme;
        editor->switchLightDark();
    }
}
