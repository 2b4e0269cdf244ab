/*
 * Turns header clicks into panel changes and requests to the game. The key and mode menus are
 * built from the last seen values and shown asynchronously, and a choice is stored in one of the
 * game's atomics. Pausing writes its flag directly, while the map and menu toggles take their
 * state from the panel's own visibility.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/ExportPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"
#include "editor/header/HeaderMenu.h"
#include "editor/panels/FoundPanel.h"
#include "editor/shell/Root.h"

juce::String SkerrowsEditor::tonicLabel() const { return skerrows::header::tonicName (lastTonic); }
juce::String SkerrowsEditor::modeLabel() const { return skerrows::header::modeName (lastMode); }

void SkerrowsEditor::switchLightDark()
{
    theme.toggleLight();
    lookAndFeel.refresh();
    // Copied after the toggle so it comes from the new palette; as an atomic ARGB value it can be
    // read without touching the theme.
    clearColour.store (theme.palette.paper.getARGB(), std::memory_order_release);
    root->repaint();
}

void SkerrowsEditor::toggleMap()
{
    const bool show = ! mapPanel->isVisible();
    if (show)
    {
        foundPanel->setVisible (false);
        exportPanel->setVisible (false);
        mapPanel->toFront (false);
        menuPanel->setVisible (false);
        releasePointer();
    }

    mapPanel->setVisible (show);
    mapShown.store (show, std::memory_order_release);
    if (mapButton->selected != show)
    {
        mapButton->selected = show;
        mapButton->repaint();
    }
    updatePanelOpen();
}

juce::PopupMenu SkerrowsEditor::tonicMenuItems() const
{
    juce::PopupMenu menu;
    // JUCE returns 0 for a dismissed menu, so ids start at 1: pitch 0 has id 1 and pitch 11 has id
    // 12.
    for (int k = 0; k < 12; ++k)
        menu.addItem (k + 1, skerrows::header::tonicName (k), true, k == lastTonic);
    return menu;
}

juce::PopupMenu SkerrowsEditor::modeMenuItems() const
{
    juce::PopupMenu menu;
    // The id carries the bird index, not the row: the first row is bird 1 with id 2, so picking it
    // requests 1.
    for (int bird : skerrows::header::modeMenuOrder)
        menu.addItem (bird + 1, skerrows::header::modeName (bird), true, bird == lastMode);
    return menu;
}

void SkerrowsEditor::takeMenuResult (int result, std::atomic<std::int32_t>& request)
{
    // Undoes the id shift, so result 3 stores 2; a dismissed menu leaves the request as it was.
    if (result >= 1)
        request.store (result - 1, std::memory_order_release);
}

void SkerrowsEditor::showRequestMenu (juce::PopupMenu menu, juce::Component& target, int minWidth,
                                      std::atomic<std::int32_t>& request)
{
    menu.setLookAndFeel (&lookAndFeel);
    // The menu can outlast the editor. The request is held by reference, so it is touched only
    // after the editor is known to be alive.
    juce::Component::SafePointer<SkerrowsEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (minWidth),
                        [safe, &request] (int r)
                        {
                            if (safe != nullptr)
                                takeMenuResult (r, request);
                        });
}

void SkerrowsEditor::pickKey()
{
    showRequestMenu (tonicMenuItems(), *tonicMenu, 44, processor.game->tonicRequest);
}

void SkerrowsEditor::pickBird()
{
    showRequestMenu (modeMenuItems(), *modeMenu, 50, processor.game->birdRequest);
}

void SkerrowsEditor::togglePause()
{
    auto& paused = processor.game->paused;
    const bool was = paused.load (std::memory_order_acquire) != 0;

    // A copy that is not live stays paused.
    if (! processor.worldOwner)
        return;

    paused.store (was ? 0 : 1, std::memory_order_release);
    if (! was)
        releasePointer();
}

void SkerrowsEditor::toggleMenu()
{
    menuPanel->setVisible (! menuPanel->isVisible());
    if (menuPanel->isVisible())
        menuPanel->toFront (false);
}
