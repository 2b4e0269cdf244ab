/*
 * Draws the title as two offset copies, shadow first and ink on top, taking both colours from the
 * theme at every paint so that a palette change shows at the next repaint. A click goes to the
 * callback.
 */
#include "kit/TitleView.h"

namespace ombry::ui
{

TitleView::TitleView (std::function<void()> click, Theme* t, juce::String text)
    : onClick (std::move (click)), theme (t), title (std::move (text))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (title + ", switch light or dark");
}

void TitleView::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the bounds does nothing.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void TitleView::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const auto area = getLocalBounds().toFloat();

    g.setFont (theme->titleFont (20.8f));
    g.setColour (p.shadow.withAlpha ((juce::uint8) (p.light ? 0xBF : 0x99)));
    g.drawText (title, area.translated (0.9f, 0.7f), juce::Justification::centredLeft, false);
    g.setColour (p.ink);
    g.drawText (title, area, juce::Justification::centredLeft, false);
}

} // namespace ombry::ui
