/*
 * Paints ten small pictures, numbered 51 to 60, each by a free function that issues a fixed run of
 * paint calls on the canvas it is given. Shapes are laid down back to front around the origin,
 * with y growing downwards, so a later call covers an earlier one. The functions share no data and
 * are reached from outside through the table at the end. Several return with alpha still lowered,
 * so a caller that draws icons in a row has to restore the canvas state in between.
 */
#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows::thingIcons
{

using namespace thingDraw;
using namespace thingColours;

namespace
{
    // 51: gold wavy thread with a bead.
    void goldThread (ThingCanvas& c)
    {
        c.strokeStyle (gold);
        c.lineWidth (0.07f);
        c.beginPath();
        c.moveTo (-1.4f, 0.8f);
        c.pathCubic (-0.8f, -1.2f, -0.2f, 1.4f, 0.3f, 0.0f);
        c.pathCubic (0.8f, -1.4f, 1.2f, 0.6f, 1.4f, -0.8f);
        c.stroke();
        fillEllipse (c, gold, 1.4f, -0.8f, 0.12f, 0.12f, 0.0f);
    }

    // 52: olive faceted gem.
    void oliveGem (ThingCanvas& c)
    {
        float pts[10];
        for (int k = 0; k < 5; ++k)
        {
            // Starting a quarter turn back puts the first corner at the top: k = 0 gives (0, -1.1)
            // once the 0.1 drop is added. Each further corner is 72 degrees on, clockwise on
            // screen.
            const float a = -0.5f * pi + twoPi * (float) k / 5.0f;
            pts[2 * k] = 1.2f * std::cos (a);
            pts[2 * k + 1] = 1.2f * std::sin (a) + 0.1f;
        }
        fillPolygon (c, olive, Values (pts, 10));
        c.globalAlpha (0.5f);
        // Facet lines go from the gem's centre at (0, 0.1) to the top corner and the two lower
        // ones. The alpha of 0.5 applies to these lines, not to the body.
        for (int k : { 0, 2, 3 })
            strokeLine (c, paper, 0.05f, 0.0f, 0.1f, pts[2 * k], pts[2 * k + 1]);
    }

    // 53: steaming pool.
    void steamingPool (ThingCanvas& c)
    {
        c.globalAlpha (0.25f);
        fillEllipse (c, russet, 0.0f, 0.45f, 1.6f, 1.1f, 0.0f);
        c.globalAlpha (1.0f);
        fillEllipse (c, slate, 0.0f, 0.55f, 1.1f, 0.6f, 0.0f);

        c.strokeStyle (russet);
        c.lineWidth (0.08f);
        c.beginPath();
        // Each moveTo starts a new subpath, so one stroke paints all three wisps. The control
        // points lie 0.35 to the left and then 0.35 to the right, which bends a wisp into an S
        // that ends straight above its start.
        for (float x : { -0.5f, 0.0f, 0.5f })
        {
            c.moveTo (x, 0.2f);
            c.pathCubic (x - 0.35f, -0.25f, x + 0.35f, -0.75f, x, -1.4f);
        }
        c.stroke();
    }

    // 54: grey disc with a hub and a dark crescent shadow.
    void hubDisc (ThingCanvas& c)
    {
        fillEllipse (c, grey, 0.0f, 0.0f, 1.25f, 1.25f, 0.0f);
        strokeEllipse (c, paleGrey, 0.08f, 0.0f, 0.0f, 0.4f, 0.4f, 0.0f);
        fillEllipse (c, grey, 0.0f, 0.0f, 0.2f, 0.2f, 0.0f);
        c.globalAlpha (0.6f);
        c.fillStyle (ink);
        c.beginPath();
        addArc (c, 0.0f, 0.0f, 1.25f, -0.2f * pi, 0.7f * pi);
        // The arc ran along the rim from -36 to 126 degrees, and this curve leads back to its
        // starting point. The end point repeats the arc's radius and start angle, so they have to
        // change together, or pathClose adds a straight edge.
        c.pathQuad (0.75f, 0.75f, 1.25f * std::cos (-0.2f * pi), 1.25f * std::sin (-0.2f * pi));
        c.pathClose();
        c.fill();
    }

    // 55: pale branching coral.
    void coral (ThingCanvas& c)
    {
        // A row is one branch as x1, y1, x2, y2. The trunk and its two main forks have to stay in
        // the first three rows, because the highlight pass draws just those.
        static constexpr float br[8][4] = { { 0.0f, 1.6f, 0.0f, 0.3f },    { 0.0f, 0.3f, -0.8f, -0.6f },
                                            { 0.0f, 0.3f, 0.7f, -0.5f },   { -0.8f, -0.6f, -1.2f, -1.4f },
                                            { -0.8f, -0.6f, -0.4f, -1.5f }, { 0.7f, -0.5f, 0.4f, -1.5f },
                                            { 0.7f, -0.5f, 1.3f, -1.2f },  { 0.0f, 0.9f, 0.9f, 0.6f } };
        // Strokes the first count rows in the current colour and width, so the style has to be set
        // before the call.
        const auto branches = [&c] (int count)
        {
            c.beginPath();
            for (int i = 0; i < count; ++i)
            {
                c.moveTo (br[i][0], br[i][1]);
                c.lineTo (br[i][2], br[i][3]);
            }
            c.stroke();
        };

        c.strokeStyle (paleGrey);
        c.lineWidth (0.3f);
        branches (8);
        c.strokeStyle (paper);
        c.lineWidth (0.05f);
        branches (3);
    }

    // 56: gold cowrie, seen from below.
    void cowrie (ThingCanvas& c)
    {
        fillEllipse (c, gold, 0.0f, 0.0f, 0.95f, 1.4f, 0.0f);
        c.globalAlpha (0.5f);
        fillEllipse (c, paper, -0.4f, -0.35f, 0.22f, 0.55f, 0.1f);
        c.globalAlpha (1.0f);

        c.strokeStyle (brown);
        c.lineWidth (0.07f);
        c.beginPath();
        c.moveTo (0.05f, -1.15f);
        c.pathQuad (-0.12f, 0.0f, 0.05f, 1.15f);
        for (int k = 0; k < 7; ++k)
        {
            // Seven teeth from y = -0.9 to 0.9, all within the slit's span of -1.15 to 1.15.
            const float y = -0.9f + 0.3f * (float) k;
            c.moveTo (-0.18f, y);
            c.lineTo (0.2f, y);
        }
        c.stroke();
    }

    // 57: violet urchin shell.
    void urchin (ThingCanvas& c)
    {
        fillEllipse (c, violet, 0.0f, 0.0f, 1.3f, 1.25f, 0.0f);

        c.fillStyle (paper);
        c.beginPath();
        for (int k = 0; k < 5; ++k)
        {
            const float a = -0.5f * pi + twoPi * (float) k / 5.0f;
            for (int j = 0; j < 4; ++j)
            {
                // Distance and dot size both grow with j. The last dot sits at 1.07 with radius
                // 0.125, so it reaches about 1.2 and stays inside the shell's edge.
                const float r = 0.32f + 0.25f * (float) j;
                const float dot = 0.05f + 0.025f * (float) j;
                addEllipse (c, r * std::cos (a), r * std::sin (a), dot, dot);
            }
        }
        c.fill();

        fillEllipse (c, paper, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f);
    }

    // 58: russet starfish.
    void starfish (ThingCanvas& c)
    {
        fillStar (c, russet, 0.0f, 1.6f, 0.6f, 5, -0.5f * pi);
        for (int k = 0; k < 5; ++k)
        {
            // Uses the star's own start angle and five-way step, so the dots at 0.55 and 1.0 lie
            // along the arms. Changing one angle alone would move them off.
            const float a = -0.5f * pi + twoPi * (float) k / 5.0f;
            fillDots (c, paper, { 0.55f * std::cos (a), 0.55f * std::sin (a), 1.0f * std::cos (a), 1.0f * std::sin (a) }, 0.09f);
        }
    }

    // 59: pearl.
    void pearl (ThingCanvas& c)
    {
        // The pink disc is offset by 0.15, so once the opaque body covers it, it shows just as a
        // soft rim at the lower right.
        c.globalAlpha (0.35f);
        fillEllipse (c, pink, 0.15f, 0.15f, 1.05f, 1.05f, 0.0f);
        c.globalAlpha (1.0f);
        fillEllipse (c, bone, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        strokeEllipse (c, paleGrey, 0.06f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        fillEllipse (c, paper, -0.35f, -0.38f, 0.25f, 0.16f, -0.7f);
    }

    // 60: pale stone with three coloured arcs.
    void paintedStone (ThingCanvas& c)
    {
        fillPolygon (c, bone, { 0.0f, -1.2f, 1.25f, -0.35f, 0.85f, 1.05f, -0.85f, 1.05f, -1.25f, -0.35f });
        c.globalAlpha (0.5f);
        strokeCurve (c, pink, 0.16f, -0.95f, -0.2f, 0.0f, -0.9f, 0.95f, -0.2f);
        strokeCurve (c, blue, 0.16f, -0.95f, 0.2f, 0.0f, -0.45f, 0.95f, 0.2f);
        strokeCurve (c, teal, 0.16f, -0.85f, 0.6f, 0.0f, 0.0f, 0.85f, 0.6f);
    }
}

// Order follows the numbers on the functions: slot 0 holds 51 and slot 9 holds 60.
const Icon kIcons6[10] = { goldThread, oliveGem, steamingPool, hubDisc, coral,
                           cowrie, urchin, starfish, pearl, paintedStone };

} // namespace skerrows::thingIcons
