#pragma once

#include "Picture.h"
#include "picture/things/ThingPainter.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace skerrows
{

/** Sets the context colour of a pass: the colour given in the colour pass, the opaque depth
    grey in the depth pass. */
inline void usePassColour (Picture::Pass& pass, juce::Colour colour)
{
    pass.g.setColour (pass.depth ? pass.depthColour : colour);
}

/** 0xRRGGBB (top byte ignored) with an alpha byte from clamp (alpha, 0, 1), rounded;
    NaN counts as 0. */
inline juce::Colour rgbWithAlpha (std::uint32_t rgb, float alpha) noexcept
{
    return ThingPainter::styleColour (rgb, alpha);
}

/** A figure canvas over a pass: figures are drawn in their own local units through
    `transform`, and `alpha` fades the whole figure in the colour pass. In the depth pass every
    colour call selects the pass's opaque depth grey, whatever the alpha.

    Transform calls compose on the local side, as a 2-D drawing canvas does: after translate,
    rotate, scale a point is first scaled, then rotated, then translated. Nothing of the
    context's own state is saved by save and restore.

    Built on the stack by each painter, GL render thread (or a test's thread) only. */
struct LifeCanvas
{
    LifeCanvas (Picture::Pass& target, const juce::AffineTransform& initial, float figureAlpha);

    Picture::Pass* pass;
    juce::AffineTransform transform;
    std::vector<juce::AffineTransform> stack;
    float alpha;

    /** Fills an ellipse of radii |rx|, |ry| around (x, y), turned by angle radians. */
    void ell (float x, float y, float rx, float ry, float angle);

    /** Fills SVG path data (M, L, C, Z). */
    void fill (const char* svg);

    /** Fills a path given in local units. */
    void fill (const juce::Path& path);

    /** Fills the closed polygon of the flat list (x0, y0, x1, y1, ...). */
    void poly (std::initializer_list<float> xy);

    /** Strokes a segment, curved joints and rounded ends; the width is in local units. */
    void line (float x0, float y0, float x1, float y1, float width);

    /** Strokes a path given in local units, curved joints and rounded ends; the width is in
        local units. */
    void stroke (const juce::Path& path, float width);

    /** The colour of what follows: rgb at clamp (alpha x factor, 0, 1) in the colour pass,
        the depth grey in the depth pass. */
    void colour (std::uint32_t rgb, float factor = 1.0f);

    void save() { stack.push_back (transform); }
    void restore();

    void translate (float dx, float dy) { transform = juce::AffineTransform::translation (dx, dy).followedBy (transform); }
    void rotate (float a) { transform = juce::AffineTransform::rotation (a).followedBy (transform); }
    void scale (float sx, float sy) { transform = juce::AffineTransform::scale (sx, sy).followedBy (transform); }

    /** Turns what follows by a radians about (px, py). */
    void rotateAbout (float a, float px, float py)
    {
        translate (px, py);
        rotate (a);
        translate (-px, -py);
    }

private:
    juce::Path scratch;
};

} // namespace skerrows
