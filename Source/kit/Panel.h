#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombry::ui
{

/** The card behind a panel's controls: a rounded panel fill with a hand-drawn
    outline and a caption at the top left. It only paints. */
class Panel : public juce::Component
{
public:
    Panel (Theme* theme, juce::String caption);

    Theme* theme;
    juce::String caption;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace ombry::ui
