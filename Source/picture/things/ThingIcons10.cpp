/*
 * Draws the last ten numbered pictures here, 91 to 100, and lists them in a table. They combine
 * filled outlines, stroked lines and a few repeated dots, each painted over what came before.
 * Holes and light edges are often made by painting paper colour on top, not by leaving a gap, so
 * they look right against a similar background. The snowflake restores the canvas after each arm,
 * but alpha set by other icons stays set on return.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 91: snowflake of six arms placed by rotation.
    void snowflake (ThingCanvas& c)
    {
        for (int k = 0; k < 6; ++k)
        {
            c.save();
            // The turn is measured from the frame saved in this pass, so k = 2 gives 120 degrees
            // and nothing accumulates. The arm itself is described once, pointing straight up.
            c.rotate ((float) k * pi / 3.0f);
            strokePolyline (c, blue, 0.1f, { 0.0f, 0.0f, 0.0f, -1.5f });
            strokePolyline (c, blue, 0.08f, { 0.0f, -0.7f, 0.35f, -1.05f });
            strokePolyline (c, blue, 0.08f, { 0.0f, -0.7f, -0.35f, -1.05f });
            strokePolyline (c, blue, 0.07f, { 0.0f, -1.15f, 0.22f, -1.4f });
            strokePolyline (c, blue, 0.07f, { 0.0f, -1.15f, -0.22f, -1.4f });
            c.restore();
        }
        fillEllipse (c, paper, 0.0f, 0.0f, 0.14f, 0.14f, 0.0f);
    }

    // 92: gold sparkle.
    void sparkle (ThingCanvas& c)
    {
        // The glow has to come first and at low alpha; the solid stars then go over it.
        c.globalAlpha (0.2f);
        fillEllipse (c, gold, 0.0f, 0.0f, 1.4f, 1.4f, 0.0f);
        c.globalAlpha (1.0f);
        fillStar (c, gold, 0.0f, 1.6f, 0.22f, 4, -0.5f * pi);
        // The second star is turned by 45 degrees and half as long, so its points fall between
        // those of the first.
        fillStar (c, gold, 0.0f, 0.8f, 0.18f, 4, -0.25f * pi);
        fillPolygon (c, ink, { 0.0f, -0.1f, 0.1f, 0.0f, 0.0f, 0.1f, -0.1f, 0.0f });
    }

    // 93: photograph of a sun over a hill.
    void photograph (ThingCanvas& c)
    {
        c.fillStyle (paper);
        c.fillRect (-1.2f, -1.4f, 2.4f, 2.8f);
        strokePolyline (c, paleGrey, 0.06f, { -1.2f, -1.4f, 1.2f, -1.4f, 1.2f, 1.4f, -1.2f, 1.4f }, true);
        c.globalAlpha (0.3f);
        c.fillStyle (brown);
        // The picture area leaves margins of 0.25 at the top and sides and 0.65 at the bottom,
        // like an instant print.
        c.fillRect (-0.95f, -1.15f, 1.9f, 1.9f);
        c.globalAlpha (0.55f);
        fillEllipse (c, paper, 0.4f, -0.6f, 0.25f, 0.25f, 0.0f);
        strokeCurve (c, grey, 0.07f, -0.95f, 0.3f, -0.2f, -0.6f, 0.6f, 0.3f);
        strokeLine (c, grey, 0.06f, -0.95f, 0.3f, 0.95f, 0.3f);
    }

    // 94: gold ring with a blue stone.
    void ring (ThingCanvas& c)
    {
        strokeEllipse (c, gold, 0.24f, 0.0f, 0.3f, 1.0f, 1.0f, 0.0f);
        // The stone is painted after the band and spans y = -1.35 to -0.5, which covers the top of
        // the band between -0.82 and -0.58.
        fillPolygon (c, blue, { 0.0f, -1.35f, 0.42f, -0.9f, 0.0f, -0.5f, -0.42f, -0.9f });
        c.globalAlpha (0.5f);
        strokeLine (c, paper, 0.06f, -0.15f, -1.05f, 0.05f, -1.2f);
    }

    // 95: thimble.
    void thimble (ThingCanvas& c)
    {
        c.fillStyle (paleGrey);
        c.beginPath();
        c.moveTo (-0.85f, 0.95f);
        c.lineTo (-0.75f, -0.55f);
        c.pathQuad (-0.7f, -1.45f, 0.0f, -1.45f);
        c.pathQuad (0.7f, -1.45f, 0.75f, -0.55f);
        c.lineTo (0.85f, 0.95f);
        c.pathClose();
        c.fill();
        // The rim starts at y = 0.85 and so hides the lower edge of the body at 0.95.
        fillRoundRect (c, grey, -1.0f, 0.85f, 2.0f, 0.45f, 0.15f);

        c.fillStyle (grey);
        c.beginPath();
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 4; ++k)
            {
                // The odd row moves right by half a step of 0.15: rows 0 and 2 run from -0.45 to
                // 0.45, row 1 from -0.3 to 0.6, so its dots sit between theirs.
                const float x = -0.45f + 0.3f * (float) k + ((row % 2 == 1) ? 0.15f : 0.0f);
                const float y = -0.8f + 0.5f * (float) row;
                addEllipse (c, x, y, 0.07f, 0.07f);
            }
        c.fill();
    }

    // 96: old brown key.
    void oldKey (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, -0.85f, 0.7f, 0.7f, 0.0f);
        fillEllipse (c, paper, 0.0f, -0.85f, 0.3f, 0.3f, 0.0f);
        // Shaft and bit are one outline. It begins at y = -0.2, inside the head, whose lowest
        // point is -0.15, so the two join.
        fillPolygon (c, brown, { -0.12f, -0.2f, 0.12f, -0.2f, 0.12f, 0.85f, 0.55f, 0.85f, 0.55f, 1.2f,
                                 0.32f, 1.2f, 0.32f, 1.45f, -0.12f, 1.45f });
    }

    // 97: blue and white C-band.
    void cBand (ThingCanvas& c)
    {
        // The path is built once and stroked twice, which relies on stroke leaving it in place.
        // Blue at 0.5 and then paper at 0.34 leaves a blue edge 0.08 wide on both sides.
        c.beginPath();
        c.moveTo (0.9f, -1.1f);
        c.pathCubic (-1.5f, -1.6f, -1.5f, 1.6f, 0.9f, 1.1f);
        c.strokeStyle (blue);
        c.lineWidth (0.5f);
        c.stroke();
        c.strokeStyle (paper);
        c.lineWidth (0.34f);
        c.stroke();
        // The strokes leave the ends of the band open at (0.9, -1.1) and (0.9, 1.1); these two
        // short lines pass through those points and finish them in blue.
        strokeLine (c, blue, 0.1f, 0.85f, -1.4f, 0.95f, -0.8f);
        strokeLine (c, blue, 0.1f, 0.85f, 1.4f, 0.95f, 0.8f);
    }

    // 98: chess pawn.
    void pawn (ThingCanvas& c)
    {
        // All the solid parts are ink and touch or overlap, so they merge into one silhouette: the
        // collar, for example, covers the body's top at y = -0.3 and meets the head at -0.45.
        fillRoundRect (c, ink, -0.9f, 1.0f, 1.8f, 0.45f, 0.12f);
        fillPolygon (c, ink, { -0.6f, 1.0f, 0.6f, 1.0f, 0.25f, -0.3f, -0.25f, -0.3f });
        fillRoundRect (c, ink, -0.5f, -0.45f, 1.0f, 0.25f, 0.08f);
        fillEllipse (c, ink, 0.0f, -0.95f, 0.5f, 0.5f, 0.0f);
        c.globalAlpha (0.3f);
        fillEllipse (c, paper, -0.2f, -1.1f, 0.12f, 0.2f, 0.5f);
    }

    // 99: black arrow with a ring at its foot and an eye ring on the shaft.
    void ringedArrow (ThingCanvas& c)
    {
        // The shaft runs on the diagonal y = -x and ends inside the arrowhead. Its foot starts on
        // the edge of the lower ring, and the eye ring is centred on the same diagonal.
        strokeLine (c, ink, 0.14f, -1.05f, 1.05f, 0.85f, -0.85f);
        fillPolygon (c, ink, { 1.3f, -1.3f, 0.5f, -1.05f, 1.05f, -0.5f });
        strokeEllipse (c, ink, 0.1f, -1.2f, 1.2f, 0.22f, 0.22f, 0.0f);
        strokeEllipse (c, ink, 0.08f, -0.2f, 0.2f, 0.28f, 0.28f, 0.0f);
    }

    // 100: ticket with a pink stub.
    void ticket (ThingCanvas& c)
    {
        fillRoundRect (c, paper, -1.4f, -0.75f, 2.8f, 1.5f, 0.15f);
        strokePolyline (c, paleGrey, 0.05f, { -1.4f, -0.75f, 1.4f, -0.75f, 1.4f, 0.75f, -1.4f, 0.75f }, true);
        c.fillStyle (pink);
        c.fillRect (0.7f, -0.75f, 0.7f, 1.5f);

        c.fillStyle (paper);
        c.beginPath();
        // Paper dots centred on the stub's left edge at x = 0.7, from y = -0.6 to 0.6, bite into
        // the pink and read as a perforation.
        for (int k = 0; k < 5; ++k)
            addEllipse (c, 0.7f, -0.6f + 0.3f * (float) k, 0.06f, 0.06f);
        c.fill();

        // The middle line of print stops at x = 0.1 and the others at 0.4, all short of the stub.
        for (int k = 0; k < 3; ++k)
        {
            const float y = -0.35f + 0.35f * (float) k;
            strokeLine (c, grey, 0.07f, -1.1f, y, (k == 1) ? 0.1f : 0.4f, y);
        }
    }
}

// Slot 0 is icon 91 and slot 9 icon 100.
const Icon kIcons10[10] = { snowflake, sparkle, photograph, ring, thimble,
                            oldKey, cBand, pawn, ringedArrow, ticket };

} // namespace skerrows::thingIcons
