#pragma once

#include "PluginEditor.h"

/** The 560 by 560 design surface, parent of every widget, scaled as a whole to the window.
    Paints paper and dots around the play surface and a hand-drawn frame, and the grain
    over its children outside the play surface. Takes no mouse input of its own. */
class SkerrowsEditor::Root : public juce::Component
{
public:
    explicit Root (ombry::ui::Theme* theme);

    ombry::ui::Theme* theme;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Root)
};
