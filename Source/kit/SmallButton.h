#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{

/** The kit's text button: a hand-drawn box that lights teal when selected and
    sinks a little while pressed. The owner sets text, selected, fontSize,
    justification, the tooltip and the callbacks directly, then repaints.
    Message thread only.
*/
class SmallButton : public juce::Component,
                    public juce::SettableTooltipClient,
                    private juce::Timer
{
public:
    SmallButton (Theme& theme, juce::String text);
    ~SmallButton() override;

    std::function<void()> onClick;     // a mouse-up inside the button
    std::function<void()> onPress;     // mouse-down
    std::function<void()> onRelease;   // every mouse-up, before onClick
    float fontSize = 8.47f;
    juce::Justification justification = juce::Justification::centred;
    Theme* theme;
    juce::String text;
    bool selected = false;
    bool hover = false;
    bool pressed = false;
    float press = 0.0f;                // animated press amount, 0 at rest

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One 16 ms animation step; the timer calls it. */
    void timerCallback() override;

    /** True while the press animation runs. */
    bool animating() const { return isTimerRunning(); }

    static constexpr int frameMs = 16;
    static constexpr float pressStep = 4.0f / 15.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallButton)
};

} // namespace ombry::ui
