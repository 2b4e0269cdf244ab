#pragma once

#include "PluginEditor.h"

/** The card that frames the whole-world map. The map window stays transparent: the render
    thread draws the map there while mapShown is set. A press on the card outside "close"
    is swallowed, so it neither closes the map nor reaches the play surface. Message thread. */
class SkerrowsEditor::MapPanel : public juce::Component
{
public:
    explicit MapPanel (ombry::ui::Theme& theme);

    ombry::ui::SmallButton closeButton;
    ombry::ui::Theme* theme;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    /** The map window on the card. */
    static juce::Rectangle<int> mapWindow() { return { 8, 28, 504, 336 }; }

    static constexpr int width = 520;
    static constexpr int height = 396;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapPanel)
};
