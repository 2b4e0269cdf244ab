/*
 * Checks which panels may be shown together and when the game is told to wait. Short operations
 * are applied to a fresh editor in sequence, and the resulting visibility, together with
 * panelOpen, mapShown and the map button's state, is compared as one value. Kept things, export
 * and map replace one another and set panelOpen, as does the confirmation; the menu and the sound
 * palette do not. Two further tests cover what opening does to a hold in progress and to the
 * stacking order.
 */
#include "test_editor_support.h"

#include <string>
#include <vector>

using editortest::EditorFixture;

namespace
{
    enum class Op { found, exportPanel, map, confirm, unconfirm, menu, sound, closeFound, closeExport, closeMap };

    /** What is shown after a sequence: kept things, export, map, confirmation, menu, sound
        palette, then panelOpen, mapShown and the map button's lit state. */
    struct Shown
    {
        bool found, exportPanel, map, confirm, menu, sound, panelOpen, mapShown, mapLit;
        // Lets EXPECT_EQ compare whole states. A new field has to be added here, in operator<< and
        // in shown(), or a difference in it goes unnoticed.
        bool operator== (const Shown& o) const
        {
            return found == o.found && exportPanel == o.exportPanel && map == o.map && confirm == o.confirm
                && menu == o.menu && sound == o.sound && panelOpen == o.panelOpen && mapShown == o.mapShown
                && mapLit == o.mapLit;
        }
    };

    // Google Test uses this to print both states when a row fails; without it the output would be
    // raw bytes.
    std::ostream& operator<< (std::ostream& os, const Shown& s)
    {
        return os << "found " << s.found << " export " << s.exportPanel << " map " << s.map << " confirm " << s.confirm
                  << " menu " << s.menu << " sound " << s.sound << " | panelOpen " << s.panelOpen
                  << " mapShown " << s.mapShown << " mapLit " << s.mapLit;
    }

    // The operations run from left to right on a newly opened editor, so an empty list describes
    // the starting state.
    struct Case
    {
        const char* name;
        std::vector<Op> ops;
        Shown expected;
    };
}

class PanelRule : public EditorFixture
{
protected:
    // Goes through the same editor methods that the interface uses, so the rules under test are
    // applied by the editor and not by the test.
    void apply (Op op)
    {
        auto& e = *editor;
        switch (op)
        {
            case Op::found: e.openOverlay (*e.foundPanel); break;
            case Op::exportPanel: e.openOverlay (*e.exportPanel); break;
            case Op::map: e.toggleMap(); break;
            case Op::confirm: e.showConfirm(); break;
            case Op::unconfirm: e.hideConfirm(); break;
            case Op::menu: e.toggleMenu(); break;
            case Op::sound: e.toggleSoundPanel(); break;
            // The recount comes after the hide, so the closed panel no longer counts towards
            // panelOpen. If a confirmation were still up, the flag would stay set.
            case Op::closeFound: e.foundPanel->setVisible (false); e.updatePanelOpen(); break;
            case Op::closeExport: e.exportPanel->setVisible (false); e.updatePanelOpen(); break;
            case Op::closeMap: e.closeMap(); break;
        }
    }

    // The values must follow the order in which Shown declares its fields. They are all bool, so
    // two swapped entries would still compile and merely give wrong comparisons.
    Shown shown() const
    {
        const auto& e = *editor;
        return { e.foundPanel->isVisible(), e.exportPanel->isVisible(), e.mapPanel->isVisible(),
                 e.confirmPanel->isVisible(), e.menuPanel->isVisible(), e.soundPanel->isVisible(),
                 processor.game->panelOpen.load() != 0, e.mapShown.load(), e.mapButton->selected };
    }
};

