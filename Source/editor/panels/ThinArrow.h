#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shared mouse rule of the thin widgets: enter/exit set hover, down/up set pressed, each
    repaints; an up inside the widget's own bounds then clicks. Message thread. */
class ThinClickable : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    explicit ThinClickable (ombry::ui::Theme& theme);

    std::function<void()> onClick;
    ombry::ui::Theme* theme;
    bool hover = false;
    bool pressed = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThinClickable)
};

/** A thin line arrow pointing left or right. */
class ThinArrow : public ThinClickable
{
public:
    ThinArrow (ombry::ui::Theme& theme, bool right);

    bool right;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThinArrow)
};

/** A text link in the title face, right-aligned, underlined while hovered. */
class SerifLink : public ThinClickable
{
public:
    SerifLink (ombry::ui::Theme& theme, juce::String text, float size);

    juce::String text;
    float size;

    /** The link's width: the ink of its text on one line, rounded, plus 4. */
    int inkWidth() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SerifLink)
};
