/*
 * Paints the scene's sprites, each placed at a screen point and sized either by a size in pixels
 * or by k / d, the pixels one unit covers at distance d. Simple marks are drawn directly in screen
 * coordinates, while living figures set up a LifeCanvas at the sprite point and work in local
 * units. Parts that should not affect depth are skipped in the depth pass; the rest repeat the
 * same geometry in the depth grey. Everything moving is a function of the time passed in, so both
 * passes of a frame agree as long as they get the same arguments.
 */
#include "picture/painters/ScenePainters.h"

#include "picture/painters/LifeFigures.h"
#include "picture/things/DrawThing.h"
#include "picture/things/ThingPainter.h"

#include <algorithm>
#include <cmath>

// Things, landmarks, rings, the shooting star, sea life, crabs, fish schools, hovering
// figures and resting birds.

namespace skerrows
{

namespace
{
    constexpr std::uint32_t starWhite = 0xfaf9f6u;

    void outlineEllipse (Picture::Pass& pass, float x, float y, float w, float h, float thickness)
    {
        pass.g.drawEllipse (x, y, w, h, thickness);
    }

    void thingIcon (Picture::Pass& pass, int kind, float size, float x, float y)
    {
        ThingPainter painter (pass.g, juce::AffineTransform::translation (x, y), pass.depth, pass.depthColour);
        drawThing (painter, kind, size);
    }

