/*
 * Paints kinds 31 to 40, mostly from a solid base with marks and highlights laid over it. Alpha
 * holds for every call that follows, so an icon that starts translucent or adds a wash sets it
 * back to 1 before its opaque parts. A highlight drawn last may leave it lowered. Kind 39 borrows
 * its vane, shaft and quill from the feather functions shared with kind 19.
 */
#include "picture/things/ThingIcons.h"

#include <iterator>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 31: russet bolt: hexagonal head at y -1, threaded shank below.
    void bolt (ThingCanvas& c)
    {
        // The inner radius makes this star a plain hexagon: 0.75 * cos (30 degrees) is 0.65, so
        // the inner points fall on the middles of the straight sides.
        fillStar (c, russet, -1.0f, 0.75f, 0.65f, 6, 0.0f);
        fillRoundRect (c, russet, -0.3f, -0.45f, 0.6f, 1.95f, 0.12f);

        c.strokeStyle (ink);
        c.lineWidth (0.05f);
        c.beginPath();
        for (int k = 0; k < 5; ++k)
        {
            // The five thread marks start from y 0 to 1.2 and slope up to the right. The lowest
            // begins at y 1.3, still inside the shank, which ends at 1.5.
            const float y = 0.0f + 0.3f * (float) k;
            c.moveTo (-0.3f, y + 0.1f);
            c.lineTo (0.3f, y - 0.05f);
        }
        c.stroke();

        c.globalAlpha (0.3f);
        fillEllipse (c, paper, 0.0f, -1.0f, 0.3f, 0.3f, 0.0f);
    }

    // 32: pale jagged-rimmed bowl with a teal wash and brown specks.
    void brokenBowl (ThingCanvas& c)
    {
        c.fillStyle (paleGrey);
        c.beginPath();
        c.moveTo (-1.45f, -0.45f);
        // The rim is a flat list of x, y pairs. The loop reads two values a step, so an odd count
        // would read past the end.
        const float rim[] = { -1.1f, -0.75f, -0.8f, -0.35f, -0.45f, -0.8f, -0.1f, -0.4f,
                              0.25f, -0.9f, 0.55f, -0.45f, 0.9f, -0.7f, 1.15f, -0.3f };
        for (std::size_t i = 0; i < std::size (rim); i += 2)
            c.lineTo (rim[i], rim[i + 1]);
        c.lineTo (1.45f, -0.45f);
        // Both halves of the bowl meet at (0, 1.25) with control points at the same height, so the
        // bottom is level there and has no corner.
        c.pathQuad (1.35f, 1.25f, 0.0f, 1.25f);
        c.pathQuad (-1.35f, 1.25f, -1.45f, -0.45f);
        c.pathClose();
        c.fill();

        c.globalAlpha (0.25f);
        fillEllipse (c, teal, 0.0f, 0.3f, 1.0f, 0.5f, 0.0f);
        c.globalAlpha (1.0f);
        fillDots (c, brown, { -0.8f, 0.1f, -0.35f, 0.75f, 0.2f, 0.2f, 0.6f, 0.8f, 0.9f, 0.15f, -0.1f, 1.0f }, 0.07f);
    }

    // 33: charcoal faceted stone.
    void facetedStone (ThingCanvas& c)
    {
        fillPolygon (c, charcoal, { -1.25f, -0.25f, -0.2f, -1.15f, 1.2f, -0.45f, 0.45f, 1.1f });
        c.globalAlpha (0.5f);
        // Each crease runs from a corner of the outline to (0.05, 0.05), where the facets meet.
        strokeLine (c, paleGrey, 0.06f, -0.2f, -1.15f, 0.05f, 0.05f);
        strokeLine (c, paleGrey, 0.06f, 0.05f, 0.05f, 1.2f, -0.45f);
    }

    // 34: grey stone with lichen spots.
    void lichenStone (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, 0.0f, 1.35f, 1.0f, -0.2f);
        fillDots (c, olive, { -0.6f, -0.3f, 0.4f, 0.35f, -0.1f, 0.55f }, 0.2f);
        fillDots (c, gold, { 0.55f, -0.35f, -0.75f, 0.3f }, 0.16f);
        fillDots (c, paleGrey, { 0.05f, -0.55f, 0.9f, 0.05f, -0.3f, 0.1f }, 0.1f);
    }

    // 35: ring on a plate: a ring hanging from a staple under a bar.
    void ringPlate (ThingCanvas& c)
    {
        fillPolygon (c, grey, { -1.35f, -1.35f, 1.35f, -1.35f, 1.35f, -0.85f, -1.35f, -0.85f });
        // The staple's legs begin at y -0.9, inside the bar, whose lower edge is at -0.85. Its
        // crosspiece at -0.35 lies under the top of the ring, at 0.35 - 0.75 = -0.4, so the ring
        // appears to hang from it.
        strokePolyline (c, ink, 0.2f, { -0.3f, -0.9f, -0.3f, -0.35f, 0.3f, -0.35f, 0.3f, -0.9f });
        strokeEllipse (c, ink, 0.24f, 0.0f, 0.35f, 0.75f, 0.75f, 0.0f);
        c.globalAlpha (0.35f);
        strokeArc (c, paper, 0.07f, 0.0f, 0.35f, 0.75f, 0.7f * pi, 1.1f * pi);
    }

    // 36: bent nail.
    void bentNail (ThingCanvas& c)
    {
        strokePolyline (c, russet, 0.18f, { -0.25f, -1.2f, -0.25f, 0.35f, 0.95f, 1.25f });
        // The head is centred on the shank's x of -0.25, halfway between -0.7 and 0.2.
        strokeLine (c, russet, 0.26f, -0.7f, -1.25f, 0.2f, -1.25f);
    }

    // 37: slate tablet.
    void slateTablet (ThingCanvas& c)
    {
        fillPolygon (c, slate, { -1.15f, -1.3f, 1.2f, -1.2f, 1.1f, 1.2f, -1.25f, 1.1f });
        strokeLine (c, paleGrey, 0.05f, -0.7f, -0.6f, 0.6f, -0.3f);
        strokeLine (c, paleGrey, 0.05f, -0.5f, 0.35f, 0.75f, 0.1f);
        // This strip shares the slab's bottom edge and adds 0.25 below it, which reads as
        // thickness.
        fillPolygon (c, charcoal, { -1.25f, 1.1f, 1.1f, 1.2f, 1.1f, 1.45f, -1.25f, 1.35f });
    }

    // 38: bone: a shaft with two knobs at each end.
    void bone (ThingCanvas& c)
    {
        strokeLine (c, paleGrey, 0.34f, -0.95f, 0.6f, 0.95f, -0.6f);
        // Each pair of knobs sits across the shaft's direction, just beyond its end, and the right
        // pair is the left one with both signs reversed.
        fillDots (c, paleGrey, { -1.16f, 0.45f, -0.91f, 0.86f, 1.16f, -0.45f, 0.91f, -0.86f }, 0.3f);
        c.globalAlpha (0.5f);
        strokeLine (c, grey, 0.06f, -0.7f, 0.6f, 0.7f, -0.28f);
    }

    // 39: spotted translucent feather.
    void spottedFeather (ThingCanvas& c)
    {
        c.globalAlpha (0.5f);
        featherVane (c, blue);
        // Only the vane is translucent. The shaft, spots and quill need full alpha again.
        c.globalAlpha (1.0f);
        featherShaft (c);
        fillDots (c, paper, { -0.4f, 0.4f, 0.25f, 0.1f, -0.3f, -0.3f, 0.35f, -0.6f, -0.05f, -0.95f }, 0.09f);
        featherQuill (c, blue);
    }

    // 40: glass ball.
    void glassBall (ThingCanvas& c)
    {
        c.globalAlpha (0.3f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        c.globalAlpha (1.0f);
        strokeEllipse (c, blue, 0.08f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        fillEllipse (c, paper, -0.38f, -0.42f, 0.24f, 0.13f, -0.7f);
        c.globalAlpha (0.6f);
        // With y down, this arc lies at the lower right, opposite the highlight at the upper left.
        strokeArc (c, paper, 0.08f, 0.0f, 0.0f, 0.75f, 0.15f * pi, 0.4f * pi);
    }
}

// Index 8 must stay the spotted feather, as drawThing takes kind 39 from there.
const Icon kIcons4[10] = { bolt, brokenBowl, facetedStone, lichenStone, ringPlate,
                           bentNail, slateTablet, bone, spottedFeather, glassBall };

} // namespace skerrows::thingIcons
