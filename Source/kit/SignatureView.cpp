/*
 * Draws the word "ombry" against the right edge in the palette's muted colour and tells the owner
 * when it is clicked.
 */
#include "kit/SignatureView.h"

namespace ombry::ui
{

SignatureView::SignatureView (std::function<void()> click, Theme* t)
    : onClick (std::move (click)), theme (t)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("ombry, open the palette");
    setTooltip ("click to edit the colours");
}

void SignatureView::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the bounds does nothing, so dragging away cancels the click.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void SignatureView::paint (juce::Graphics& g)
{
    g.setColour (theme->palette.muted);
    g.setFont (theme->titleFont (11.7f));
    g.drawText ("ombry", getLocalBounds().toFloat(), juce::Justification::centredRight, false);
}

} // namespace ombry::ui
