/*
 * Paints kinds 11 to 20 and holds the feather parts that kind 39 draws as well. Those three
 * functions sit outside the unnamed namespaces so that another source file can call them, while
 * the icons themselves are reached through kIcons2. A feather is drawn vane first, because the
 * vane would hide the paper shaft. The parts leave alpha to their caller.
 */
#include "picture/things/ThingIcons.h"

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // Vane, shaft and quill all take their ends from these two points, so a change here moves the
    // whole feather together. The barbs of 19 and the spots of 39 have their own numbers and would
    // stay behind.
    constexpr float kFeatherBase[] = { -0.25f, 1.2f };
    constexpr float kFeatherTip[] = { 0.3f, -1.5f };
}

// The feather of 19 and 39.
void featherVane (ThingCanvas& c, Colour colour)
{
    fillLens (c, colour, kFeatherBase[0], kFeatherBase[1], kFeatherTip[0], kFeatherTip[1], 1.15f);
}

void featherShaft (ThingCanvas& c)
{
    // The shaft ends at (0.28, -1.35), a little short of the vane's tip.
    strokeCurve (c, paper, 0.07f, kFeatherBase[0], kFeatherBase[1], 0.05f, -0.1f, kFeatherTip[0] - 0.02f, kFeatherTip[1] + 0.15f);
}

void featherQuill (ThingCanvas& c, Colour colour)
{
    // Starting at y 1.15, 0.05 inside the vane, lets the quill overlap the base without a gap.
    strokeLine (c, colour, 0.11f, kFeatherBase[0], kFeatherBase[1] - 0.05f, -0.35f, 1.6f);
}

namespace
{
    // 11: two interlocked brown loops with two legs.
    void loops (ThingCanvas& c)
    {
        // The loops mirror each other about x 0, with tilts of 0.5 and -0.5, and so do the legs.
        // Change them in pairs.
        strokeEllipse (c, brown, 0.3f, -0.35f, -0.45f, 0.55f, 0.85f, 0.5f);
        strokeEllipse (c, brown, 0.3f, 0.35f, -0.45f, 0.55f, 0.85f, -0.5f);
        strokeLine (c, brown, 0.3f, -0.25f, 0.3f, -0.75f, 1.4f);
        strokeLine (c, brown, 0.3f, 0.25f, 0.3f, 0.75f, 1.4f);
        c.globalAlpha (0.4f);
        strokeCurve (c, paper, 0.07f, -0.75f, -0.9f, -0.6f, -1.2f, -0.25f, -1.2f);
    }

    // 12: brown speckled tablet.
    void tablet (ThingCanvas& c)
    {
        fillRoundRect (c, brown, -0.65f, -1.0f, 1.3f, 2.0f, 0.3f);
        fillDots (c, ink, { -0.3f, -0.55f, 0.25f, -0.35f, -0.1f, 0.1f, 0.3f, 0.45f, -0.3f, 0.65f }, 0.08f);
        c.globalAlpha (0.3f);
        strokeLine (c, paper, 0.08f, -0.48f, -0.7f, -0.48f, 0.7f);
    }

    // 13: teal glass float with a knob.
    void tealFloat (ThingCanvas& c)
    {
        c.globalAlpha (0.7f);
        fillEllipse (c, teal, 0.0f, 0.15f, 1.25f, 1.25f, 0.0f);
        c.globalAlpha (1.0f);
        // The body's top is at 0.15 - 1.25 = -1.1 and the knob reaches down to -0.99, so the two
        // overlap. Full alpha makes the knob more solid than the glass.
        fillEllipse (c, teal, 0.0f, -1.17f, 0.26f, 0.18f, 0.0f);
        c.globalAlpha (0.5f);
        strokeArc (c, paper, 0.12f, 0.0f, 0.15f, 0.9f, 1.05f * pi, 1.45f * pi);
    }

    // 14: russet brick with three holes.
    void brick (ThingCanvas& c)
    {
        fillRoundRect (c, russet, -1.3f, -0.7f, 2.6f, 1.4f, 0.15f);
        // The holes are ink at low alpha, so they show as darkened brick and not as openings.
        c.globalAlpha (0.3f);
        for (float x : { -0.75f, 0.0f, 0.75f })
            fillEllipse (c, ink, x, 0.0f, 0.24f, 0.3f, 0.0f);
    }

    // 15: brown flip-flop with a pink strap, seen from above.
    void flipFlop (ThingCanvas& c)
    {
        // The two ellipses overlap between y -0.1 and 0.35, and the narrowing there forms the
        // waist of the sole.
        fillEllipse (c, brown, 0.0f, -0.55f, 0.62f, 0.9f, 0.0f);
        fillEllipse (c, brown, 0.0f, 0.7f, 0.52f, 0.8f, 0.0f);
        // The middle point is a control point that the strap does not reach. Halfway along, y is
        // 0.25 * 0.15 - 0.5 * 1.5 + 0.25 * 0.15 = -0.675, which is where the toe strap below
        // begins.
        strokeCurve (c, pink, 0.2f, -0.55f, 0.15f, 0.0f, -1.5f, 0.55f, 0.15f);
        strokeLine (c, pink, 0.14f, 0.0f, -0.68f, 0.0f, -1.05f);
    }

