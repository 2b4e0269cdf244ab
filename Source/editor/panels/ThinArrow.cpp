/*
 * Draws two thin clickable widgets, a line arrow and a text link, on a base that turns mouse
 * events into hover and pressed flags. Each flag change asks for a repaint, and the paint methods
 * choose colour, stroke width or underline from those flags. The click is reported through onClick
 * on release, not on press.
 */
#include "editor/panels/ThinArrow.h"

#include "editor/shell/Words.h"

ThinClickable::ThinClickable (ombry::ui::Theme& t) : theme (&t)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ThinClickable::mouseEnter (const juce::MouseEvent&) { hover = true; repaint(); }
void ThinClickable::mouseExit (const juce::MouseEvent&) { hover = false; repaint(); }
void ThinClickable::mouseDown (const juce::MouseEvent&) { pressed = true; repaint(); }

void ThinClickable::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    const auto at = e.getPosition();
    // The bounds are half open: a widget 40 wide accepts x from 0 to 39. The callback comes last,
    // after pressed is cleared, so nothing here touches the widget once it has run.
    if (at.x >= 0 && at.x < getWidth() && at.y >= 0 && at.y < getHeight() && onClick)
        onClick();
}

//==============================================================================
ThinArrow::ThinArrow (ombry::ui::Theme& t, bool pointsRight) : ThinClickable (t), right (pointsRight) {}

void ThinArrow::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth(), c = (float) getHeight() / 2.0f;

    juce::Path arrow;
    arrow.startNewSubPath (4.0f, c);
    arrow.lineTo (w - 4.0f, c);
    // At width 40 a right arrow has its tip at 36 and its barbs at 31.5; a left one has 4 and 8.5.
    const float tip = right ? w - 4.0f : 4.0f;
    const float back = right ? w - 8.5f : 8.5f;
    arrow.startNewSubPath (back, c - 3.5f);
    arrow.lineTo (tip, c);
    arrow.lineTo (back, c + 3.5f);

    // Pressed outranks hover, since both are normally set during a press.
    g.setColour (pressed ? p.focusOutline : (hover ? p.ink : p.label));
    g.strokePath (arrow, juce::PathStrokeType (pressed || hover ? 1.0f : 0.75f, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

//==============================================================================
SerifLink::SerifLink (ombry::ui::Theme& t, juce::String linkText, float fontSize)
    : ThinClickable (t), text (std::move (linkText)), size (fontSize)
{
}

int SerifLink::inkWidth() const
{
    return skerrows::LineOfWords (theme->titleFont (size), text).roundedWidth() + 4;
}

void SerifLink::paint (juce::Graphics& g)
{
    const auto colour = pressed ? theme->palette.focusOutline : theme->palette.ink;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (colour);
    g.setFont (theme->titleFont (size));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centredRight, false);

    if (hover && ! pressed)
        g.fillRect (juce::Rectangle<float> (2.0f, h - 2.0f, w - 2.0f, 0.75f));
}
