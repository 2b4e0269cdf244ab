/*
 * Builds one path in icon units and paints it through a juce::Graphics. Path calls only record
 * points; fill, stroke and clip apply the transform in force at that moment to the whole path,
 * whatever it was when the points went in. Saving keeps the transform and the context state in
 * step, while styles, width, alpha and the path itself carry on across a restore.
 */
#include "picture/things/ThingPainter.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

ThingPainter::ThingPainter (juce::Graphics& context, const juce::AffineTransform& initial,
                            bool paintInOverride, juce::Colour overrideColourToUse)
    : graphics (context),
      transform (initial),
      path(),
      useOverride (paintInOverride),
      overrideColour (overrideColourToUse)
{
    path.setUsingNonZeroWinding (true);
}

ThingPainter::~ThingPainter()
{
    // Context states pushed by our own saves and never restored.
    for (auto n = transformStack.size(); n > 0; --n)
        graphics.restoreState();
}

void ThingPainter::pathBegin()
{
    path.clear();
    hasSegment = false;
}

void ThingPainter::pathMove (float x, float y)
{
    path.startNewSubPath (x, y);
}

void ThingPainter::pathLine (float x, float y)
{
    path.lineTo (x, y);
    hasSegment = true;
}

void ThingPainter::pathQuad (float cx, float cy, float x, float y)
{
    path.quadraticTo (cx, cy, x, y);
    hasSegment = true;
}

void ThingPainter::pathCubic (float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    path.cubicTo (c1x, c1y, c2x, c2y, x, y);
    hasSegment = true;
}

void ThingPainter::pathClose()
{
    if (path.isEmpty())
        return;

    // Path::closeSubPath itself ignores a second close in a row.
    path.closeSubPath();
}

juce::Colour ThingPainter::styleColour (std::uint32_t rgb, float a) noexcept
{
    juce::uint8 byte = 0;
    // NaN fails both tests and keeps the 0 above. An alpha of 0.5 gives 127.5, which rounds to
    // 128.
    if (a >= 1.0f)
        byte = 255;
    else if (a > 0.0f)
        byte = (juce::uint8) std::lround (a * 255.0f);

    return juce::Colour ((juce::uint8) ((rgb >> 16) & 0xff), (juce::uint8) ((rgb >> 8) & 0xff),
                         (juce::uint8) (rgb & 0xff), byte);
}

juce::Colour ThingPainter::paintColour (bool forStroke) const noexcept
{
    if (useOverride)
        return overrideColour;

    return styleColour (forStroke ? strokeRgb : fillRgb, alpha);
}

bool ThingPainter::canPaint() const
{
    // Moves and closes do not set hasSegment, so a path without a drawn segment paints nothing.
    return hasSegment && ! graphics.isClipEmpty();
}

void ThingPainter::fill()
{
    if (! canPaint())
        return;

    graphics.setColour (paintColour (false));
    graphics.fillPath (path, transform);
}

void ThingPainter::stroke()
{
    if (! canPaint())
        return;

    // Stroked in icon units, then filled under the transform, so the width
    // scales with the transform like the coordinates do.
    const float pixelsPerUnit = std::sqrt (std::abs (transform.getDeterminant()))
                              * graphics.getInternalContext().getPhysicalPixelScaleFactor();
    // The scale sets how finely curves are flattened: scaling by 2 and 8 has determinant 16, so 4
    // pixels per unit at a physical factor of 1. The lower limit keeps the accuracy positive when
    // the transform collapses to zero area.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (strokedPath, path, {}, std::max (pixelsPerUnit, 1.0e-3f));
    graphics.setColour (paintColour (true));
    graphics.fillPath (strokedPath, transform);
}

void ThingPainter::clip()
{
    graphics.reduceClipRegion (path, transform);
}

void ThingPainter::save()
{
    transformStack.push_back (transform);
    graphics.saveState();
}

void ThingPainter::restore()
{
    // An unmatched restore is ignored, since popping the context would undo a state that was not
    // saved here.
    if (transformStack.empty())
        return;

    transform = transformStack.back();
    transformStack.pop_back();
    graphics.restoreState();
}

void ThingPainter::rotate (float radians)
{
    // The turn applies to points before the existing transform, so the translation column stays.
    // All four products need the old values, hence the temporaries. A quarter turn of the identity
    // sends (1, 0) to (0, 1).
    const float c = std::cos (radians);
    const float s = std::sin (radians);
    auto& m = transform;
    const float m00 = m.mat00 * c + m.mat01 * s;
    const float m01 = m.mat01 * c - m.mat00 * s;
    const float m10 = m.mat10 * c + m.mat11 * s;
    const float m11 = m.mat11 * c - m.mat10 * s;
    m.mat00 = m00;
    m.mat01 = m01;
    m.mat10 = m10;
    m.mat11 = m11;
}

void ThingPainter::translate (float dx, float dy)
{
    auto& m = transform;
    // The offset is in current icon units: after a scale by 2, moving by 3 shifts the origin by 6.
    m.mat02 += m.mat00 * dx + m.mat01 * dy;
    m.mat12 += m.mat10 * dx + m.mat11 * dy;
}

void ThingPainter::scale (float sx, float sy)
{
    auto& m = transform;
    m.mat00 *= sx;
    m.mat10 *= sx;
    m.mat01 *= sy;
    m.mat11 *= sy;
}

} // namespace skerrows
