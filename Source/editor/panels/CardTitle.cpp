/*
 * Holds the title drawing and the word font for cards, with size and position fixed here so that
 * panels using them look alike.
 */
#include "editor/panels/CardTitle.h"

namespace skerrows
{

void drawCardTitle (juce::Graphics& g, const ombry::ui::Theme& theme, const juce::String& title, int cardWidth)
{
    g.setColour (theme.palette.ink);
    g.setFont (theme.titleFont (16.0f));
    g.drawText (title, juce::Rectangle<int> (8, 5, cardWidth - 16, 20), juce::Justification::centredLeft, false);
}

juce::Font cardWordFont (const ombry::ui::Theme& theme)
{
    return theme.font (9.68f);
}

} // namespace skerrows
