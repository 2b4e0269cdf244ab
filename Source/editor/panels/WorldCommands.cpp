/*
 * Runs the save, load and new world commands of the editor. Save and load open a file chooser and
 * carry on in a callback, which hands the chosen file to a take method that checks it before the
 * processor writes or reads. Starting over, or saving onto an existing file, goes through the
 * confirm panel first, and the work sits in the lambda given to it.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/ExportPanel.h"
#include "editor/panels/FoundPanel.h"
#include "editor/panels/MenuPanel.h"

namespace
{
    const char* const worldExtension = ".skerrows";

    /** The message thread's own generator, seeded randomly on first use. */
    juce::Random& seedSource()
    {
        thread_local juce::Random random = []
        {
            juce::Random r;
            r.setSeedRandomly();
            return r;
        }();
        return random;
    }
}

void SkerrowsEditor::saveGame()
{
    const auto initial = processor.worldFolder().getChildFile (juce::String ("my world") + worldExtension);
    fileChooser = std::make_unique<juce::FileChooser> ("save this world", initial, juce::String ("*") + worldExtension,
                                                       true, false, nullptr);
    // The chooser answers later, when the editor may be gone; the safe pointer is then null and
    // the answer is dropped.
    juce::Component::SafePointer<SkerrowsEditor> safe (this);
    runFileChooser (*fileChooser, saveFlags, [safe] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->takeSaveResult (chosen);
    });
}

void SkerrowsEditor::takeSaveResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The extension is forced before the existence test, so the test sees the name really written:
    // "a.txt" becomes "a.skerrows".
    const auto target = chosen.withFileExtension (worldExtension);
    if (! target.exists())
    {
        processor.saveWorldTo (target);
        return;
    }

    // A folder of that name cannot be replaced by a world.
    if (target.isDirectory())
        return;

    // The target is captured by value because this call returns before the question is answered.
    confirmPanel->askReplace ("save this world", target, [this, target] { processor.saveWorldTo (target); });
    updatePanelOpen();
}

void SkerrowsEditor::loadGame()
{
    fileChooser = std::make_unique<juce::FileChooser> ("open a saved world", processor.worldFolder(),
                                                       juce::String ("*") + worldExtension, true, false, nullptr);
    juce::Component::SafePointer<SkerrowsEditor> safe (this);
    runFileChooser (*fileChooser, loadFlags, [safe] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->takeLoadResult (chosen);
    });
}

void SkerrowsEditor::takeLoadResult (const juce::File& chosen)
{
    if (chosen != juce::File() && chosen.existsAsFile())
        processor.loadWorldFrom (chosen);
}

void SkerrowsEditor::newWorld()
{
    foundPanel->setVisible (false);
    updatePanelOpen();
    exportPanel->setVisible (false);
    updatePanelOpen();
    closeMap();
    menuPanel->setVisible (false);
    releasePointer();

    // The world stops stepping while the question is open.
    auto& game = *processor.game;
    // This store must follow the updatePanelOpen calls above, which recompute the flag from the
    // visible panels and could set it back to 0.
    game.panelOpen.store (1, std::memory_order_release);

    confirmPanel->ask ("new world", "are you sure you want to start over?", "new world", [&game]
    {
        // Setting the lowest bit keeps the seed from being 0; 6 becomes 7. The seed is stored
        // before the click is counted, so a reader that acquires the new count also sees its seed.
        game.seedRequest.store (seedSource().nextInt() | 1, std::memory_order_release);
        game.newWorldClicks.fetch_add (1, std::memory_order_acq_rel);
    });
}
