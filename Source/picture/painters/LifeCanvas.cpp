/*
 * Draws the parts of a figure in local units, mapping each path through the current transform as
 * it is filled. The transform moves with the header's calls and is kept on a stack, while colour
 * goes straight to the context and therefore outlives a restore. Ellipses and strokes are built in
 * the same scratch path, so its contents last only until the next such call.
 */
#include "picture/painters/LifeCanvas.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

LifeCanvas::LifeCanvas (Picture::Pass& target, const juce::AffineTransform& initial, float figureAlpha)
    : pass (&target), transform (initial), alpha (figureAlpha)
{
}

void LifeCanvas::ell (float x, float y, float rx, float ry, float angle)
{
    rx = std::abs (rx);
    ry = std::abs (ry);
    scratch.clear();
    scratch.addEllipse (-rx, -ry, 2.0f * rx, 2.0f * ry);
    pass->g.fillPath (scratch, juce::AffineTransform::rotation (angle).translated (x, y).followedBy (transform));
}

void LifeCanvas::fill (const char* svg)
{
    fill (juce::Drawable::parseSVGPath (svg));
}

void LifeCanvas::fill (const juce::Path& path)
{
    pass->g.fillPath (path, transform);
}

void LifeCanvas::poly (std::initializer_list<float> xy)
{
    pass->poly (xy, transform);
}

void LifeCanvas::line (float x0, float y0, float x1, float y1, float width)
{
    juce::Path segment;
    segment.startNewSubPath (x0, y0);
    segment.lineTo (x1, y1);
    stroke (segment, width);
}

void LifeCanvas::stroke (const juce::Path& path, float width)
{
    if (pass->g.getClipBounds().isEmpty())
        return;

    // Stroked in local units, then filled under the transform, so the width scales with the
    // figure like its coordinates do.
    const float pixelsPerUnit = std::sqrt (std::abs (transform.getDeterminant()));
    // The scale tells JUCE how finely to flatten curves for their size in pixels; the floor keeps
    // it above zero when the transform has collapsed.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (scratch, path, {}, std::max (pixelsPerUnit, 1.0e-3f));
    pass->g.fillPath (scratch, transform);
}

void LifeCanvas::colour (std::uint32_t rgb, float factor)
{
    if (pass->depth)
        pass->g.setColour (pass->depthColour);
    else
        pass->g.setColour (rgbWithAlpha (rgb, alpha * factor));
}

void LifeCanvas::restore()
{
    // An unmatched restore keeps the current transform, since back() on an empty vector is
    // undefined.
    if (stack.empty())
        return;

    transform = stack.back();
    stack.pop_back();
}

} // namespace skerrows
