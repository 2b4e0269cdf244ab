/*
 * Lays out text once with its baseline at y = 0 and keeps outline and bounds together, so callers
 * can measure first and then move the path into place.
 */
#include "editor/shell/Words.h"

namespace skerrows
{

LineOfWords::LineOfWords (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto b = glyphs.getBoundingBox (i, 1, true);
        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
            bounds = bounds.isEmpty() ? b : bounds.getUnion (b);
    }
    glyphs.createPath (path);
}

} // namespace skerrows
