#pragma once

#include "kit/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ombry::ui
{

/** A rotary knob bound to one host parameter. Drags, wheel steps, the reset
    to the default and typed entry reach the host as gestures through a
    juce::ParameterAttachment; host automation moves the knob. Designed for a
    44 x 57 component: caption on top, a 30-unit knob, the value text below.
    Message thread only.
*/
class KnobView : public juce::Component,
                 public juce::SettableTooltipClient,
                 private juce::Timer
{
public:
    KnobView (Theme& theme, juce::RangedAudioParameter& parameter, juce::String label,
              juce::UndoManager* undoManager = nullptr);
    ~KnobView() override;

    std::function<void (bool)> onActive;                          // told when the knob becomes active or inactive
    std::function<juce::String()> valueText;                      // value caption; the parameter's text when unset
    std::function<int()> accentIndex;                             // 1..4 picks an accent pair, 0 none
    std::function<float()> modulation;                            // outer arc 0..1, drawn only with an accent
    std::function<bool (const juce::MouseEvent&)> interceptPress; // true consumes a press (no drag)

    Theme* theme;
    juce::RangedAudioParameter* parameter;
    juce::String label;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** One 16 ms animation step (hover fade and the reset); the timer calls it. */
    void timerCallback() override;

    /** Opens the typed-entry field over the value text, replacing an open one. */
    void beginTyping();

    /** Closes the field; with commit, a text that reads as a value is set as one gesture. */
    void endTyping (bool commit);

    /** Animates to the parameter's default (or sets it at once under reduced motion). */
    void resetToDefault();

    /** The open typed-entry field, or null. */
    juce::TextEditor* textField() const noexcept { return editor.get(); }

    bool isDragging() const noexcept { return dragging; }
    bool isResetting() const noexcept { return resetting; }
    bool isActive() const noexcept { return active; }
    float getHoverAmount() const noexcept { return hoverAmount; }
    bool animating() const { return isTimerRunning(); }

    /** The accent pair in use (1..4), 0 for none; out-of-range answers are clamped. */
    int currentAccent() const;

    /** True when the text reads as a value of the parameter (a choice name,
        a yes/no word for a switch, otherwise a leading number). */
    static bool textReadsAsValue (const juce::RangedAudioParameter&, const juce::String& text);

    static constexpr int frameMs = 16;
    static constexpr float hoverStep = 8.0f / 45.0f;
    static constexpr float resetStep = 1.0f / 16.25f;
    static constexpr float dragScale = 0.006f;
    static constexpr float fineDragScale = 0.0012f;
    static constexpr float wheelScale = 0.08f;

private:
    juce::ParameterAttachment attachment;
    std::unique_ptr<juce::TextEditor> editor;
    float dragStartValue = 0.0f;
    bool pressIntercepted = false;
    bool pressOnText = false;
    bool closingEditor = false;
    bool dragging = false;
    bool resetting = false;
    bool active = false;
    bool hovered = false;
    float hoverAmount = 0.0f;
    float resetFrom = 0.0f, resetTo = 0.0f;
    float resetProgress = 0.0f;
    juce::uint32 typingSession = 0;   // tells a late close of an old field from the open one

    float value() const { return parameter->getValue(); }
    void setAsPartOfGesture (float normalised);
    void setAsCompleteGesture (float normalised);
    void stopReset();
    void updateActive();
    void ensureTimer();
    float knobLeft() const { return ((float) getWidth() - 30.0f) / 2.0f; }
    bool onValueText (juce::Point<int> p) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobView)
};

} // namespace ombry::ui
