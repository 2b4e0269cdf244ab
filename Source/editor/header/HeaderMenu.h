#pragma once

#include "PluginEditor.h"

/** A header drop-down: a hand-drawn box with its label and a chevron, lit while
    hovered or pressed. Keeps no text: label() is asked at every paint. Message thread. */
class SkerrowsEditor::HeaderMenu : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    explicit HeaderMenu (ombry::ui::Theme* theme);

    std::function<juce::String()> label;
    /** A mouse-up inside the widget. */
    std::function<void()> onClick;
    ombry::ui::Theme* theme;
    bool hover = false;
    bool down = false;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderMenu)
};

namespace skerrows::header
{

/** The mode menu's items from ionian to locrian, as bird indices. */
constexpr int modeMenuOrder[7] = { 1, 3, 5, 0, 2, 4, 6 };

/** Pitch name of a tonic; "d" when none was seen (negative), the last name above 11. */
juce::String tonicName (int tonic);

/** Mode abbreviation of a bird index; "ion" when none was seen (negative), "loc" above 6. */
juce::String modeName (int mode);

} // namespace skerrows::header
