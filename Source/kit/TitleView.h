#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{

/** The product title in the serif italic with its pink shadow; a click on it
    asks the owner to switch light and dark. */
class TitleView : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    TitleView (std::function<void()> onClick, Theme* theme, juce::String title);

    std::function<void()> onClick;
    Theme* theme;
    juce::String title;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleView)
};

} // namespace ombry::ui
