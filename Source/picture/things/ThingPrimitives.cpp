/*
 * Turns simple shapes into canvas path calls with coordinates in icon units. Round outlines are
 * sampled as short straight segments, while the single curve, the lens and the rounded corners use
 * quadratics. The painting functions set their colour and any width, build a fresh path and paint
 * it, leaving those settings behind for later drawing. The add functions only extend the current
 * path, so their caller must begin and paint it.
 */
#include "picture/things/ThingPrimitives.h"

#include <algorithm>
#include <cmath>

namespace skerrows::thingDraw
{

namespace
{
    constexpr int kCircleSteps = 48;
    constexpr int kArcSteps = 40;

    // The 49 points of a turned ellipse, the last one closing the ring.
    void ellipsePoints (ThingCanvas& c, float cx, float cy, float rx, float ry, float angle)
    {
        const float ca = std::cos (angle);
        const float sa = std::sin (angle);
        for (int i = 0; i <= kCircleSteps; ++i)
        {
            const float t = twoPi * (float) i / (float) kCircleSteps;
            const float ex = rx * std::cos (t);
            const float ey = ry * std::sin (t);
            c.lineTo (cx + ex * ca - ey * sa, cy + ex * sa + ey * ca);
        }
    }

    // The first point of a sub-path moves there, the rest draw to it.
    void pathPoint (ThingCanvas& c, bool first, float x, float y)
    {
        if (first)
            c.moveTo (x, y);
        else
            c.lineTo (x, y);
    }

