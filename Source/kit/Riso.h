#pragma once

#include "kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The hand-drawn drawing functions. Deterministic: the wobble and grain
    depend only on position, so repaints are stable. Message thread only
    (the tile caches are not locked).
*/
namespace ombry::ui::riso
{

/** Moves a point by the fixed outline wobble (at most 0.32 units per axis). */
juce::Point<float> displace (float x, float y) noexcept;

/** The wobbled polyline strokeRough draws: the path flattened at tolerance
    0.3, each segment split into steps of at most 1.25 units, every point
    displaced. */
juce::Path roughPath (const juce::Path& path);

/** Hand-drawn stroke of any path: roughPath stroked with curved joints and rounded ends. */
void strokeRough (juce::Graphics&, const juce::Path&, juce::Colour, float width);

/** A box: plain (controlFill with a rough keyInk outline) or selected (teal on a pink under-block). */
void box (juce::Graphics&, juce::Rectangle<float>, const Palette&, bool selected, float radius);

/** Dot-screen fill of a rectangle from the cached tile of that colour, spacing and radius. */
void fillDots (juce::Graphics&, juce::Rectangle<float>, juce::Colour, float spacing, float radius);

/** The cached tile behind fillDots, drawn at four times the shown scale; made on first use. */
juce::Image dotTile (juce::Colour, float spacing, float radius);

/** The cached 1024 x 1024 grain image of a mode; made on first use. */
juce::Image grainTile (bool light);

/** Number of images currently cached (dot tiles and grain tiles). */
int cachedTileCount();

/** A tooltip card of size w x h. */
void tooltip (juce::Graphics&, const juce::String& text, int w, int h, const juce::Font&,
              const Palette&, juce::Justification);

/** One popup-menu row. */
void menuItem (juce::Graphics&, juce::Rectangle<int> area, bool isSeparator, bool isActive,
               bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
               const juce::String& shortcutText, const juce::Font&, const Palette&);

/** The background of a popup menu or alert window. */
void menuBackground (juce::Graphics&, int w, int h, const Palette&);

/** The outline of a text field: none while it or a parent is disabled, teal while
    it has the focus and can be edited, key ink otherwise. */
void textEditorOutline (juce::Graphics&, int w, int h, juce::TextEditor&, const Palette&);

} // namespace ombry::ui::riso