    // A swimmer with its body along x and six arms trailing toward -x. The thrust f is the
    // positive half of a sine, so it pushes for half of each cycle and rests for the other half.
    void longBodied (LifeCanvas& c, float e)
    {
        const float f = std::max (std::sin (1.4f * e), 0.0f);
        // The thrust folds the arms together: the outermost tip sits 0.875 from the axis at f = 0
        // and 0.35 at f = 1, while its reach grows from 2.4 to 2.7.
        const float h = 1.0f - 0.6f * f;
        const float spread[6] = { -0.25f, -0.15f, -0.05f, 0.05f, 0.15f, 0.25f };

        c.colour (0xb0667fu);
        for (int n = 0; n < 6; ++n)
        {
            const float cn = h * spread[n];
            juce::Path arm;
            arm.startNewSubPath (-1.0f, 0.0f);
            arm.quadraticTo (-1.7f, 2.0f * cn + 0.1f * std::sin (3.0f * e + (float) n), -2.4f - 0.3f * f, 3.5f * cn);
            c.stroke (arm, 0.07f);
        }

        c.save();
        // During a thrust the body gets up to 6% longer and 12% thinner, still in the colour set
        // for the arms.
        c.scale (1.0f + 0.06f * f, 1.0f - 0.12f * f);
        c.fill ("M 1.6,0 C 1.0,-0.45 -0.6,-0.4 -1.05,-0.12 L -1.05,0.12 C -0.6,0.4 1.0,0.45 1.6,0 Z");
        c.restore();

        // The fin flaps on its own faster rhythm, its outer corners moving between 0.40 and 0.56
        // from the axis.
        const float w = std::sin (5.0f * e);
        c.poly ({ 1.1f, 0.0f, 1.85f, -0.48f - 0.08f * w, 1.75f, 0.0f, 1.85f, 0.48f + 0.08f * w });

        c.colour (0xc98a9cu);
        c.ell (0.4f, -0.12f, 0.7f, 0.1f, 0.0f);
        c.colour (0x2e2a30u);
        c.ell (-0.72f, -0.05f, 0.07f, 0.07f, 0.0f);
    }
}

void paintThingSprite (Picture::Pass& pass, float sx, float sy, float size, float pulse, int icon)
{
    const float s = size;
    if (! pass.depth)
    {
        // Two rings, flattened to 0.42 of their width, swell with the pulse: at s = 10 and pulse
        // 0.5 their half-widths are 10 and 16 pixels. They are colour only, and are drawn first so
        // that the icon stands over them. The 1.5 pixel floor on the stroke keeps them visible
        // when the thing is small.
        const float inner = s * (0.9f + 0.2f * pulse), outer = s * (1.45f + 0.3f * pulse);
        pass.g.setColour (juce::Colour (0xfff2a7c3u));
        outlineEllipse (pass, sx - inner, sy - 0.42f * inner, 2.0f * inner, 0.84f * inner, std::max (0.09f * s, 1.5f));
        pass.g.setColour (juce::Colour (0xfff7c9a8u));
        outlineEllipse (pass, sx - outer, sy - 0.42f * outer, 2.0f * outer, 0.84f * outer, std::max (0.05f * s, 1.5f));
    }

    thingIcon (pass, icon, 2.0f * s, sx, sy - 0.2f * s);
}

void paintLandmarkSprite (Picture::Pass& pass, const Landmark& landmark, float sx, float sy,
                          float d, float k, float glow, float)
{
    // Pixels per landmark unit: k = 600, d = 300 and scale 2 give 4, so a kept thing's icon is
    // drawn at size 9.6 and raised by 2 pixels.
    const float e = k / d * landmark.scale;

    if (landmark.kind == landmarkKeptThing)
    {
        // Kind 0 (no icon of its own) stands for an index outside the hundred things.
        const int icon = landmark.index >= 0 && landmark.index < numThingIcons ? landmark.index + 1 : 0;
        thingIcon (pass, icon, 2.4f * e, sx, sy - 0.5f * e);
    }

    if (! pass.depth && glow > 0.05f)
    {
        // The halo widens as it fades, from 2 e at glow 1 to about 8.7 e where the test cuts it
        // off. Its centre is 2 e above the sprite point. A NaN glow fails the test and draws
        // nothing.
        const float r = (2.0f + 7.0f * (1.0f - glow)) * e;
        pass.g.setColour (rgbWithAlpha (starWhite, std::min (glow, 1.0f)));
        outlineEllipse (pass, sx - r, sy - 2.0f * e - r, 2.0f * r, 2.0f * r, std::max (0.3f * e, 1.5f));
    }
}

void paintRing (Picture::Pass& pass, float sx, float sy, float d, float k, float life, float size)
{
    if (pass.depth)
        return;

    // The floor of 1.6 pixels keeps a distant ring from vanishing. As life runs from 1 to 0 the
    // radius grows from 1.6 c to 7.6 c while the alpha falls with life.
    const float c = std::max (k / d * size, 1.6f);
    const float r = c * (1.6f + 6.0f * (1.0f - life));
    pass.g.setColour (rgbWithAlpha (starWhite, life));
    outlineEllipse (pass, sx - r, sy - r, 2.0f * r, 2.0f * r, std::max (0.3f * c, 1.5f));
}

void paintShootingStar (Picture::Pass& pass, const juce::Point<float> (&points)[7], float H, float alpha)
{
    // Seven points make six segments, thinning and fading away from the head: at H = 1000 the
    // width goes from 6 to 2 pixels and the alpha factor from 0.85 to 0.2. The one pixel floor
    // takes effect on small pictures.
    for (int i = 0; i < 6; ++i)
    {
        const float fi = (float) i;
        usePassColour (pass, rgbWithAlpha (starWhite, alpha * (0.85f - 0.13f * fi)));
        pass.line (points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                   std::max (H * (0.006f - 0.0008f * fi), 1.0f), {});
    }

    // The head goes over the start of the trail, a white core inside a wider yellow disc.
    const auto head = points[0];
    const float outer = 0.008f * H, inner = 0.0045f * H;
    usePassColour (pass, rgbWithAlpha (0xf6e3a0u, alpha));
    pass.g.fillEllipse (head.x - outer, head.y - outer, 2.0f * outer, 2.0f * outer);
    usePassColour (pass, rgbWithAlpha (starWhite, alpha));
    pass.g.fillEllipse (head.x - inner, head.y - inner, 2.0f * inner, 2.0f * inner);
}

void paintSeaLife (Picture::Pass& pass, float sx, float sy, float d, float k, float t, float seed, int variant)
{
    // Fades linearly with distance in the colour pass: 0.5 at d = 75 and nothing from 150 on.
    LifeCanvas c (pass, juce::AffineTransform::translation (sx, sy), std::clamp (1.0f - d / 150.0f, 0.0f, 1.0f));
    c.scale (k / d, k / d);
    // The seed shifts the whole motion of a school or swimmer. The jellies take t and seed
    // separately, because their bobbing runs on t alone and each one gets its own seed.
    const float e = t + seed;

    switch (std::clamp (variant, 0, 4))
    {
        case 0: life::school (c, e, 18, 2.4f, 0xe8eeecu, 0xc9d3d3u); break;
        case 1: life::school (c, e, 18, 2.4f, 0xf7c9a8u, 0xe3b9a0u); break;
        case 2: life::school (c, e, 18, 2.4f, 0xbfd9e6u, 0xa9c6d6u); break;
        case 3: longBodied (c, e); break;
        default:
            for (int j = 0; j < 3; ++j)
            {
                const float fj = (float) j;
                c.save();
                // The three sit at x = -3.4, 0 and 3.4, each 2.3 higher than the one before, and
                // bob by 0.6 out of step with each other.
                c.translate (-3.4f + 3.4f * fj, 0.6f * std::sin (0.6f * t + 2.0f * fj) - 2.3f * fj);
                life::jelly (c, t, seed + 2.0f * fj);
                c.restore();
            }
            break;
    }
}

void paintCrab (Picture::Pass& pass, float sx, float sy, float d, float k, float t, int crab, float speed)
{
    const float c = k / d;
    LifeCanvas canvas (pass, juce::AffineTransform::translation (sx, sy - 0.18f * c), 1.0f);
    canvas.scale (c, c);

    constexpr std::uint32_t brown = 0x8a4a22u, shell = 0xa85b2au;
    const float fi = (float) crab;
    const float phi = 11.0f * t + 2.0f * fi;

    // Hip, knee and foot of the four legs of a side, x given for the right side.
    const float hipY[4] = { -0.05f, 0.03f, 0.11f, 0.19f };
    const float kneeX[4] = { 0.42f, 0.44f, 0.46f, 0.48f };
    const float kneeY[4] = { -0.15f, -0.05f, 0.05f, 0.15f };
    const float footX[4] = { 0.55f, 0.58f, 0.61f, 0.64f };
    const float footY[4] = { 0.07f, 0.18f, 0.29f, 0.4f };

    canvas.colour (brown);
    for (int side = -1; side <= 1; side += 2)
    {
        const float sigma = (float) side;
        // Half a turn of phase puts the left legs opposite the right ones, giving an alternating
        // walk.
        const float m = side < 0 ? 3.14159f : 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            // A step reaches 0.05 units at speed 1, and at speed 0 the legs stand still. The 1.6
            // radians between neighbours send the step along the side as a wave.
            const float o = 0.05f * speed * std::sin (m + phi + 1.6f * (float) j);
            juce::Path leg;
            leg.startNewSubPath (0.2f * sigma, hipY[j]);
            // The knee rises by the size of the step whichever way the foot slides. The foot's
            // offset is not multiplied by the side, so a positive o moves any foot toward +x.
            leg.lineTo (kneeX[j] * sigma, kneeY[j] - std::abs (o));
            leg.lineTo (footX[j] * sigma + o, footY[j]);
            canvas.stroke (leg, 0.06f);
        }
    }

