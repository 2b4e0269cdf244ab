/*
 * Paints kinds 41 to 50 by layering shapes in icon units. Glass is a fill at low alpha with opaque
 * details over it, so alpha goes back to 1 between the two. Rims come from a smaller shape laid
 * over a larger one, and faces from creases that end on the outline's corners. The icons share no
 * state beyond the canvas styles, and kIcons5 hands them to drawThing.
 */
#include "picture/things/ThingIcons.h"

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 41: glossy blue stone.
    void blueStone (ThingCanvas& c)
    {
        fillEllipse (c, blue, 0.0f, 0.0f, 1.2f, 0.9f, 0.0f);
        c.globalAlpha (0.35f);
        fillEllipse (c, paper, -0.42f, -0.38f, 0.38f, 0.16f, -0.3f);
    }

    // 42: pale mug with a handle on the right.
    void mug (ThingCanvas& c)
    {
        fillPolygon (c, paleGrey, { -0.8f, -0.8f, 0.8f, -0.8f, 0.65f, 1.1f, -0.65f, 1.1f });
        fillEllipse (c, grey, 0.0f, -0.8f, 0.82f, 0.24f, 0.0f);
        // The smaller pale ellipse leaves a grey rim, 0.12 wide at the sides and 0.08 at front and
        // back.
        fillEllipse (c, paleGrey, 0.0f, -0.8f, 0.7f, 0.16f, 0.0f);
        // The half circle bulges to the right and ends at (0.75, -0.3) and (0.75, 0.6), close to
        // the mug's slanting wall, so the handle looks attached.
        strokeArc (c, grey, 0.16f, 0.75f, 0.15f, 0.45f, -0.5f * pi, 0.5f * pi);
        c.globalAlpha (0.4f);
        strokeLine (c, paper, 0.1f, -0.45f, -0.4f, -0.38f, 0.75f);
    }

    // 43: glass marble.
    void marble (ThingCanvas& c)
    {
        c.globalAlpha (0.3f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.1f, 1.1f, 0.0f);
        c.globalAlpha (1.0f);
        strokeEllipse (c, blue, 0.08f, 0.0f, 0.0f, 1.1f, 1.1f, 0.0f);
        strokeCurve (c, pink, 0.14f, -0.8f, 0.4f, -0.1f, -0.7f, 0.75f, -0.35f);
        // This swirl has the body's own blue and shows only because the body was filled at alpha
        // 0.3.
        strokeCurve (c, blue, 0.14f, -0.65f, 0.7f, 0.2f, 0.1f, 0.8f, 0.45f);
        fillEllipse (c, paper, -0.42f, -0.5f, 0.2f, 0.11f, -0.7f);
    }

    // 44: brown button with four holes.
    void button (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
        strokeEllipse (c, ink, 0.06f, 0.0f, 0.0f, 0.9f, 0.9f, 0.0f);
        fillDots (c, ink, { -0.3f, -0.3f, 0.3f, -0.3f, 0.3f, 0.3f, -0.3f, 0.3f }, 0.13f);
        c.globalAlpha (0.4f);
        // Radius 1.05 puts the glint midway between the groove at 0.9 and the rim at 1.2.
        strokeArc (c, paper, 0.08f, 0.0f, 0.0f, 1.05f, 1.05f * pi, 1.45f * pi);
    }

    // 45: pale folding fan.
    void fan (ThingCanvas& c)
    {
        // Dome and ribs come from the same helpers as the scallop of kind 7, so a change to them
        // alters both icons.
        fillDome (c, paleGrey);
        strokeFan (c, grey, 0.05f);
        // The small circle marks the pivot at (0, 1), the hinge that dome and ribs share.
        strokeEllipse (c, grey, 0.06f, 0.0f, 1.0f, 0.12f, 0.12f, 0.0f);
    }

    // 46: berry in a glass ball.
    void berryBall (ThingCanvas& c)
    {
        c.globalAlpha (0.35f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
        // The berry is painted over the glass at full alpha, so the blue does not tint it.
        c.globalAlpha (1.0f);
        fillEllipse (c, pink, 0.0f, 0.2f, 0.55f, 0.55f, 0.0f);
        strokeCurve (c, olive, 0.08f, 0.0f, -0.3f, 0.05f, -0.6f, 0.3f, -0.75f);
        fillDots (c, paper, { -0.2f, 0.05f, 0.15f, 0.0f, 0.2f, 0.4f, -0.15f, 0.45f }, 0.06f);
        strokeEllipse (c, paper, 0.06f, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f);
    }

    // 47: pitted pale stone.
    void pittedStone (ThingCanvas& c)
    {
        fillPolygon (c, paleGrey, { -0.7f, -1.1f, 0.75f, -1.05f, 1.35f, 0.0f, 0.7f, 1.05f, -0.75f, 1.1f, -1.35f, 0.05f });
        fillDots (c, grey, { -0.5f, -0.55f, 0.2f, -0.65f, 0.7f, -0.1f, -0.05f, 0.0f,
                             -0.7f, 0.3f, 0.35f, 0.55f, -0.25f, 0.75f }, 0.12f);
    }

    // 48: black glassy shard.
    void shard (ThingCanvas& c)
    {
        fillPolygon (c, ink, { -0.35f, -1.5f, 0.75f, -0.55f, 0.5f, 1.4f, -0.85f, 0.3f });
        c.globalAlpha (0.55f);
        // The two creases join at (0.05, 0.2) and link the top corner to the bottom one, splitting
        // the shard into two faces.
        strokeLine (c, paleGrey, 0.06f, -0.35f, -1.5f, 0.05f, 0.2f);
        strokeLine (c, paleGrey, 0.06f, 0.05f, 0.2f, 0.5f, 1.4f);
    }

    // 49: three gold crystal points.
    void goldCrystals (ThingCanvas& c)
    {
        fillPolygon (c, gold, { -0.3f, 1.3f, -0.3f, -0.7f, 0.0f, -1.5f, 0.3f, -0.7f, 0.3f, 1.3f });
        // The side crystals stop at x -0.35 and 0.35 while the middle one ends at -0.3 and 0.3.
        // Those gaps of 0.05 keep three shapes of one colour from merging.
        fillPolygon (c, gold, { -0.5f, 1.3f, -1.05f, -0.15f, -1.05f, -0.75f, -0.7f, -0.35f, -0.35f, 1.1f });
        fillPolygon (c, gold, { 0.5f, 1.3f, 1.05f, 0.05f, 1.1f, -0.5f, 0.75f, -0.2f, 0.35f, 1.1f });
        strokeLine (c, paper, 0.05f, 0.0f, -1.35f, 0.0f, 1.1f);
        strokeLine (c, paper, 0.05f, -0.85f, -0.5f, -0.5f, 0.9f);
    }

    // 50: dark teardrop with a russet crack.
    void teardrop (ThingCanvas& c)
    {
        c.fillStyle (charcoal);
        c.beginPath();
        c.moveTo (0.0f, -1.5f);
        // Each side is a curve pulled towards x 1.5 or -1.5 but reaching only half of that:
        // halfway along it passes x 0.75 at y 0.575, so the drop is 1.5 across at its widest.
        c.pathQuad (1.5f, 1.35f, 0.0f, 1.1f);
        c.pathQuad (-1.5f, 1.35f, 0.0f, -1.5f);
        c.fill();
        // The crack zigzags about x 0 and stays between y -0.8 and 0.85, clear of the drop's top
        // and bottom.
        strokePolyline (c, russet, 0.07f, { -0.1f, -0.8f, 0.15f, -0.35f, -0.15f, 0.05f, 0.15f, 0.45f, -0.05f, 0.85f });
        c.globalAlpha (0.3f);
        fillEllipse (c, paper, -0.3f, 0.2f, 0.13f, 0.3f, 0.3f);
    }
}

// Kind 50 still belongs here: (50 - 1) / 10 is 4 and the remainder is 9, the last entry.
const Icon kIcons5[10] = { blueStone, mug, marble, button, fan,
                           berryBall, pittedStone, shard, goldCrystals, teardrop };

} // namespace skerrows::thingIcons
