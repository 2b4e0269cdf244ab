/*
 * Paints kinds 1 to 10 in icon units, with y growing downwards. Each function lays its parts back
 * to front, so a later call covers an earlier one and the order of calls matters. The functions
 * are local, and drawThing reaches them through kIcons1. They rely on it for an alpha of 1 on
 * entry and may return with a lower one.
 */
#include "picture/things/ThingIcons.h"

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 1: dark pebble.
    void pebble (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, 0.1f, 1.35f, 0.9f, 0.0f);
        c.globalAlpha (0.35f);
        fillEllipse (c, paper, -0.5f, -0.3f, 0.42f, 0.17f, -0.25f);
    }

    // 2: grey stone with three pale bands.
    void bandedStone (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, 0.0f, 1.35f, 1.0f, 0.15f);
        strokeCurve (c, paper, 0.12f, -1.05f, -0.6f, 0.0f, -0.85f, 1.2f, -0.3f);
        strokeCurve (c, paper, 0.12f, -1.3f, -0.05f, 0.0f, -0.3f, 1.32f, 0.25f);
        strokeCurve (c, paper, 0.12f, -1.15f, 0.5f, 0.0f, 0.25f, 1.1f, 0.8f);
    }

    // 3: forked twig.
    void twig (ThingCanvas& c)
    {
        // Both side branches start on a vertex of the main stem, (-0.05, 0.5) and (-0.15, -0.4).
        // Move a stem vertex and its branch must follow.
        strokePolyline (c, brown, 0.24f, { -0.3f, 1.5f, -0.05f, 0.5f, -0.15f, -0.4f, -0.6f, -1.4f });
        strokePolyline (c, brown, 0.2f, { -0.05f, 0.5f, 0.55f, -0.3f, 1.0f, -1.3f });
        strokePolyline (c, brown, 0.14f, { -0.15f, -0.4f, 0.25f, -0.95f, 0.3f, -1.45f });
    }

    void seaGlass (ThingCanvas& c, Colour colour)
    {
        // Both fill and glint are translucent, so this icon never needs to go back to full alpha.
        c.globalAlpha (0.78f);
        fillPolygon (c, colour, { -1.1f, -0.2f, -0.25f, -1.05f, 0.95f, -0.65f, 1.05f, 0.55f, -0.35f, 0.95f });
        c.globalAlpha (0.35f);
        strokeCurve (c, paper, 0.13f, -0.7f, -0.25f, -0.4f, -0.75f, 0.25f, -0.75f);
    }

    // 4, 5: pieces of sea glass.
    void tealGlass (ThingCanvas& c) { seaGlass (c, teal); }
    void blueGlass (ThingCanvas& c) { seaGlass (c, blue); }

    // 6: russet serrated disc with a pale ring.
    void serratedDisc (ThingCanvas& c)
    {
        fillStar (c, russet, 0.0f, 1.3f, 1.1f, 16, -0.5f * pi);
        // The paper disc of radius 0.82 is covered again up to 0.7, which leaves a ring 0.12 wide.
        fillEllipse (c, paper, 0.0f, 0.0f, 0.82f, 0.82f, 0.0f);
        fillEllipse (c, russet, 0.0f, 0.0f, 0.7f, 0.7f, 0.0f);
        c.globalAlpha (0.4f);
        strokeArc (c, paper, 0.1f, 0.0f, 0.0f, 0.5f, 1.1f * pi, 1.6f * pi);
    }

    // 7: pink scallop shell; dome and fan share the hinge (0, 1).
    void scallop (ThingCanvas& c)
    {
        fillDome (c, pink);
        strokeFan (c, paper, 0.07f);
        fillPolygon (c, pink, { -0.35f, 1.0f, 0.35f, 1.0f, 0.25f, 1.3f, -0.25f, 1.3f });
    }

    // 8: brown cone shell with a spiral whorl.
    void coneShell (ThingCanvas& c)
    {
        fillPolygon (c, brown, { -0.95f, -0.55f, 0.95f, -0.55f, 0.0f, 1.55f });
        fillEllipse (c, brown, 0.0f, -0.65f, 0.95f, 0.5f, 0.0f);
        strokeSpiral (c, paper, 0.08f, 0.0f, -0.68f, 0.04f, 0.75f, 1.6f, 0.0f);
        // The cone's half-width at height y is 0.95 * (1.55 - y) / 2.1, about 0.61 at y 0.2, so
        // both lines run from edge to edge.
        strokeLine (c, paper, 0.07f, -0.62f, 0.2f, 0.62f, 0.15f);
        strokeLine (c, paper, 0.07f, -0.35f, 0.8f, 0.35f, 0.76f);
    }

    // 9: russet crab claw: an arm, a palm and two curved pincers with a gap.
    void crabClaw (ThingCanvas& c)
    {
        // Arm, palm and pincers overlap in one colour at full alpha, so no seams show. A lower
        // alpha would darken the overlaps.
        fillPolygon (c, russet, { -1.45f, 1.2f, -1.15f, 1.5f, -0.3f, 0.75f, -0.65f, 0.35f });
        fillEllipse (c, russet, -0.1f, 0.15f, 0.85f, 0.62f, -0.7f);
        fillPolygon (c, russet, { -0.05f, -0.4f, 0.2f, -0.95f, 0.6f, -1.35f, 1.1f, -1.5f,
                                  0.95f, -1.2f, 0.65f, -0.95f, 0.5f, -0.3f });
        // The pincers nearly meet at the palm, (0.5, -0.3) against (0.55, -0.3), then part towards
        // tips at (1.1, -1.5) and (1.55, -0.85).
        fillPolygon (c, russet, { 0.5f, 0.15f, 1.0f, 0.1f, 1.4f, -0.25f, 1.55f, -0.85f,
                                  1.3f, -0.55f, 1.0f, -0.35f, 0.55f, -0.3f });
        strokeLine (c, paper, 0.07f, -0.5f, 0.1f, 0.0f, -0.3f);
    }

    // 10: pale grey leaf with midrib and veins.
    void paleLeaf (ThingCanvas& c)
    {
        fillEllipse (c, paleGrey, 0.0f, 0.0f, 0.75f, 1.6f, 0.0f);
        strokeEllipse (c, grey, 0.06f, 0.0f, 0.0f, 0.75f, 1.6f, 0.0f);
        strokeLine (c, grey, 0.07f, 0.0f, -1.45f, 0.0f, 1.5f);
        strokeCurve (c, grey, 0.05f, 0.0f, 0.35f, -0.25f, 0.05f, -0.55f, -0.35f);
        strokeCurve (c, grey, 0.05f, 0.0f, -0.2f, 0.25f, -0.5f, 0.55f, -0.85f);
    }
}

// The position decides the kind: index 6 is kind 7. A list with fewer than ten names would still
// compile and leave null pointers at the end for drawThing to call.
const Icon kIcons1[10] = { pebble, bandedStone, twig, tealGlass, blueGlass,
                           serratedDisc, scallop, coneShell, crabClaw, paleLeaf };

} // namespace skerrows::thingIcons