    // Both claws share w, which swings their tilt between 0.35 and 0.65 radians; the left one
    // takes the negated angle to mirror the right.
    const float w = 0.15f * std::sin (2.0f * t + 2.0f * fi);
    const float ry = 0.09f + 0.02f * w;
    canvas.colour (brown);
    canvas.line (-0.18f, -0.1f, -0.32f, -0.28f, 0.06f);
    canvas.colour (shell);
    canvas.ell (-0.38f, -0.36f, 0.13f, ry, -(0.5f + w));
    canvas.colour (brown);
    canvas.line (0.18f, -0.1f, 0.32f, -0.28f, 0.06f);
    canvas.colour (shell);
    canvas.ell (0.38f, -0.36f, 0.13f, ry, 0.5f + w);

    // The shell follows the limbs to cover their inner ends, in the colour left from the claw.
    canvas.ell (0.0f, 0.0f, 0.32f, 0.22f, 0.0f);
    canvas.colour (0xc97a42u);
    canvas.ell (0.0f, -0.06f, 0.22f, 0.11f, 0.0f);

    canvas.colour (0x2e2a30u);
    canvas.line (-0.07f, -0.14f, -0.09f, -0.25f, 0.025f);
    canvas.ell (-0.09f, -0.27f, 0.035f, 0.035f, 0.0f);
    canvas.line (0.07f, -0.14f, 0.09f, -0.25f, 0.025f);
    canvas.ell (0.09f, -0.27f, 0.035f, 0.035f, 0.0f);
}