// The rows follow a few rules. Opening one of kept things, export or map hides the other two and
// the menu. panelOpen is recomputed from what is still shown, not switched on and off: with kept
// things and a confirmation open, closing the confirmation leaves it set, because kept things are
// still there. The sound palette stays through overlays.
TEST_F (PanelRule, OperationSequencesGiveTheShownPanelsAndPanelOpen)
{
    using O = Op;
    //                                                                 found  export map   conf   menu   sound  open   shown  lit
    const std::vector<Case> cases = {
        { "nothing open", {}, { false, false, false, false, false, false, false, false, false } },
        { "kept things open", { O::found }, { true, false, false, false, false, false, true, false, false } },
        { "export replaces kept things", { O::found, O::exportPanel }, { false, true, false, false, false, false, true, false, false } },
        { "map over kept things hides it; panelOpen stays", { O::found, O::map }, { false, false, true, false, false, false, true, true, true } },
        { "map clicked again closes it and clears panelOpen", { O::found, O::map, O::map }, { false, false, false, false, false, false, false, false, false } },
        { "kept things close the map", { O::map, O::found }, { true, false, false, false, false, false, true, false, false } },
        { "menu over the map: both shown, panelOpen stays", { O::map, O::menu }, { false, false, true, false, true, false, true, true, true } },
        { "opening the map hides the menu", { O::menu, O::map }, { false, false, true, false, false, false, true, true, true } },
        { "opening kept things hides the menu", { O::menu, O::found }, { true, false, false, false, false, false, true, false, false } },
        { "menu alone is no overlay", { O::menu }, { false, false, false, false, true, false, false, false, false } },
        { "sound palette alone is no overlay", { O::sound }, { false, false, false, false, false, true, false, false, false } },
        { "sound palette hides the menu", { O::menu, O::sound }, { false, false, false, false, false, true, false, false, false } },
        { "sound palette toggled twice is hidden", { O::sound, O::sound }, { false, false, false, false, false, false, false, false, false } },
        { "confirmation alone counts", { O::confirm }, { false, false, false, true, false, false, true, false, false } },
        { "confirmation closed recomputes", { O::confirm, O::unconfirm }, { false, false, false, false, false, false, false, false, false } },
        { "map closed by its button under the confirmation keeps panelOpen", { O::map, O::confirm, O::map },
          { false, false, false, true, false, false, true, false, false } },
        { "confirmation over kept things, then closed: kept things still count", { O::found, O::confirm, O::unconfirm },
          { true, false, false, false, false, false, true, false, false } },
        { "closing the map by its close clears everything of the map", { O::map, O::closeMap },
          { false, false, false, false, false, false, false, false, false } },
        { "closing export clears panelOpen", { O::exportPanel, O::closeExport }, { false, false, false, false, false, false, false, false, false } },
        { "sound palette stays through overlays", { O::sound, O::found, O::map }, { false, false, true, false, false, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        open();
        for (auto op : c.ops)
            apply (op);
        EXPECT_EQ (shown(), c.expected) << c.name;
        // Destroying the editor also clears panelOpen in the shared game, so a row that ends with
        // a panel open does not affect the next one.
        editor.reset();
    }
}

// Any of the three overlays takes over from the play surface: the hold ends, the waiting click is
// dropped, and the panel rises above its siblings.
TEST_F (PanelRule, OpeningAnOverlayEndsTheGestureAndBringsItToTheFront)
{
    open();
    auto& g = editor->gameArea->gestures;
    for (auto op : { Op::found, Op::exportPanel, Op::map })
    {
        // The map operation is a toggle, so it would close a map that is already open and the
        // checks below would look at a hidden panel.
        if (op == Op::map && editor->mapPanel->isVisible())
            apply (Op::closeMap);
        g.press (now, false);
        g.release (now + 20);                 // a click waiting to sing
        // A click 20 ms long, then a second press 80 ms after its release, so the overlay opens on
        // a gesture that has both a finished click and a hold behind it.
        g.press (now + 100, false);
        // Set directly, because no timer tick runs here to turn the press into a long hold.
        processor.game->longHold.store (1);
        apply (op);
        EXPECT_FALSE (g.held);
        EXPECT_EQ (g.singDeadline, 0u);
        EXPECT_EQ (processor.game->pointerDown.load(), 0);
        EXPECT_EQ (processor.game->longHold.load(), 0);
        auto& r = *editor->root;
        // The cast gives the conditional one common type; the panels are different classes, and
        // their pointers have no other.
        juce::Component* opened = op == Op::found ? editor->foundPanel.get() : op == Op::exportPanel ? editor->exportPanel.get()
                                                                                        : static_cast<juce::Component*> (editor->mapPanel.get());
        // A higher child index is drawn nearer the front. The sound palette begins above the other
        // panels, so being above it shows that the opened panel was moved and not just left in
        // place.
        EXPECT_GT (r.getIndexOfChildComponent (opened), r.getIndexOfChildComponent (editor->soundPanel.get()));
        // Puts a second between rounds, so the next press is not paired with the last one.
        now += 1000;
    }
}

// The opposite of the overlay case: the menu leaves the hold going, and the game still sees the
// pointer as down.
TEST_F (PanelRule, MenuDoesNotTouchThePointer)
{
    open();
    auto& g = editor->gameArea->gestures;
    g.press (now, false);
    editor->toggleMenu();
    EXPECT_TRUE (g.held);
    EXPECT_EQ (processor.game->pointerDown.load(), 1);
}
