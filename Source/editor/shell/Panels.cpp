/*
 * Shows and hides the editor's panels and keeps the game's panelOpen flag in step with them. The
 * flag is recomputed from panel visibility, so each change that concerns it ends in
 * updatePanelOpen. Menu and sound panels are not part of that sum.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/ExportPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"
#include "editor/panels/FoundPanel.h"
#include "editor/panels/SoundPanel.h"
#include "editor/play/GameArea.h"

void SkerrowsEditor::releasePointer()
{
    gameArea->gestures.releasePointer();
}

void SkerrowsEditor::updatePanelOpen()
{
    const bool open = foundPanel->isVisible() || exportPanel->isVisible()
                   || confirmPanel->isVisible() || mapPanel->isVisible();
    processor.game->panelOpen.store (open ? 1 : 0, std::memory_order_release);
}

void SkerrowsEditor::closeMap()
{
    mapPanel->setVisible (false);
    mapShown.store (false, std::memory_order_release);
    if (mapButton->selected)
    {
        mapButton->selected = false;
        mapButton->repaint();
    }
    updatePanelOpen();
}

void SkerrowsEditor::openOverlay (juce::Component& panel)
{
    for (auto* other : std::initializer_list<juce::Component*> { foundPanel.get(), exportPanel.get() })
        if (other != &panel)
            other->setVisible (false);
    if (mapPanel->isVisible())
        closeMap();
    menuPanel->setVisible (false);
    panel.toFront (false);
    // Ends a running hold or pending sing before the panel appears, so neither carries on beneath
    // it.
    releasePointer();
    panel.setVisible (true);
    // Comes after the panel is visible, since closeMap may just have computed 0 from the hidden
    // ones.
    updatePanelOpen();
}

void SkerrowsEditor::openExportPanel()
{
    exportPanel->refresh();
    openOverlay (*exportPanel);
}

void SkerrowsEditor::openFoundPanel()
{
    // The content is chosen before the panel is shown.
    foundPanel->showNewest();
    openOverlay (*foundPanel);
}

void SkerrowsEditor::showConfirm()
{
    confirmPanel->toFront (false);
    confirmPanel->setVisible (true);
    updatePanelOpen();
}

void SkerrowsEditor::hideConfirm()
{
    confirmPanel->setVisible (false);
    updatePanelOpen();
}

void SkerrowsEditor::toggleSoundPanel()
{
    if (soundPanel->isVisible())
    {
        soundPanel->setVisible (false);
        return;
    }
    menuPanel->setVisible (false);
    soundPanel->toFront (false);
    soundPanel->setVisible (true);
}
