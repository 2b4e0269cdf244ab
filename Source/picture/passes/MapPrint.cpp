/*
 * Sizes the map and paints it in software, as a plain function of the isle table and a snapshot.
 * World positions are wrapped, then scaled by kx and ky to image pixels. The layers go from back
 * to front: sea bands, shallows, land, then the player's marker. Shallows and land take their
 * shores from the same helper, so both skip the same rows and agree on position and size.
 */
#include "picture/passes/MapPrint.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

namespace skerrows::map
{

const std::uint8_t land[6][3] = {
    { 221, 187, 116 }, { 127, 148, 64 }, { 139, 136, 156 },
    { 241, 244, 246 }, { 178, 99, 58 }, { 220, 151, 168 }
};

frame::Size imageSizeFor (int width, int height) noexcept
{
    // Wide viewports are reduced to 1100 pixels across with the proportions kept: 2200 x 1400
    // becomes 1100 x 700. The width test avoids dividing by zero, and neither side goes below 2.
    const double a = width > 0 ? std::min (1100.0 / width, 1.0) : 1.0;
    return { std::max (2, frame::roundPixels (a * width)), std::max (2, frame::roundPixels (a * height)) };
}

frame::Area viewportFor (double s, int editorHeight) noexcept
{
    // At s = 1 and an editor height of 800 this gives x 28, y 352, width 504 and height 336, the
    // same 3:2 shape as the 63000 x 42000 world.
    const int height = frame::roundPixels (336.0 * s);
    return { frame::roundPixels (28.0 * s), editorHeight - frame::roundPixels (112.0 * s) - height,
             frame::roundPixels (504.0 * s), height };
}

namespace
{
    bool finite (float v) noexcept { return std::isfinite (v); }

    std::uint8_t mixed (double from, double to, double p) noexcept
    {
        return (std::uint8_t) frame::roundPixels (from + (to - from) * p);
    }
}

void paintMap (juce::Image& image, const IsleTable& isles, const Snapshot& s)
{
    if (! image.isValid())
        return;

    image.clear (image.getBounds());
    juce::Graphics g (image);
    const auto iw = (float) image.getWidth(), ih = (float) image.getHeight();
    const float kx = iw / 63000.0f, ky = ih / 42000.0f;

    // Sea: warmer blue in the middle, pale toward the poles.
    for (int j = 0; j < 24; ++j)
    {
        // v is the band's distance from the middle. q ramps up over the inner 64% of the way to
        // the edge, and p takes over beyond that: the top band has 2v = 0.958, so q = 1, p = 0.88
        // and red is about 153.
        const double v = std::fabs ((j + 0.5) / 24.0 - 0.5);
        const double p = std::clamp ((2.0 * v - 0.64) / 0.36, 0.0, 1.0);
        const double q = std::clamp (2.0 * v / 0.64, 0.0, 1.0);
        g.setColour (juce::Colour (mixed (91 + 17 * q, 159, p), mixed (111 + 23 * q, 180, p), mixed (168 + 14 * q, 210, p)));
        // Each band extends half a pixel past both edges, so no seam shows where they meet at
        // fractional rows.
        g.fillRect (juce::Rectangle<float> (0.0f, ih * (float) j / 24.0f - 0.5f, iw, ih / 24.0f + 1.0f));
    }

    // The live isles, wrapped into the world; a row of any non-finite value is left out.
    struct Shore { float x, y, r, phase; int type; };
    auto shoreOf = [&] (int row, Shore& out)
    {
        const auto& isle = isles[(size_t) row];

        // The negated comparison rejects a NaN radius along with zero and negative ones.
        if (s.isleStates[row].gone != 0 || ! (isle.radius > 0.0f) || ! finite (isle.radius)
            || ! finite (isle.x) || ! finite (isle.z) || ! finite (isle.phase))
            return false;

        // The smallest radius drawn, so that little isles stay visible: at 1100 pixels wide it is
        // about 5.3 up to the village row and 2.3 after it. The clamped type below keeps the index
        // into land within its six rows.
        const float m = (row <= villageIsle ? 0.0048f : 0.0021f) * iw;
        out = { kx * wrapXf (isle.x), ky * wrapZf (isle.z), std::max (3.4f * kx * isle.radius, m), isle.phase,
                std::clamp (isle.type, 0, 5) };
        return true;
    };

    g.setColour (juce::Colour (0x3daacdd6u));

    for (int row = 0; row < numIsles; ++row)
    {
        Shore sh {};

        if (! shoreOf (row, sh))
            continue;

        const float f = row <= villageIsle ? 2.3f : 1.9f;

        // Three translucent ellipses overlap, so the tint builds up toward the shore. All shallows
        // are painted before any land, so none can tint a neighbouring isle.
        for (const float scale : { 1.0f, 0.72f, 0.45f })
        {
            const float r = f * sh.r * scale;
            g.fillEllipse (sh.x - r, sh.y - r, 2.0f * r, 2.0f * r);
        }
    }

    for (int row = 0; row < numIsles; ++row)
    {
        Shore sh {};

        if (! shoreOf (row, sh))
            continue;

        juce::Path outline;

        for (int k = 0; k < 18; ++k)
        {
            const float a = 6.2832f * (float) k / 18.0f;
            // The factor stays between 0.22 and 1.22, so the radius is never negative and the
            // outline does not cross itself. It depends only on the angle and the isle's phase, so
            // the coast keeps its shape between repaints.
            const float rho = sh.r * (0.72f + 0.34f * std::sin (2.0f * a + sh.phase) + 0.16f * std::sin (5.0f * a + 2.3f * sh.phase));
            const juce::Point<float> point (sh.x + rho * std::cos (a), sh.y + 0.82f * rho * std::sin (a));

            if (k == 0)
                outline.startNewSubPath (point);
            else
                outline.lineTo (point);
        }

        outline.closeSubPath();
        const auto* c = land[sh.type];
        g.setColour (juce::Colour (c[0], c[1], c[2]));
        g.fillPath (outline);
    }

    // The player: a paper arrow under a rose one.
    if (! std::isfinite (s.x) || ! std::isfinite (s.z) || ! finite (s.heading))
        return;

    const float h = iw / 1356.0f;
    const juce::Point<float> from (kx * wrapXf (s.x), ky * wrapZf (s.z));
    // Heading 0 points down the image, toward larger z. The line is 33 h long, about 27 pixels at
    // a width of 1100.
    const juce::Point<float> to = from + juce::Point<float> (std::sin (s.heading), std::cos (s.heading)) * (33.0f * h);
    juce::Path arrow;
    arrow.startNewSubPath (from);
    arrow.lineTo (to);

    const struct { std::uint32_t colour; float width, radius; } strokes[] = {
        { 0xfffaf9f6u, 13.0f, 15.0f }, { 0xffb0667fu, 5.0f, 10.0f }
    };

    // The wide pale stroke goes first and remains as a border around the narrower rose one; the
    // disc marks the player's end.
    for (const auto& stroke : strokes)
    {
        g.setColour (juce::Colour (stroke.colour));
        g.strokePath (arrow, juce::PathStrokeType (stroke.width * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        const float r = stroke.radius * h;
        g.fillEllipse (from.x - r, from.y - r, 2.0f * r, 2.0f * r);
    }
}

} // namespace skerrows::map