    // 16: grey stone with ring marks.
    void ringStone (ThingCanvas& c)
    {
        fillPolygon (c, grey, { 0.0f, -1.25f, 0.95f, -0.8f, 1.3f, 0.15f, 0.8f, 1.05f,
                                -0.3f, 1.2f, -1.15f, 0.6f, -1.2f, -0.45f });
        strokeEllipse (c, paper, 0.08f, 0.0f, 0.0f, 0.72f, 0.55f, 0.2f);
        // Both rings share centre, tilt and proportions, since 0.34 / 0.72 and 0.26 / 0.55 are
        // both about 0.47.
        strokeEllipse (c, paper, 0.08f, 0.0f, 0.0f, 0.34f, 0.26f, 0.2f);
        strokeCurve (c, paper, 0.06f, -0.95f, -0.55f, -0.6f, -0.95f, -0.1f, -1.0f);
    }

    // 17: olive pod with three seeds.
    void pod (ThingCanvas& c)
    {
        fillLens (c, olive, -1.35f, 0.6f, 1.3f, -0.55f, 1.6f);
        // The seeds lie on the line between the pod's ends, which drops 0.434 in y for each unit
        // of x: at x -0.6 that gives 0.6 - 0.434 * 0.75 = 0.27.
        fillDots (c, brown, { -0.6f, 0.27f, 0.0f, 0.02f, 0.6f, -0.24f }, 0.26f);
        strokeCurve (c, olive, 0.12f, 1.3f, -0.55f, 1.6f, -0.8f, 1.45f, -1.25f);
    }

    // 18: sprig of pink berries.
    void berries (ThingCanvas& c)
    {
        strokeCurve (c, olive, 0.1f, 0.0f, 1.5f, -0.2f, 0.3f, 0.1f, -0.75f);
        strokeLine (c, olive, 0.08f, -0.08f, 0.45f, -0.7f, -0.05f);
        strokeLine (c, olive, 0.08f, 0.0f, -0.15f, 0.65f, -0.55f);
        fillDots (c, pink, { -0.95f, -0.25f, -0.6f, -0.65f, 0.1f, -1.1f,
                             0.45f, -0.75f, 0.95f, -0.8f, -0.25f, -0.3f }, 0.3f);
        // Each glint sits at (-0.08, -0.1) from the centre of a berry, as (-0.95, -0.25) gives
        // (-1.03, -0.35). Three of the six berries have one.
        fillDots (c, paper, { -1.03f, -0.35f, 0.02f, -1.2f, 0.87f, -0.9f }, 0.08f);
    }

    // 19: blue feather.
    void blueFeather (ThingCanvas& c)
    {
        featherVane (c, blue);
        featherShaft (c);
        featherQuill (c, blue);

        // Barbs: short strokes from the shaft towards the edges.
        c.strokeStyle (paper);
        c.lineWidth (0.05f);
        c.beginPath();
        const float barbs[5][4] = { { -0.12f, 0.6f, -0.45f, 0.3f },  { -0.03f, 0.0f, 0.35f, -0.25f },
                                    { 0.0f, -0.35f, -0.35f, -0.6f }, { 0.1f, -0.7f, 0.4f, -0.95f },
                                    { -0.06f, 0.3f, 0.3f, 0.05f } };
        for (const auto& b : barbs)
        {
            // A move before each barb keeps the five strokes apart within the one path.
            c.moveTo (b[0], b[1]);
            c.lineTo (b[2], b[3]);
        }
        c.stroke();
    }

    // 20: brown snail shell.
    void snail (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, -0.1f, 1.2f, 1.2f, 0.0f);
        strokeSpiral (c, paper, 0.1f, 0.0f, -0.1f, 0.04f, 1.0f, 2.4f, 0.0f);
        // Two corners lie inside the shell's radius of 1.2, so the foot joins it without a seam
        // and only the corner (1.5, 1.25) sticks out.
        fillPolygon (c, brown, { 0.55f, 0.85f, 1.5f, 1.25f, 1.05f, 0.35f });
    }
}

// A const array at namespace scope is local to its file by default. The extern declaration in the
// included header is what lets drawThing link to it.
const Icon kIcons2[10] = { loops, tablet, tealFloat, brick, flipFlop,
                           ringStone, pod, berries, blueFeather, snail };

} // namespace skerrows::thingIcons
