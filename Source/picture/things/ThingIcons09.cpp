/*
 * Renders icons 81 to 90 as layered flat shapes, ending in a table that exposes them in number
 * order. Where a fill and an outline must agree, or several lines share a style, the points go
 * into one variable or one path. The net float is the one icon here that narrows the clip area,
 * and it has to undo that before drawing its rim. Other state, such as alpha and line width, is
 * left as last set, so no function may count on finding it fresh after another.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 81: blue glass bottle.
    void blueBottle (ThingCanvas& c)
    {
        fillBottle (c, blue, 0.55f);
        // The cork goes on after the bottle so that it covers the mouth; bottleNote uses the same
        // rectangle for its own cork.
        fillRoundRect (c, brown, -0.22f, -1.75f, 0.44f, 0.42f, 0.08f);
        c.globalAlpha (0.5f);
        strokeLine (c, paper, 0.08f, -0.3f, -0.3f, -0.3f, 1.2f);
    }

    // 82: toy sailboat.
    void sailboat (ThingCanvas& c)
    {
        fillPolygon (c, russet, { -1.35f, 0.65f, 1.35f, 0.65f, 0.9f, 1.25f, -0.9f, 1.25f });
        strokeLine (c, brown, 0.1f, 0.0f, 0.65f, 0.0f, -1.5f);
        // The sail starts at x = 0.12, clear of the mast, whose half width is 0.05. Fill and
        // outline share these points.
        const Values sail { 0.12f, -1.35f, 0.12f, 0.4f, 1.15f, 0.4f };
        fillPolygon (c, paper, sail);
        strokePolyline (c, grey, 0.05f, sail, true);
        fillPolygon (c, pink, { 0.0f, -1.55f, -0.55f, -1.4f, 0.0f, -1.22f });
    }

    // 83: glass float in a net; the lattice is cut off by the ball's clip.
    void netFloat (ThingCanvas& c)
    {
        c.globalAlpha (0.6f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.15f, 1.15f, 0.0f);
        c.globalAlpha (1.0f);

        // A clip stays in force until the saved state comes back, so this pair encloses the
        // lattice alone. Without the restore, the knot at y = -1.25 would be cut away, along with
        // the outer half of the rim.
        c.save();
        c.beginPath();
        for (int i = 0; i <= 40; ++i)
        {
            const float a = twoPi * (float) i / 40.0f;
            // The circle is made of 40 chords, and i = 40 returns to the first point, which closes
            // it. There is no moveTo, so this relies on the first lineTo after beginPath setting
            // the start. The chords fall short of the true circle by about 0.0035 at most, which
            // the rim stroke hides.
            c.lineTo (1.15f * std::cos (a), 1.15f * std::sin (a));
        }
        c.clip();
        for (int j = 0; j <= 6; ++j)
        {
            // Here x runs from -1.8 to 1.8 in steps of 0.6, and the two lines of a step cross at
            // (x, 0) at 45 degrees each way. They overshoot the ball on purpose, as the clip trims
            // them.
            const float x = -1.8f + 0.6f * (float) j;
            strokePolyline (c, brown, 0.06f, { x - 1.5f, -1.5f, x + 1.5f, 1.5f });
            strokePolyline (c, brown, 0.06f, { x + 1.5f, -1.5f, x - 1.5f, 1.5f });
        }
        c.restore();

        strokeEllipse (c, brown, 0.08f, 0.0f, 0.0f, 1.15f, 1.15f, 0.0f);
        fillEllipse (c, brown, 0.0f, -1.25f, 0.2f, 0.15f, 0.0f);
    }

    // 84: gold duck facing right.
    void duck (ThingCanvas& c)
    {
        fillEllipse (c, gold, -0.1f, 0.45f, 1.1f, 0.65f, 0.0f);
        fillPolygon (c, gold, { -0.95f, 0.15f, -1.5f, -0.25f, -1.15f, 0.55f });
        fillEllipse (c, gold, 0.55f, -0.5f, 0.45f, 0.45f, 0.0f);
        fillPolygon (c, russet, { 0.92f, -0.55f, 1.45f, -0.42f, 0.92f, -0.3f });
        fillEllipse (c, ink, 0.68f, -0.62f, 0.07f, 0.07f, 0.0f);
        c.globalAlpha (0.4f);
        strokeCurve (c, brown, 0.08f, -0.6f, 0.35f, -0.1f, 0.85f, 0.45f, 0.35f);
    }

    // 85: light bulb.
    void lightBulb (ThingCanvas& c)
    {
        fillEllipse (c, paper, 0.0f, -0.4f, 1.0f, 1.0f, 0.0f);
        strokeEllipse (c, grey, 0.07f, 0.0f, -0.4f, 1.0f, 1.0f, 0.0f);
        // The cap starts at y = 0.5, a little above the bottom of the glass at 0.6, so bulb and
        // cap overlap.
        fillRoundRect (c, grey, -0.42f, 0.5f, 0.84f, 0.85f, 0.12f);
        strokeLine (c, paper, 0.06f, -0.38f, 0.8f, 0.38f, 0.7f);
        strokeLine (c, paper, 0.06f, -0.38f, 1.08f, 0.38f, 0.98f);
        strokePolyline (c, gold, 0.07f, { -0.25f, 0.45f, -0.3f, -0.45f, -0.15f, -0.65f, 0.0f, -0.45f,
                                          0.15f, -0.65f, 0.3f, -0.45f, 0.25f, 0.45f });
    }

    // 86: wooden spoon.
    void woodenSpoon (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, -0.85f, 0.55f, 0.72f, 0.0f);
        strokeLine (c, brown, 0.26f, 0.0f, -0.2f, 0.0f, 1.5f);
        c.globalAlpha (0.3f);
        fillEllipse (c, ink, 0.0f, -0.9f, 0.35f, 0.5f, 0.0f);
    }

    // 87: seed head: a round puff of strands on a stem.
    void seedHead (ThingCanvas& c)
    {
        constexpr float cy = -0.3f;
        c.strokeStyle (paleGrey);
        c.lineWidth (0.05f);
        c.beginPath();
        // Dividing by 14 makes the fifteen strands reach both ends of the range, from about 110 to
        // 430 degrees. That leaves 0.35 radians free on either side of straight down.
        for (int k = 0; k < 15; ++k)
        {
            // Fifteen strands round the head, leaving a gap where the stem leaves.
            const float a = 0.5f * pi + 0.35f + (twoPi - 0.7f) * (float) k / 14.0f;
            const float ex = 1.15f * std::cos (a);
            const float ey = cy + 1.15f * std::sin (a);
            c.moveTo (0.0f, cy);
            // The control point is the strand's midpoint pushed 0.12 sideways, since (sin a, -cos
            // a) is at right angles to the strand. At a = 0 it would be (0.575, cy - 0.12). All
            // strands therefore bend the same way round.
            c.pathQuad (0.5f * ex + 0.12f * std::sin (a), cy + 0.5f * (ey - cy) - 0.12f * std::cos (a), ex, ey);
        }
        c.stroke();
        strokeCurve (c, grey, 0.08f, 0.0f, cy, 0.15f, 0.6f, 0.05f, 1.5f);
    }

    // 88: pink wavy thread with a small triangle at its top.
    void pinkThread (ThingCanvas& c)
    {
        c.strokeStyle (pink);
        c.lineWidth (0.08f);
        c.beginPath();
        c.moveTo (0.0f, 1.4f);
        c.pathCubic (-0.9f, 0.9f, 0.9f, 0.5f, 0.0f, 0.0f);
        // The thread ends at y = -1.0, just under the triangle's base at -1.02, so the two have to
        // move together.
        c.pathCubic (-0.9f, -0.5f, 0.9f, -0.6f, 0.0f, -1.0f);
        c.stroke();
        fillPolygon (c, pink, { 0.0f, -1.5f, -0.28f, -1.02f, 0.28f, -1.02f });
        fillEllipse (c, pink, 0.0f, 1.4f, 0.1f, 0.1f, 0.0f);
    }

    // 89: kite with a tail and a bow.
    void kite (ThingCanvas& c)
    {
        fillPolygon (c, russet, { 0.0f, -1.5f, 0.8f, -0.6f, 0.0f, 0.6f, -0.8f, -0.6f });
        // Both spars stop 0.05 short of the corners, which keeps them inside the kite.
        strokeLine (c, paper, 0.05f, 0.0f, -1.45f, 0.0f, 0.55f);
        strokeLine (c, paper, 0.05f, -0.75f, -0.6f, 0.75f, -0.6f);
        strokeCurve (c, grey, 0.05f, 0.0f, 0.6f, 0.7f, 0.9f, 0.4f, 1.55f);
        // The two halves of the bow meet at (0.45, 1.0), which lies on the tail about halfway
        // along it.
        fillPolygon (c, pink, { 0.45f, 1.0f, 0.2f, 0.85f, 0.25f, 1.15f });
        fillPolygon (c, pink, { 0.45f, 1.0f, 0.7f, 0.85f, 0.65f, 1.15f });
    }

    // 90: winged seed.
    void wingedSeed (ThingCanvas& c)
    {
        fillEllipse (c, brown, -0.65f, 0.8f, 0.38f, 0.27f, -0.6f);
        // The wing is painted over the seed at 0.6, so the seed still shows through where they
        // overlap.
        c.globalAlpha (0.6f);
        c.fillStyle (olive);
        c.beginPath();
        c.moveTo (-0.8f, 0.65f);
        c.pathQuad (-0.35f, -1.3f, 1.35f, -1.2f);
        c.pathQuad (0.95f, 0.3f, -0.4f, 0.95f);
        c.pathClose();
        c.fill();
        c.globalAlpha (1.0f);
        strokeCurve (c, brown, 0.06f, -0.6f, 0.75f, 0.0f, -0.6f, 1.25f, -1.15f);
        c.strokeStyle (brown);
        c.lineWidth (0.04f);
        c.beginPath();
        // Each vein is x1, y1, x2, y2, starting close to the spine drawn above; one stroke paints
        // all four.
        const float veins[4][4] = { { -0.3f, 0.2f, 0.05f, 0.45f }, { 0.0f, -0.25f, 0.4f, 0.05f },
                                    { 0.35f, -0.6f, 0.75f, -0.4f }, { 0.75f, -0.9f, 1.05f, -0.75f } };
        for (const auto& v : veins)
        {
            c.moveTo (v[0], v[1]);
            c.lineTo (v[2], v[3]);
        }
        c.stroke();
    }
}

// Slot 0 is icon 81.
const Icon kIcons9[10] = { blueBottle, sailboat, netFloat, duck, lightBulb,
                           woodenSpoon, seedHead, pinkThread, kite, wingedSeed };

} // namespace skerrows::thingIcons
