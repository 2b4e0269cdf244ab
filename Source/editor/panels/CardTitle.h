#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace skerrows
{

/** A card's title: ink, the title font at 16, left-aligned and vertically centred in
    (8, 5, width - 16, 20), never shortened with an ellipsis. */
void drawCardTitle (juce::Graphics&, const ombry::ui::Theme&, const juce::String& title, int cardWidth);

/** The card's words at 9.68 in the theme's sans font. */
juce::Font cardWordFont (const ombry::ui::Theme&);

} // namespace skerrows
