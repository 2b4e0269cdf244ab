/*
 * Declares a clickable text component that borrows its theme and hands clicks to a callback
 * supplied by its owner.
 */
#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{

/** The maker's signature "ombry", right-aligned in the serif italic. */
class SignatureView : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    SignatureView (std::function<void()> onClick, Theme* theme);

    std::function<void()> onClick;
    // Not owned, and read on every paint without a null check, so it must outlive the view.
    Theme* theme;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignatureView)
};

} // namespace ombry::ui
