/*
 * Draws icons 61 to 70, mostly by chaining shape helpers, with a hand-built path for the lure's
 * hook. Overlap does the joining: parts run a little way into each other so that no gap shows at
 * the seams. Two icons move the canvas itself: sandDollar undoes this for each petal, while
 * bottleNote leaves its rotation in place on return. With alpha also left lowered by several, each
 * icon needs a save and restore round it in the caller.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 61: shark tooth, point down, serrated root on top.
    void sharkTooth (ThingCanvas& c)
    {
        // The flat top of the blade at y = -0.65 goes under the root, whose zigzag lower edge runs
        // between -0.65 and -0.5, so the root has to be painted second.
        fillPolygon (c, paleGrey, { -1.1f, -0.65f, 1.1f, -0.65f, 0.0f, 1.55f });
        fillPolygon (c, grey, { -1.2f, -0.6f, -1.0f, -1.0f, 0.0f, -1.15f, 1.0f, -1.0f, 1.2f, -0.6f,
                                0.9f, -0.5f, 0.7f, -0.65f, 0.45f, -0.5f, 0.2f, -0.65f, 0.0f, -0.5f,
                                -0.2f, -0.65f, -0.45f, -0.5f, -0.7f, -0.65f, -0.9f, -0.5f });
        c.globalAlpha (0.5f);
        strokeLine (c, grey, 0.06f, 0.0f, -0.4f, 0.0f, 1.1f);
    }

    // 62: sand dollar with five petals placed by transform.
    void sandDollar (ThingCanvas& c)
    {
        fillEllipse (c, shell, 0.0f, 0.0f, 1.3f, 1.3f, 0.0f);
        strokeEllipse (c, grey, 0.05f, 0.0f, 0.0f, 1.3f, 1.3f, 0.0f);
        for (int k = 0; k < 5; ++k)
        {
            const float a = -0.5f * pi + twoPi * (float) k / 5.0f;
            c.save();
            // The move has to come before the turn: the origin goes 0.55 out along angle a, then
            // the rotation lines the petal's long axis up with that ray. The ellipse can then be
            // drawn at (0, 0), and it covers 0.13 to 0.97 from the centre. Without the restore,
            // the next petal would be placed from this one's frame.
            c.translate (0.55f * std::cos (a), 0.55f * std::sin (a));
            c.rotate (a);
            strokeEllipse (c, grey, 0.05f, 0.0f, 0.0f, 0.42f, 0.16f, 0.0f);
            c.restore();
        }
        fillEllipse (c, grey, 0.0f, 0.0f, 0.09f, 0.09f, 0.0f);
    }

    // 63: fishing lure, nose to the right, hook below.
    void lure (ThingCanvas& c)
    {
        fillLens (c, blue, -1.15f, -0.1f, 1.05f, -0.1f, 1.1f);
        fillPolygon (c, pink, { -1.05f, -0.1f, -1.55f, -0.55f, -1.55f, 0.35f });
        fillEllipse (c, paper, 0.6f, -0.2f, 0.16f, 0.16f, 0.0f);
        fillEllipse (c, ink, 0.63f, -0.2f, 0.07f, 0.07f, 0.0f);

        c.strokeStyle (grey);
        c.lineWidth (0.08f);
        // The hook is one unbroken path: the shank goes straight down, two quadratic curves take
        // it round the bend, and the last short line turns back towards the shank as a barb.
        c.beginPath();
        c.moveTo (0.0f, 0.35f);
        c.lineTo (0.0f, 1.05f);
        c.pathQuad (0.0f, 1.5f, 0.38f, 1.45f);
        c.pathQuad (0.65f, 1.4f, 0.6f, 1.05f);
        c.lineTo (0.45f, 1.2f);
        c.stroke();

        // The eyelet's centre is one radius beyond the nose: 1.05 + 0.12 = 1.17, so the two touch.
        strokeEllipse (c, grey, 0.06f, 1.17f, -0.1f, 0.12f, 0.12f, 0.0f);
    }

    // 64: bead necklace with the string drawn over the beads.
    void necklace (ThingCanvas& c)
    {
        static constexpr Colour beads[3] = { pink, blue, gold };
        for (int i = 0; i <= 8; ++i)
        {
            // Nine beads need a division by 8 for t to reach 1. The half sine lowers the middle:
            // bead 4 has t = 0.5 and hangs at (0, 0.4), while both ends stay at y = -0.7.
            const float t = (float) i / 8.0f;
            fillEllipse (c, beads[i % 3], -1.5f + 3.0f * t, -0.7f + 1.1f * std::sin (pi * t), 0.22f, 0.22f, 0.0f);
        }
        c.globalAlpha (0.4f);
        strokeCurve (c, grey, 0.04f, -1.5f, -0.7f, 0.0f, 1.5f, 1.5f, -0.7f);
    }

    // 65: coin with a square hole.
    void coin (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
        strokeEllipse (c, paper, 0.07f, 0.0f, 0.0f, 0.95f, 0.95f, 0.0f);
        c.fillStyle (paper);
        // The hole is a square of paper colour centred on the origin, not a cut-out, so the
        // background does not show through it.
        c.fillRect (-0.22f, -0.22f, 0.44f, 0.44f);
        c.globalAlpha (0.35f);
        strokeArc (c, ink, 0.1f, 0.0f, 0.0f, 1.05f, 0.1f * pi, 0.45f * pi);
    }

    // 66: violet key.
    void violetKey (ThingCanvas& c)
    {
        strokeEllipse (c, violet, 0.26f, 0.0f, -0.95f, 0.5f, 0.5f, 0.0f);
        strokeLine (c, violet, 0.22f, 0.0f, -0.45f, 0.0f, 1.45f);
        // Both bits start at x = 0, inside the shaft, whose half width is 0.11, so they join it
        // without a seam.
        fillPolygon (c, violet, { 0.0f, 1.05f, 0.5f, 1.05f, 0.5f, 1.4f, 0.0f, 1.4f });
        fillPolygon (c, violet, { 0.0f, 0.6f, 0.38f, 0.6f, 0.38f, 0.85f, 0.0f, 0.85f });
    }

    // 67: grey spoon.
    void spoon (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, -0.85f, 0.55f, 0.72f, 0.0f);
        strokeLine (c, grey, 0.22f, 0.0f, -0.2f, 0.05f, 1.5f);
        c.globalAlpha (0.4f);
        fillEllipse (c, paper, -0.18f, -1.05f, 0.13f, 0.3f, 0.0f);
    }

    // 68: glass lens.
    void lens (ThingCanvas& c)
    {
        // Three alpha levels are at work: faint glass that lets the background through, a solid
        // rim, then glints at 0.6.
        c.globalAlpha (0.25f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
        c.globalAlpha (1.0f);
        strokeEllipse (c, grey, 0.1f, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
        c.globalAlpha (0.6f);
        strokeArc (c, paper, 0.09f, 0.0f, 0.0f, 0.9f, 1.1f * pi, 1.45f * pi);
        strokeLine (c, paper, 0.07f, 0.2f, 0.55f, 0.6f, 0.15f);
    }

    // 69: charcoal chain link with a stud bar.
    void chainLink (ThingCanvas& c)
    {
        strokeEllipse (c, charcoal, 0.36f, 0.0f, 0.0f, 0.75f, 1.35f, 0.0f);
        // The bar ends at 0.65, past the ring's inner edge at 0.75 - 0.18 = 0.57, so it is
        // anchored in the metal on both sides.
        fillPolygon (c, charcoal, { -0.65f, -0.1f, 0.65f, -0.1f, 0.65f, 0.1f, -0.65f, 0.1f });
        c.globalAlpha (0.35f);
        strokeArc (c, paper, 0.08f, 0.0f, 0.0f, 0.75f, 1.05f * pi, 1.4f * pi);
    }

    // 70: bottle with a note, lying on its side.
    void bottleNote (ThingCanvas& c)
    {
        // All parts below are given as for an upright bottle and come out turned by 1.2 radians,
        // about 69 degrees. The call has to stay first, or the parts would not turn together.
        c.rotate (1.2f);
        fillBottle (c, teal, 0.6f);
        fillRoundRect (c, paper, -0.28f, -0.3f, 0.56f, 1.4f, 0.1f);
        strokeLine (c, grey, 0.05f, -0.12f, 0.0f, 0.12f, 0.0f);
        strokeLine (c, grey, 0.05f, -0.12f, 0.35f, 0.12f, 0.35f);
        fillRoundRect (c, brown, -0.22f, -1.75f, 0.44f, 0.42f, 0.08f);
    }
}

// Slot 0 is icon 61; keep the entries in number order.
const Icon kIcons7[10] = { sharkTooth, sandDollar, lure, necklace, coin,
                           violetKey, spoon, lens, chainLink, bottleNote };

} // namespace skerrows::thingIcons