    void polylinePoints (ThingCanvas& c, const Values& xy)
    {
        // A trailing odd value is ignored: five values make two points.
        for (std::size_t i = 0; i + 1 < xy.count; i += 2)
            pathPoint (c, i == 0, xy.data[i], xy.data[i + 1]);
    }
}

void fillEllipse (ThingCanvas& c, Colour colour, float cx, float cy, float rx, float ry, float angle)
{
    c.fillStyle (colour);
    c.beginPath();
    ellipsePoints (c, cx, cy, rx, ry, angle);
    c.pathClose();
    c.fill();
}

void strokeEllipse (ThingCanvas& c, Colour colour, float width, float cx, float cy, float rx, float ry, float angle)
{
    c.strokeStyle (colour);
    c.lineWidth (width);
    c.beginPath();
    ellipsePoints (c, cx, cy, rx, ry, angle);
    c.pathClose();
    c.stroke();
}

void fillDots (ThingCanvas& c, Colour colour, const Values& xy, float r)
{
    for (std::size_t i = 0; i + 1 < xy.count; i += 2)
        fillEllipse (c, colour, xy.data[i], xy.data[i + 1], r, r, 0.0f);
}

void strokeCurve (ThingCanvas& c, Colour colour, float width, float x0, float y0, float qx, float qy, float x1, float y1)
{
    c.strokeStyle (colour);
    c.lineWidth (width);
    c.beginPath();
    c.moveTo (x0, y0);
    c.pathQuad (qx, qy, x1, y1);
    c.stroke();
}

void strokePolyline (ThingCanvas& c, Colour colour, float width, const Values& xy, bool closed)
{
    c.strokeStyle (colour);
    c.lineWidth (width);
    c.beginPath();
    if (xy.count >= 2)
        polylinePoints (c, xy);
    if (closed)
        c.pathClose();
    c.stroke();
}

void strokeLine (ThingCanvas& c, Colour colour, float width, float x0, float y0, float x1, float y1)
{
    strokePolyline (c, colour, width, { x0, y0, x1, y1 });
}

void fillPolygon (ThingCanvas& c, Colour colour, const Values& xy)
{
    c.fillStyle (colour);
    c.strokeStyle (colour);
    // Stroking in the fill colour pushes the edge out by 0.08, half the width. The inner half lies
    // over the fill, so at alpha 0.5 that band reaches a coverage of 0.75.
    c.lineWidth (0.16f);
    c.beginPath();
    if (xy.count >= 2)
        polylinePoints (c, xy);
    c.pathClose();
    c.fill();
    c.stroke();
}

void fillStar (ThingCanvas& c, Colour colour, float cy, float rOuter, float rInner, int n, float angle)
{
    c.fillStyle (colour);
    c.strokeStyle (colour);
    c.lineWidth (0.14f);
    c.beginPath();
    // Outer and inner corners alternate: n = 5 gives ten corners 36 degrees apart, the even ones
    // at rOuter. The centre is fixed at x = 0.
    for (int i = 0; i < 2 * n; ++i)
    {
        const float a = angle + (float) i * pi / (float) n;
        const float r = (i % 2 == 0) ? rOuter : rInner;
        c.lineTo (r * std::cos (a), cy + r * std::sin (a));
    }
    c.pathClose();
    c.fill();
    c.stroke();
}

void addArc (ThingCanvas& c, float cx, float cy, float r, float a0, float a1, bool join)
{
    // Only a forward sweep is capped, at one full turn; a1 below a0 runs the arc the other way.
    const float sweep = std::min (a1 - a0, twoPi);
    for (int i = 0; i <= kArcSteps; ++i)
    {
        const float a = a0 + sweep * (float) i / (float) kArcSteps;
        pathPoint (c, i == 0 && ! join, cx + r * std::cos (a), cy + r * std::sin (a));
    }
}

void strokeArc (ThingCanvas& c, Colour colour, float width, float cx, float cy, float r, float a0, float a1)
{
    c.strokeStyle (colour);
    c.lineWidth (width);
    c.beginPath();
    addArc (c, cx, cy, r, a0, a1);
    c.stroke();
}

void addEllipse (ThingCanvas& c, float cx, float cy, float rx, float ry)
{
    for (int i = 0; i <= kCircleSteps; ++i)
    {
        const float t = twoPi * (float) i / (float) kCircleSteps;
        pathPoint (c, i == 0, cx + rx * std::cos (t), cy + ry * std::sin (t));
    }
    c.pathClose();
}

void fillDome (ThingCanvas& c, Colour colour)
{
    c.fillStyle (colour);
    c.beginPath();
    c.moveTo (0.0f, 1.0f);
    for (int k = 0; k <= 10; ++k)
    {
        // The angle runs from pi to two pi, so y goes from 1 at the left end to -1.1 at k = 5 and
        // back to 1.
        const float phi = pi + (float) k * pi / 10.0f;
        c.lineTo (1.45f * std::cos (phi), 1.0f + 2.1f * std::sin (phi));
    }
    c.pathClose();
    c.fill();
}

void strokeFan (ThingCanvas& c, Colour colour, float width)
{
    for (int i = 1; i <= 8; ++i)
    {
        // Ribs stand 20 degrees apart from 200 to 340; i = 0 and 9 are left out because they would
        // lie along the flat base.
        const float phi = pi * (1.0f + (float) i / 9.0f);
        c.strokeStyle (colour);
        c.lineWidth (width);
        c.beginPath();
        c.moveTo (0.0f, 1.0f);
        c.lineTo (1.35f * std::cos (phi), 1.0f + 1.95f * std::sin (phi));
        c.stroke();
    }
}

void strokeSpiral (ThingCanvas& c, Colour colour, float width, float cx, float cy, float r0, float r1, float turns, float phase)
{
    c.strokeStyle (colour);
    c.lineWidth (width);
    c.beginPath();
    for (int i = 0; i <= 40; ++i)
    {
        const float t = (float) i / 40.0f;
        // Radius and angle both change evenly with t, so neighbouring turns lie (r1 - r0) / turns
        // apart. From 0.2 to 1 in two turns, step 20 is at radius 0.6 after one full turn.
        const float r = r0 + (r1 - r0) * t;
        const float a = phase + 6.283f * turns * t;
        pathPoint (c, i == 0, cx + r * std::cos (a), cy + r * std::sin (a));
    }
    c.stroke();
}

void fillRoundRect (ThingCanvas& c, Colour colour, float x, float y, float w, float h, float r)
{
    c.fillStyle (colour);
    c.beginPath();
    // The corner radius is not clamped: r must be at most half the shorter side, or the straight
    // edges run backwards.
    c.moveTo (x + r, y);
    c.lineTo (x + w - r, y);
    c.pathQuad (x + w, y, x + w, y + r);
    c.lineTo (x + w, y + h - r);
    c.pathQuad (x + w, y + h, x + w - r, y + h);
    c.lineTo (x + r, y + h);
    c.pathQuad (x, y + h, x, y + h - r);
    c.lineTo (x, y + r);
    c.pathQuad (x, y, x + r, y);
    c.pathClose();
    c.fill();
}

void fillLens (ThingCanvas& c, Colour colour, float x0, float y0, float x1, float y1, float bulge)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float d = std::sqrt (dx * dx + dy * dy);
    // Coincident ends give no direction to offset from. The negated test also stops a NaN length.
    if (! (d > 0.0f))
        return;

    // The control points sit bulge away from the middle on either side, but a quadratic reaches
    // only half way to its control point. From (0, 0) to (2, 0) with bulge 0.5 the controls are
    // (1, 0.5) and (1, -0.5), and the lens spans y -0.25 to 0.25.
    const float nx = -dy * bulge / d;
    const float ny = dx * bulge / d;
    const float mx = 0.5f * (x0 + x1);
    const float my = 0.5f * (y0 + y1);
    c.fillStyle (colour);
    c.beginPath();
    c.moveTo (x0, y0);
    c.pathQuad (mx + nx, my + ny, x1, y1);
    c.pathQuad (mx - nx, my - ny, x0, y0);
    c.fill();
}

void fillBottle (ThingCanvas& c, Colour colour, float alpha)
{
    c.globalAlpha (alpha);
    fillPolygon (c, colour, { -0.5f, -0.45f, -0.2f, -0.9f, -0.2f, -1.5f, 0.2f, -1.5f,
                              0.2f, -0.9f, 0.5f, -0.45f, 0.5f, 1.45f, -0.5f, 1.45f });
    // Alpha goes back to 1, not to its earlier value, so a caller using another alpha must set it
    // again.
    c.globalAlpha (1.0f);
}

} // namespace skerrows::thingDraw
