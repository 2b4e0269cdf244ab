#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace skerrows
{

/** One line of text laid out at the origin: its glyphs as one path and the union of its
    glyph bounds, glyphs of zero width or height ignored (empty when there are none). */
struct LineOfWords
{
    LineOfWords (const juce::Font&, const juce::String&);

    juce::Path path;
    juce::Rectangle<float> bounds;

    /** The bounds' width rounded to the nearest integer, 0 for no glyphs. */
    int roundedWidth() const { return juce::roundToInt (bounds.getWidth()); }
};

} // namespace skerrows
