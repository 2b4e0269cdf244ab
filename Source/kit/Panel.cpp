/*
 * Paints a card back to front, fill, rough outline, then caption, reading the theme's palette at
 * each paint so that a changed colour shows at the next repaint.
 */
#include "kit/Panel.h"

#include "kit/Riso.h"

namespace ombry::ui
{

Panel::Panel (Theme* t, juce::String text) : theme (t), caption (std::move (text))
{
}

void Panel::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setColour (p.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    juce::Path outline;
    // The half-unit inset keeps the one-unit stroke's nominal width inside the bounds.
    outline.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f);
    riso::strokeRough (g, outline, p.keyInk, 1.0f);

    g.setColour (p.text);
    g.setFont (theme->font (10.89f));
    g.drawText (caption, juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, 14.0f), juce::Justification::centredLeft, false);
}

} // namespace ombry::ui
