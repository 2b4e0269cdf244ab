#pragma once

#include "kit/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{

/** A segmented choice bound to a parameter whose denormalised value is the
    choice index. A click or a wheel step sets the choice as one host gesture;
    the teal block slides to the current choice. Message thread only.
*/
class SegView : public juce::Component,
                public juce::SettableTooltipClient,
                private juce::Timer
{
public:
    SegView (Theme& theme, juce::RangedAudioParameter& parameter, juce::String label, juce::StringArray choices,
             juce::UndoManager* undoManager = nullptr);
    ~SegView() override;

    std::function<bool (int)> isBlocked;     // true makes a click or wheel step skip that choice
    std::function<int()> indexOverride;      // when set and not negative, the index shown and stepped from

    /** The millisecond counter the wheel's step spacing is measured with. */
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    Theme* theme;
    juce::RangedAudioParameter* parameter;
    juce::String label;
    juce::StringArray choices;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** One 16 ms step of the sliding block; the timer calls it. */
    void timerCallback() override;

    /** The index shown: the override when set and not negative, else the parameter's. */
    int currentIndex() const;

    float getHighlight() const noexcept { return highlight; }
    bool animating() const { return isTimerRunning(); }

    /** The bar's top and height. */
    juce::Rectangle<float> barArea() const;

    static constexpr int frameMs = 16;
    static constexpr float slideStep = 4.0f / 35.0f;
    static constexpr juce::uint32 wheelSpacingMs = 180;

private:
    juce::ParameterAttachment attachment;
    juce::uint32 lastWheelMs = 0;
    float highlight = -1.0f;

    bool blocked (int k) const { return isBlocked && isBlocked (k); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegView)
};

} // namespace ombry::ui
