/*
 * Holds the drawings numbered 71 to 80. Repeated marks are placed by angle, curl and vase trace
 * their outlines by hand with cubic curves, and glowOrb builds its glow from stacked discs.
 * Layering comes from paint order, while alpha gives glass, shade and shine, so calls cannot be
 * swapped freely. Nothing is kept from one call to the next except the canvas state, which some
 * functions leave with lowered alpha.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 71: paper scrap with blue marks, as a torn map.
    void paperScrap (ThingCanvas& c)
    {
        // Kept in a variable because the fill and the closed outline have to use the same three
        // corners.
        const Values scrap { -1.3f, -1.0f, 1.3f, -0.8f, -0.2f, 1.4f };
        fillPolygon (c, paper, scrap);
        strokePolyline (c, blue, 0.05f, scrap, true);
        strokeEllipse (c, blue, 0.06f, -0.35f, -0.35f, 0.25f, 0.25f, 0.0f);
        strokeCurve (c, blue, 0.06f, -0.1f, -0.2f, 0.5f, -0.2f, 0.3f, -0.6f);
        fillDots (c, blue, { -0.35f, 0.35f, 0.45f, -0.6f }, 0.06f);
    }

    // 72: compass.
    void compass (ThingCanvas& c)
    {
        fillEllipse (c, brown, 0.0f, 0.0f, 1.3f, 1.3f, 0.0f);
        fillEllipse (c, paper, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        // The two needle halves share a base from -0.16 to 0.16 at y = 0, and the hub painted last
        // covers the middle of that joint.
        fillPolygon (c, pink, { 0.0f, -0.85f, 0.16f, 0.0f, -0.16f, 0.0f });
        fillPolygon (c, grey, { 0.0f, 0.85f, 0.16f, 0.0f, -0.16f, 0.0f });
        fillDots (c, grey, { 0.8f, 0.0f, -0.8f, 0.0f }, 0.05f);
        fillEllipse (c, brown, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f);
    }

    // 73: pocket watch.
    void pocketWatch (ThingCanvas& c)
    {
        strokeEllipse (c, brown, 0.1f, 0.0f, -1.45f, 0.24f, 0.18f, 0.0f);
        fillRoundRect (c, brown, -0.13f, -1.3f, 0.26f, 0.28f, 0.06f);
        // The case is centred at y = 0.15 to leave room for the crown and loop. The face, both
        // hands and the ring of marks repeat that 0.15, so moving the watch means changing all of
        // them.
        fillEllipse (c, brown, 0.0f, 0.15f, 1.2f, 1.2f, 0.0f);
        fillEllipse (c, paper, 0.0f, 0.15f, 1.0f, 1.0f, 0.0f);
        strokeLine (c, ink, 0.08f, 0.0f, 0.15f, 0.0f, -0.55f);
        strokeLine (c, ink, 0.08f, 0.0f, 0.15f, 0.4f, 0.35f);

        c.fillStyle (grey);
        c.beginPath();
        for (int k = 0; k < 12; ++k)
        {
            // Marks are 30 degrees apart starting from the right. No offset is needed, since k = 9
            // lands exactly at the top.
            const float a = twoPi * (float) k / 12.0f;
            addEllipse (c, 0.82f * std::cos (a), 0.15f + 0.82f * std::sin (a), 0.05f, 0.05f);
        }
        c.fill();
    }

    // 74: porthole.
    void porthole (ThingCanvas& c)
    {
        c.globalAlpha (0.35f);
        fillEllipse (c, blue, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        c.globalAlpha (1.0f);
        // A stroke 0.36 wide at radius 1.15 covers 0.97 to 1.33, so it hides the edge of the glass
        // at 1.0.
        strokeEllipse (c, grey, 0.36f, 0.0f, 0.0f, 1.15f, 1.15f, 0.0f);

        c.fillStyle (paper);
        c.beginPath();
        for (int k = 0; k < 8; ++k)
        {
            // The extra half step of 22.5 degrees keeps the bolts off the vertical and horizontal
            // axes. Their radius is the middle of the frame.
            const float a = twoPi * (float) k / 8.0f + pi / 8.0f;
            addEllipse (c, 1.15f * std::cos (a), 1.15f * std::sin (a), 0.07f, 0.07f);
        }
        c.fill();

        c.globalAlpha (0.6f);
        strokeArc (c, paper, 0.08f, 0.0f, 0.0f, 0.7f, 1.1f * pi, 1.4f * pi);
    }

    // 75: glowing teal orb.
    void glowOrb (ThingCanvas& c)
    {
        // Pairs of radius and alpha, from the widest and faintest to the smallest and strongest.
        // Where all three overlap the alphas build up: 1 - 0.86 * 0.72 * 0.4 is about 0.75, so the
        // glow grows denser towards the centre.
        const float discs[3][2] = { { 1.6f, 0.14f }, { 1.15f, 0.28f }, { 0.7f, 0.6f } };
        for (const auto& d : discs)
        {
            c.globalAlpha (d[1]);
            fillEllipse (c, teal, 0.0f, 0.0f, d[0], d[0], 0.0f);
        }
        c.globalAlpha (1.0f);
        fillEllipse (c, paper, 0.0f, 0.0f, 0.32f, 0.32f, 0.0f);
    }

    // 76: pale curled fragment of shell.
    void curl (ThingCanvas& c)
    {
        c.fillStyle (shell);
        c.beginPath();
        // The outline goes over the top to the right, folds inwards to the tip of the curl at
        // (0.6, -0.35), and returns down the inner side to (-0.6, 1.2). The closing line is the
        // broken lower edge.
        c.moveTo (-1.3f, 0.9f);
        c.pathCubic (-1.5f, -0.6f, -0.2f, -1.5f, 0.9f, -1.1f);
        c.pathCubic (1.6f, -0.8f, 1.5f, 0.3f, 0.8f, 0.5f);
        c.pathCubic (0.2f, 0.65f, 0.2f, -0.3f, 0.6f, -0.35f);
        c.pathCubic (0.0f, -0.8f, -0.7f, -0.1f, -0.6f, 1.2f);
        c.pathClose();
        c.fill();
        strokeCurve (c, grey, 0.05f, -1.0f, 0.6f, -0.9f, -0.7f, 0.4f, -0.95f);
        strokeCurve (c, grey, 0.05f, 0.95f, -0.75f, 1.3f, -0.2f, 0.85f, 0.25f);
    }

    // 77: black marble.
    void blackMarble (ThingCanvas& c)
    {
        fillEllipse (c, ink, 0.0f, 0.0f, 1.05f, 1.05f, 0.0f);
        c.globalAlpha (0.6f);
        strokeArc (c, violet, 0.12f, 0.0f, 0.0f, 0.8f, 0.1f * pi, 0.6f * pi);
        c.globalAlpha (0.8f);
        fillEllipse (c, paper, -0.38f, -0.42f, 0.2f, 0.12f, -0.7f);
    }

    // 78: glass vase.
    void vase (ThingCanvas& c)
    {
        // Builds the path without painting it. The left side mirrors the right side in reverse
        // order, so a change to one curve needs the same change, with x negated, in its partner.
        const auto outline = [&c]
        {
            c.beginPath();
            c.moveTo (-0.35f, -1.5f);
            c.lineTo (0.35f, -1.5f);
            c.pathCubic (0.25f, -0.8f, 1.2f, -0.4f, 0.95f, 0.6f);
            c.pathCubic (0.85f, 1.1f, 0.6f, 1.45f, 0.45f, 1.5f);
            c.lineTo (-0.45f, 1.5f);
            c.pathCubic (-0.6f, 1.45f, -0.85f, 1.1f, -0.95f, 0.6f);
            c.pathCubic (-1.2f, -0.4f, -0.25f, -0.8f, -0.35f, -1.5f);
            c.pathClose();
        };

        c.globalAlpha (0.25f);
        c.fillStyle (blue);
        // One call serves both passes: the path stays current after the fill, so the stroke
        // further down follows the same outline in its own colour and alpha.
        outline();
        c.fill();
        c.globalAlpha (1.0f);
        c.strokeStyle (grey);
        c.lineWidth (0.06f);
        c.stroke();
        c.globalAlpha (0.6f);
        strokeCurve (c, paper, 0.08f, -0.55f, -0.1f, -0.75f, 0.5f, -0.5f, 1.1f);
    }

    // 79: speckled brown roll.
    void roll (ThingCanvas& c)
    {
        fillRoundRect (c, brown, -1.3f, -0.6f, 2.6f, 1.2f, 0.45f);
        // The end disc reaches x = 1.37, just past the body's edge at 1.3, which is why the right
        // stub starts further out than the left one.
        fillEllipse (c, gold, 1.15f, 0.0f, 0.22f, 0.55f, 0.0f);
        strokeLine (c, brown, 0.2f, -1.3f, 0.0f, -1.55f, 0.0f);
        strokeLine (c, brown, 0.2f, 1.35f, 0.0f, 1.55f, 0.0f);
        fillDots (c, paper, { -0.9f, -0.25f, -0.6f, 0.2f, -0.3f, -0.3f, 0.0f, 0.25f, 0.25f, -0.15f,
                              0.5f, 0.3f, 0.7f, -0.3f, -0.95f, 0.3f, -0.1f, -0.05f, 0.6f, 0.05f }, 0.06f);
    }

    // 80: molar tooth with two roots.
    void molar (ThingCanvas& c)
    {
        // The outline runs clockwise from the upper left over two cusps at y = -1.2, down one
        // root, up to the notch at 0.55 and down the other. Its points mirror each other about x =
        // 0.
        fillPolygon (c, paleGrey, { -1.0f, -0.85f, -0.55f, -1.2f, 0.0f, -0.95f, 0.55f, -1.2f, 1.0f, -0.85f,
                                    1.05f, -0.1f, 0.75f, 0.4f, 0.65f, 1.45f, 0.35f, 1.45f, 0.1f, 0.55f,
                                    -0.1f, 0.55f, -0.35f, 1.45f, -0.65f, 1.45f, -0.75f, 0.4f, -1.05f, -0.1f });
        c.globalAlpha (0.35f);
        fillEllipse (c, brown, 0.25f, -0.45f, 0.3f, 0.2f, 0.0f);
        c.globalAlpha (1.0f);
        strokeCurve (c, grey, 0.07f, -0.95f, 0.15f, 0.0f, 0.45f, 0.95f, 0.15f);
    }
}

// Slot 0 is icon 71, slot 9 icon 80.
const Icon kIcons8[10] = { paperScrap, compass, pocketWatch, porthole, glowOrb,
                           curl, blackMarble, vase, roll, molar };

} // namespace skerrows::thingIcons
