#pragma once

#include "PluginEditor.h"
#include "kit/KnobView.h"
#include "kit/Panel.h"
#include "kit/SegView.h"

/** The card the header's "menu" shows: the kept-things button with its count, the level,
    density and fx knobs, the picture quality choice and the world commands. The editor
    fills the buttons' onClick. Message thread. */
class SkerrowsEditor::MenuPanel : public juce::Component
{
public:
    MenuPanel (ombry::ui::Theme& theme, juce::AudioProcessorValueTreeState& parameters);

    ombry::ui::Theme* theme;
    ombry::ui::Panel card;
    ombry::ui::SmallButton foundButton, exportButton, saveButton, loadButton, newWorldButton;
    ombry::ui::KnobView levelKnob, densityKnob, fxKnob;
    ombry::ui::SegView qualityChoice;

    /** Replaces the found button's text when it differs, and repaints it. */
    void setFoundText (const juce::String& text);

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    static constexpr int width = 200;
    static constexpr int height = 188;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPanel)
};