void paintFishSchool (Picture::Pass& pass, float sx, float sy, float d, float k, float t)
{
    LifeCanvas c (pass, juce::AffineTransform::translation (sx, sy), std::clamp (1.0f - d / 110.0f, 0.0f, 1.0f));
    c.scale (k / d, k / d);
    life::school (c, t, 22, 2.8f, 0xe8eeecu, 0xc9d3d3u);
}

void paintHoveringFigure (Picture::Pass& pass, float sx, float sy, float, float size,
                          bool facesLeft, float t, float alpha)
{
    const float h = alpha;
    // Written as a negated test so that a NaN alpha also returns. It applies to both passes, so a
    // figure faded out this far leaves no depth either.
    if (! (h >= 0.02f))
        return;

    // The canvas alpha stays at 1 because h is multiplied into every colour call; passing it here
    // as well would fade the figure twice.
    LifeCanvas c (pass, juce::AffineTransform::translation (sx, sy), 1.0f);
    c.scale (facesLeft ? -size : size, size);
    const float m = 0.12f * std::sin (1.3f * t);

    if (! pass.depth)
    {
        c.colour (0xe3c7f0u, 0.3f * h);
        c.ell (0.0f, -0.7f, 1.5f, 1.6f, 0.0f);
        c.colour (0xf2e4f8u, 0.35f * h);
        c.ell (0.0f, -0.72f, 0.95f, 1.05f, 0.0f);
    }

    juce::Path body;
    // The outline starts at the right shoulder, arches over the head to the left one, drops to the
    // hem, follows it back to the right and closes up the right side.
    body.startNewSubPath (0.48f, -0.6f);
    body.cubicTo (0.5f, -1.4f, -0.5f, -1.4f, -0.48f, -0.6f);
    body.lineTo (-0.48f + 0.5f * m, 0.05f);
    for (int j = 0; j <= 6; ++j)
    {
        // Seven hem points run from x = -0.48 to 0.48, alternating between 0.12 and -0.02. The
        // ripple passes from the first point to the last as t grows, and the hem sways a little
        // more than the corner above it (0.6 m against 0.5 m).
        const float wave = 0.04f * std::sin (3.0f * t + 6.0f - (float) j);
        body.lineTo (-0.48f + 0.16f * (float) j + 0.6f * m, (j % 2 == 0 ? 0.12f : -0.02f) + wave);
    }
    body.closeSubPath();
    c.colour (0xf1efeau, 0.82f * h);
    c.fill (body);

    c.colour (0xffffffu, 0.5f * h);
    c.ell (-0.14f, -1.05f, 0.16f, 0.1f, -0.4f);

    const float eyes = life::figureEyes (t);
    c.colour (0x3a3346u, 0.9f * h);
    c.ell (-0.17f, -0.75f, 0.075f, eyes, 0.0f);
    c.ell (0.17f, -0.75f, 0.075f, eyes, 0.0f);

    c.colour (0x3a3346u, 0.6f * h);
    // The mouth opens and closes between half-heights of 0.05 and 0.08.
    c.ell (0.0f, -0.5f, 0.07f, 0.05f + 0.03f * std::abs (std::sin (0.8f * t)), 0.0f);
}

void paintStandingBird (Picture::Pass& pass, float sx, float sy, float, float size,
                        bool facesLeft, int species, float t, unsigned index)
{
    LifeCanvas c (pass, juce::AffineTransform::translation (sx, sy), 1.0f);
    // The bird is modelled facing +x with its feet at the origin, so a negative x scale turns it
    // round without moving the feet.
    c.scale (facesLeft ? -size : size, size);
    life::standingBird (c, t, species, index, 0.0f);
}

} // namespace skerrows
