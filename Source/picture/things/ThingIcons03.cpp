/*
 * Paints kinds 21 to 30. Repeated marks such as scales, bumps, veins and ribs are worked out in
 * loops, gathered into one path and painted with a single fill or stroke. Those parts set colour
 * and width on the canvas themselves and must call beginPath first, or the shape drawn before
 * would be painted again. Alpha is raised again only where an opaque part follows a translucent
 * one.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 21: brown board with counters.
    void board (ThingCanvas& c)
    {
        fillPolygon (c, brown, { -1.4f, -1.0f, 1.35f, -1.1f, 1.45f, 1.0f, -1.3f, 1.1f });
        strokeLine (c, ink, 0.06f, -1.3f, 0.0f, 1.38f, -0.05f);
        strokeLine (c, ink, 0.06f, 0.0f, -1.02f, 0.05f, 1.02f);
        fillDots (c, teal, { -0.65f, -0.5f, 0.72f, 0.5f, -0.62f, 0.55f }, 0.32f);
        fillDots (c, paleGrey, { 0.7f, -0.52f, 0.25f, 0.55f }, 0.2f);
    }

    // 22: brown cone with rows of scales.
    void pineCone (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, 0.15f, 0.95f, 1.4f, 0.0f);

        c.strokeStyle (paper);
        c.lineWidth (0.07f);
        c.beginPath();
        // Each row holds its height, then the spacing of its three scales.
        const float rows[4][2] = { { -0.7f, 0.45f }, { -0.1f, 0.55f }, { 0.5f, 0.5f }, { 1.05f, 0.32f } };
        for (int r = 0; r < 4; ++r)
            for (int k = -1; k <= 1; ++k)
            {
                // Odd rows shift by 0.12 so the scales do not line up. Row 1 has its centres at x
                // -0.43, 0.12 and 0.67.
                const float x = (float) k * rows[r][1] + ((r % 2 == 0) ? 0.0f : 0.12f);
                // With y pointing down, these angles give the lower part of the circle, so each
                // scale bulges downwards.
                addArc (c, x, rows[r][0], 0.22f, 0.15f * pi, 0.85f * pi);
            }
        c.stroke();

        strokeLine (c, brown, 0.16f, 0.0f, -1.2f, 0.05f, -1.6f);
    }

    // 23: olive rosette with teal spots.
    void rosette (ThingCanvas& c)
    {
        fillEllipse (c, olive, 0.0f, 0.0f, 1.1f, 1.1f, 0.0f);

        c.fillStyle (olive);
        c.beginPath();
        for (int k = 0; k < 14; ++k)
        {
            // Neighbouring bumps are 2 * 1.12 * sin (pi / 14), about 0.5, apart and 0.44 wide.
            // They straddle the disc's rim without touching each other, which gives the scalloped
            // edge.
            const float a = twoPi * (float) k / 14.0f;
            addEllipse (c, 1.12f * std::cos (a), 1.12f * std::sin (a), 0.22f, 0.22f);
        }
        c.fill();

        fillDots (c, teal, { -0.4f, -0.35f, 0.45f, -0.3f, 0.35f, 0.45f, -0.4f, 0.4f }, 0.17f);
    }

    // 24: russet leaf.
    void russetLeaf (ThingCanvas& c)
    {
        fillLens (c, russet, 0.0f, 1.1f, 0.0f, -1.5f, 1.6f);
        strokeLine (c, paper, 0.07f, 0.0f, 1.05f, 0.0f, -1.3f);

        c.strokeStyle (paper);
        c.lineWidth (0.05f);
        c.beginPath();
        for (int k = 0; k < 3; ++k)
        {
            // The three vein pairs leave the midrib at y 0.55, 0 and -0.55 and reach 0.5, 0.42 and
            // 0.34 sideways, getting shorter towards the tip.
            const float y = 0.55f - 0.55f * (float) k;
            const float reach = 0.5f - 0.08f * (float) k;
            c.moveTo (0.0f, y);
            c.lineTo (-reach, y - 0.35f);
            // Going back to the midrib keeps the right vein from being joined to the end of the
            // left one.
            c.moveTo (0.0f, y);
            c.lineTo (reach, y - 0.35f);
        }
        c.stroke();

        strokeLine (c, russet, 0.12f, 0.0f, 1.1f, 0.12f, 1.6f);
    }

    // 25: brown twig with two olive leaves.
    void leafyTwig (ThingCanvas& c)
    {
        strokeLine (c, brown, 0.14f, -1.25f, 1.25f, 1.2f, -1.1f);
        // Leaves and side shoot start on the twig: at x 0.45 its centre line is at y -0.38, and
        // the second leaf begins at -0.4.
        fillLens (c, olive, -0.3f, 0.25f, -1.25f, -0.55f, 0.8f);
        fillLens (c, olive, 0.45f, -0.4f, 1.35f, 0.35f, 0.8f);
        strokeLine (c, brown, 0.1f, -0.65f, 0.6f, -0.3f, 1.3f);
    }

    // 26: teal curved blade.
    void blade (ThingCanvas& c)
    {
        c.fillStyle (teal);
        c.beginPath();
        c.moveTo (-1.3f, 1.3f);
        // Both edges join the same two ends and differ only in their control points. Halfway along
        // they pass (-0.35, -0.59) and (-0.03, -0.16), so the blade is about 0.53 thick there.
        c.pathQuad (-0.7f, -1.1f, 1.3f, -1.45f);
        c.pathQuad (-0.05f, -0.25f, -1.3f, 1.3f);
        c.fill();
        c.globalAlpha (0.45f);
        strokeCurve (c, paper, 0.08f, -1.0f, 0.8f, -0.45f, -0.6f, 0.8f, -1.15f);
        c.globalAlpha (0.5f);
        strokeCurve (c, violet, 0.07f, -1.15f, 1.1f, -0.2f, -0.35f, 1.1f, -1.38f);
    }

    // 27: olive bamboo cane.
    void bamboo (ThingCanvas& c)
    {
        strokeLine (c, olive, 0.36f, -0.85f, 1.4f, 0.85f, -1.4f);
        for (float t : { 1.0f / 3.0f, 2.0f / 3.0f })
        {
            // These lines repeat the cane's end points, so they must change with it. The first
            // joint falls at (-0.28, 0.47), and its mark runs across the cane and slightly beyond
            // both sides.
            const float x = -0.85f + 1.7f * t;
            const float y = 1.4f - 2.8f * t;
            strokeLine (c, paper, 0.06f, x - 0.19f, y - 0.12f, x + 0.19f, y + 0.12f);
        }
        fillEllipse (c, ink, 0.85f, -1.4f, 0.11f, 0.11f, 0.0f);
    }

    // 28: pale cloud.
    void cloud (ThingCanvas& c)
    {
        fillDots (c, paleGrey, { -0.9f, 0.25f, -0.4f, -0.25f, 0.3f, -0.4f, 0.9f, 0.15f, 0.0f, 0.35f }, 0.55f);
        // The arcs reuse the centres and radius of the first four puffs and trace only their outer
        // sides. The fifth puff fills the bottom and has no outline.
        strokeArc (c, grey, 0.06f, -0.9f, 0.25f, 0.55f, 0.8f * pi, 1.4f * pi);
        strokeArc (c, grey, 0.06f, -0.4f, -0.25f, 0.55f, 1.1f * pi, 1.6f * pi);
        strokeArc (c, grey, 0.06f, 0.3f, -0.4f, 0.55f, 1.3f * pi, 1.85f * pi);
        // The end angle goes past 2 * pi so that the arc carries on through the rightmost point.
        strokeArc (c, grey, 0.06f, 0.9f, 0.15f, 0.55f, 1.6f * pi, 2.25f * pi);
    }

    // 29: translucent blue crystal.
    void crystal (ThingCanvas& c)
    {
        // One list serves both fill and outline, so the two cannot drift apart.
        const Values outline { 0.0f, -1.5f, 0.8f, -0.5f, 0.6f, 1.2f, -0.6f, 1.2f, -0.8f, -0.5f };
        c.globalAlpha (0.35f);
        fillPolygon (c, blue, outline);
        c.globalAlpha (1.0f);
        strokePolyline (c, grey, 0.06f, outline, true);
        strokePolyline (c, grey, 0.05f, { -0.8f, -0.5f, 0.05f, -0.15f, 0.8f, -0.5f });
        // This line and the one before it cross at (0.05, -0.15), where the facets meet.
        strokePolyline (c, grey, 0.05f, { 0.0f, -1.5f, 0.05f, -0.15f, 0.1f, 1.2f });
    }

    // 30: grey ammonite.
    void ammonite (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, 0.0f, 1.25f, 1.25f, 0.0f);
        strokeSpiral (c, ink, 0.07f, 0.0f, 0.0f, 0.06f, 1.1f, 2.6f, 0.0f);

        c.strokeStyle (ink);
        c.lineWidth (0.05f);
        c.beginPath();
        for (int k = 0; k < 10; ++k)
        {
            // The ten ribs are 36 degrees apart and stop at radius 1.2, just inside the disc's
            // 1.25.
            const float a = twoPi * (float) k / 10.0f + 0.3f;
            c.moveTo (0.92f * std::cos (a), 0.92f * std::sin (a));
            c.lineTo (1.2f * std::cos (a), 1.2f * std::sin (a));
        }
        c.stroke();
    }
}

// The names must stay in kind order: kind 25 is index 4, leafyTwig.
const Icon kIcons3[10] = { board, pineCone, rosette, russetLeaf, leafyTwig,
                           blade, bamboo, cloud, crystal, ammonite };

} // namespace skerrows::thingIcons
