/*
 * Paints a text button and runs its mouse handling and press animation. The mouse handlers set
 * hover and pressed, while the timer, started on both press and release, moves the press amount
 * toward 1 or 0 for paint() to show as a slight shrink. A release runs onRelease first, then
 * onClick if it ended inside.
 */
#include "kit/SmallButton.h"

#include "kit/Motion.h"
#include "kit/Riso.h"

namespace ombry::ui
{

SmallButton::SmallButton (Theme& t, juce::String label) : theme (&t), text (std::move (label))
{
}

SmallButton::~SmallButton()
{
    stopTimer();
}

void SmallButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void SmallButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void SmallButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    startTimer (frameMs);
    repaint();
    // Called last, so no member is touched after the callback returns.
    if (onPress)
        onPress();
}

void SmallButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    startTimer (frameMs);
    repaint();

    // The callbacks may delete this button.
    juce::Component::SafePointer<SmallButton> safe (this);
    // Worked out before onRelease, which may resize or delete the button.
    const auto p = e.getPosition();
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight();

    if (onRelease)
        onRelease();

    // The pointer is tested first so that onClick, a member, is not read from a deleted button.
    if (safe != nullptr && inside && onClick)
        onClick();
}

void SmallButton::timerCallback()
{
    // The target is chosen anew on each tick, so a release midway turns back from the current
    // amount.
    if (Motion::stepToward (press, pressed ? 1.0f : 0.0f, pressStep))
        stopTimer();

    repaint();
}

void SmallButton::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float w1 = juce::jmax (w - 1.0f, 0.0f);
    const float h1 = juce::jmax (h - 1.0f, 0.0f);

    if (press > 0.001f)
    {
        const float s = 1.0f - 0.04f * press;
        // The translation keeps the centre still while scaling. At full press s is 0.96; for a
        // width of 100 the shift is 0.04 * 50 = 2, and the centre maps to 50 * 0.96 + 2 = 50.
        g.addTransform (juce::AffineTransform::scale (s).translated ((1.0f - s) * (w1 / 2.0f + 0.5f),
                                                                      (1.0f - s) * (h1 / 2.0f + 0.5f)));
    }

    riso::box (g, { 0.0f, 0.0f, w, h }, p, selected, 1.5f);

    if (hover || pressed)
    {
        if (selected)
        {
            g.setColour (p.onAccent.withAlpha ((juce::uint8) (pressed ? 0x38 : 0x1A)));
            g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (w1 - 1.2f, 0.0f), juce::jmax (h1 - 1.0f, 0.0f), 1.0f);
        }
        else
        {
            g.setColour (p.highlightFill.withAlpha ((juce::uint8) (pressed ? 0xF2 : 0x8C)));
            g.fillRoundedRectangle (1.5f, 1.5f, juce::jmax (w1 - 2.0f, 0.0f), juce::jmax (h1 - 2.0f, 0.0f), 1.0f);
        }
    }

    g.setColour (selected ? p.onAccent : p.buttonText);
    g.setFont (theme->font (fontSize));

    // Text that is not centred gets a margin of 6 units on each side.
    const auto area = justification == juce::Justification::centred
                          ? juce::Rectangle<float> (0.0f, 0.0f, w, h)
                          : juce::Rectangle<float> (6.0f, 0.0f, juce::jmax (w - 12.0f, 0.0f), h);
    g.drawText (text, area, justification, false);
}

} // namespace ombry::ui
