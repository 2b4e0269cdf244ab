/*
 * Draws sea creatures as layered vector shapes in their own units and places them on screen,
 * fading the part below the water. The three paint functions hand a drawing callback to
 * splitAtWaterline, which runs it once for an underwater figure, or once per side of the waterline
 * under separate clips. figureCanvas supplies a fresh canvas for each run, already moved,
 * mirrored, scaled and pitched. Within a figure, later shapes cover earlier ones, and motion comes
 * from sines of the figure's time, so nothing is kept between frames.
 */
#include "picture/painters/CreaturePainters.h"

#include "picture/painters/LifeFigures.h"

#include <cmath>

// The whale, its pod and the other creatures of the sea, split at the waterline.

namespace skerrows
{

namespace
{
    constexpr float pi = 3.14159265f;

    // The pitch turns the figure inside its mirrored frame, so a positive pitch dips the nose
    // whichever way the figure faces (a leap rises nose first both ways).
    LifeCanvas figureCanvas (Picture::Pass& pass, const CreatureFigure& f, float pitch, float alpha)
    {
        const float m = f.facesLeft ? -1.0f : 1.0f;
        LifeCanvas c (pass, juce::AffineTransform::translation (f.sx, f.sy), alpha);
        // k is the number of pixels in one figure unit: the whale, about 17 units from fluke to
        // nose, spans some 17 k pixels. The negative x scale turns a figure drawn nose to the
        // right.
        c.scale (m * f.k, f.k);
        c.rotate (pitch);
        return c;
    }

    void whale (LifeCanvas& c, float t)
    {
        c.colour (0x34465au);
        c.save();
        // The fluke turns about the middle of its root at x = -6.4. The body is filled afterwards
        // and starts at -6.5, so it hides the joint while the tail swings; the restore keeps the
        // swing out of the body.
        c.rotateAbout (0.16f * std::sin (1.3f * t), -6.4f, 0.15f);
        c.fill ("M -10,-1.6 C -9.6,-0.9 -9.2,-0.1 -8.7,0.15 C -9.3,0.6 -9.8,1.3 -10,2.0 "
                "C -9.4,2.0 -8.8,1.4 -8.3,0.7 L -6.4,0.4 L -6.4,-0.1 L -8.3,-0.9 "
                "C -8.9,-1.7 -9.6,-2.0 -10,-1.6 Z");
        c.restore();
        c.fill ("M -6.5,-0.1 C -4,-1.7 1.5,-2.1 5.4,-1.1 C 6.7,-0.75 6.9,0.55 5.9,0.95 C 3.2,2.0 -2.5,1.6 -6.5,0.4 Z");
        c.fill ("M -3.0,-1.25 C -2.4,-1.9 -1.9,-2.0 -1.6,-1.45 Z");

        c.colour (0xa7b2bcu);
        c.fill ("M 6.0,0.7 C 3.6,1.75 0.2,1.75 -2.6,1.15 C 0.2,1.05 3.8,0.6 6.0,0.7 Z");

        c.colour (0x5d7085u);
        c.save();
        c.rotateAbout (0.25f * std::sin (1.1f * t), 2.2f, 0.6f);
        c.fill ("M 2.4,0.7 C 1.6,2.0 0.0,3.3 -1.8,3.9 C -1.3,3.0 0.3,1.6 1.3,0.5 Z");
        c.restore();

        c.colour (0x1e2630u);
        c.ell (4.5f, 0.12f, 0.14f, 0.14f, 0.0f);
    }

    void podWhale (LifeCanvas& c)
    {
        c.colour (0x3c4e62u);
        c.fill ("M -3,0.6 C -2,-0.7 1.2,-0.95 2.8,-0.2 C 3.2,0 3.2,0.4 2.9,0.6 Z");
        c.fill ("M -0.9,-0.6 C -0.5,-1.1 -0.2,-1.15 0,-0.75 Z");
    }

    void shark (LifeCanvas& c, float t)
    {
        const float L = std::sin (2.6f * t);
        c.colour (0x6e7480u);
        c.save();
        c.rotateAbout (0.28f * L, -2.3f, 0.05f);
        c.fill ("M -2.3,0.0 L -3.1,-1.2 C -3.0,-0.6 -2.9,-0.2 -2.85,0.05 C -2.95,0.3 -3.05,0.6 -3.0,0.9 L -2.3,0.1 Z");
        c.restore();
        c.fill ("M -2.4,0 C -1.4,-0.75 1.4,-0.8 2.5,-0.2 C 2.85,-0.02 2.8,0.2 2.45,0.3 C 1.3,0.6 -1.4,0.45 -2.4,0.1 Z");
        c.fill ("M -0.2,-0.65 C 0.1,-1.4 0.4,-1.55 0.55,-1.5 C 0.55,-1.1 0.7,-0.8 0.95,-0.68 Z");

        c.colour (0xd6dadcu);
        c.fill ("M 2.4,0.22 C 1.3,0.58 -1.2,0.48 -2.2,0.1 C -1.0,0.18 1.2,0.22 2.4,0.22 Z");

        c.colour (0x5a606cu);
        c.save();
        c.rotateAbout (0.15f * std::sin (1.3f * t), 0.8f, 0.35f);
        c.fill ("M 1.0,0.35 C 0.6,0.9 0.2,1.2 -0.25,1.3 C 0.1,0.9 0.4,0.6 0.6,0.35 Z");
        c.restore();

        c.colour (0x2e2a30u);
        c.ell (1.9f, -0.12f, 0.07f, 0.07f, 0.0f);

        // Three small fish trail below the shark at (-1.2, 1.0), (-2.1, 0.8) and (-3.0, 0.6). The
        // outer save holds a fish's place and the inner one only its tail wag, which runs one
        // radian ahead from each fish to the next.
        for (int i = 0; i < 3; ++i)
        {
            const float fi = (float) i;
            c.save();
            c.translate (-1.2f - 0.9f * fi, 1.0f - 0.2f * fi);
            c.colour (0xe8eeecu);
            c.ell (0.0f, 0.0f, 0.24f, 0.085f, 0.0f);
            c.save();
            c.rotateAbout (0.4f * std::sin (9.0f * t + fi), -0.2f, 0.0f);
            c.poly ({ -0.2f, 0.0f, -0.36f, -0.09f, -0.36f, 0.09f });
            c.restore();
            c.restore();
        }
    }

    void turtle (LifeCanvas& c, float t)
    {
        // One stroke value drives both sides: the front flippers turn by l and -l, and the rear
        // ones tilt in mirror image, so the turtle rows symmetrically. The second front flipper is
        // filled after the shell and lies over it, the first beneath.
        const float l = 0.55f * std::sin (1.1f * t), b = std::sin (0.7f * t);
        c.colour (0x7e9a6au);
        c.save();
        c.rotateAbout (l, 0.6f, -0.5f);
        c.fill ("M 0.8,-0.6 C 0.3,-1.8 -0.8,-2.6 -2.0,-2.9 C -1.0,-2.0 -0.2,-1.1 0.2,-0.5 Z");
        c.restore();
        c.ell (-1.75f, -0.75f, 0.5f, 0.2f, -0.5f + 0.3f * l);
        c.ell (-1.75f, 0.75f, 0.5f, 0.2f, 0.5f - 0.3f * l);
        c.ell (2.05f, 0.05f * b, 0.6f, 0.46f, 0.0f);
        c.fill ("M 1.3,-0.35 L 1.7,-0.3 L 1.7,0.3 L 1.3,0.35 Z");

        c.colour (0x3e5c42u);
        c.ell (0.0f, 0.0f, 1.95f, 1.35f, 0.0f);
        c.colour (0x8ca06eu);
        c.ell (0.05f, 0.0f, 1.3f, 0.88f, 0.0f);
        c.colour (0xa6b888u);
        c.ell (0.55f, 0.0f, 0.38f, 0.3f, 0.0f);
        c.ell (-0.25f, -0.32f, 0.36f, 0.26f, 0.0f);
        c.ell (-0.25f, 0.32f, 0.36f, 0.26f, 0.0f);

        c.colour (0x7e9a6au);
        c.save();
        c.rotateAbout (-l, 0.6f, 0.5f);
        c.fill ("M 0.8,0.6 C 0.4,1.7 -0.6,2.6 -1.7,3.0 C -0.9,2.0 -0.2,1.1 0.2,0.5 Z");
        c.restore();

        c.colour (0x2e2a30u);
        // Uses the same 0.05 b as the head, so that the eye stays in place on it.
        c.ell (2.35f, 0.05f * b - 0.14f, 0.07f, 0.07f, 0.0f);
    }

    void octopus (LifeCanvas& c, float t)
    {
        c.save();
        c.translate (0.0f, 0.12f * std::sin (0.8f * t));
        c.colour (0xb0667fu);

        for (int i = 0; i < 8; ++i)
        {
            const float s = i < 4 ? -1.0f : 1.0f;
            // Mirrors the arm numbers: 0 and 7 get n = 0, the innermost pair, and 3 and 4 get n =
            // 3, the outermost. The curl still takes its phase from i, so the two arms of a pair
            // do not move alike.
            const float n = (float) (i < 4 ? i : 7 - i);
            const float curl = -s * (1.2f + 0.5f * n + 0.5f * std::sin (1.1f * t + 1.3f * (float) i));
            const float d0 = pi / 2.0f + s * (0.25f + 0.38f * n);
            float x = s * (0.25f + 0.22f * n), y = 0.55f;
            // An arm is a chain of 41 discs whose radius shrinks from 0.36 to 0.08. The step of
            // 0.07 is smaller than the smallest radius, so the discs merge into a solid limb with
            // 2.8 units between the first and last centres.
            for (int j = 0; j <= 40; ++j)
            {
                const float r = std::abs (0.36f - 0.28f * (float) j / 40.0f);
                c.ell (x, y, r, r, 0.0f);
                const float q = 0.025f * (float) j;
                // q goes from 0 to 1 along the arm, and the heading changes with its square: the
                // root stays nearly straight and the tip winds up. For n = 0 and a curl of 1.2,
                // the tip has turned by 3.84 radians.
                const float dir = d0 + 3.2f * curl * q * q;
                x += 0.07f * std::cos (dir);
                y += 0.07f * std::sin (dir);
            }
        }

        const float B = std::sin (1.6f * t);
        c.ell (0.0f, 0.25f, 1.35f, 0.75f, 0.0f);
        // The head widens as it flattens, from 1.6 by 1.75 at rest to 1.64 by 1.71 at the full
        // pulse.
        c.ell (0.0f, -1.15f, 1.6f + 0.04f * B, 1.75f - 0.04f * B, 0.0f);

        c.colour (0xc98a9cu, 0.9f);
        c.ell (-0.55f, -1.95f, 0.5f, 0.32f, -0.4f);

        c.colour (0x9a5670u, 0.8f);
        c.ell (0.7f, -1.9f, 0.12f, 0.12f, 0.0f);
        c.ell (1.0f, -1.45f, 0.09f, 0.09f, 0.0f);
        c.ell (-0.95f, -1.3f, 0.08f, 0.08f, 0.0f);
        c.ell (0.25f, -2.45f, 0.1f, 0.1f, 0.0f);

        c.colour (0xd98ba0u, 0.9f);
        c.ell (-0.95f, -0.15f, 0.25f, 0.14f, 0.0f);
        c.ell (0.95f, -0.15f, 0.25f, 0.14f, 0.0f);

        const float open = life::octopusEyes (t);
        c.colour (0xf4f1eau);
        c.ell (-0.58f, -0.62f, 0.42f, 0.42f * open, 0.0f);
        c.ell (0.58f, -0.62f, 0.42f, 0.42f * open, 0.0f);
        // Pupils keep their size while the whites shrink, so they are dropped for a nearly closed
        // eye: at half open the white reaches 0.21 from its centre, less than the pupil's radius
        // of 0.22.
        if (open > 0.5f)
        {
            // The same shift goes to both pupils and their highlights, so the eyes look the same
            // way.
            const float e = 0.06f * std::sin (0.4f * t);
            c.colour (0x2a2430u);
            c.ell (e - 0.52f, -0.56f, 0.22f, 0.22f, 0.0f);
            c.ell (e + 0.52f, -0.56f, 0.22f, 0.22f, 0.0f);
            c.colour (0xffffffu);
            c.ell (e - 0.6f, -0.66f, 0.07f, 0.07f, 0.0f);
            c.ell (e + 0.44f, -0.66f, 0.07f, 0.07f, 0.0f);
        }
        c.restore();
    }

    void creature (LifeCanvas& c, const CreatureFigure& f)
    {
        switch (creatureShape (f.kind))
        {
            case CreatureShape::shark:   shark (c, f.t); break;
            case CreatureShape::turtle:  turtle (c, f.t); break;
            case CreatureShape::octopus: octopus (c, f.t); break;
            case CreatureShape::school:
                // The school spreads with the phase: this value is 6.5 at phase 0 and 10.4 at
                // phase 1.
                life::school (c, f.t, 90, 6.5f * (1.0f + 0.6f * f.phase), 0xe8eeecu, 0xc9d3d3u);
                break;
        }
    }

    // draw may run twice in one call, so it must paint the same figure each time and keep no
    // progress of its own.
    template <typename Draw>
    void splitAtWaterline (Picture::Pass& pass, const CreatureFigure& f, float pitch, Draw&& draw)
    {
        auto drawAt = [&] (float alpha)
        {
            auto c = figureCanvas (pass, f, pitch, alpha);
            draw (c);
        };

        if (f.underwater)
        {
            drawAt (f.alpha);
            return;
        }

        const auto R = pass.g.getClipBounds();
        // The row is held within the clip, so neither band gets a negative height. A waterline
        // above the clip leaves the first band empty and fades the whole figure; one below it
        // leaves the figure at full strength.
        const int yw = waterlineRow (f.waterline, R.getY(), R.getBottom());

        {
            // This state must end before the second clip is set: reduceClipRegion only narrows the
            // current clip, so the lower band would otherwise come out empty.
            juce::Graphics::ScopedSaveState state (pass.g);
            pass.g.reduceClipRegion (R.getX(), R.getY(), R.getWidth(), yw - R.getY());
            drawAt (f.alpha);
        }

        // What lies under the water leaves no depth.
        if (pass.depth)
            return;

        juce::Graphics::ScopedSaveState state (pass.g);
        // The bands meet at yw without sharing a row, so no row is painted twice and no seam shows
        // in a translucent figure. With alpha 0.5 the lower part is drawn at 0.14.
        pass.g.reduceClipRegion (R.getX(), yw, R.getWidth(), R.getBottom() - yw);
        drawAt (0.28f * f.alpha);
    }
}

CreatureShape creatureShape (int kind) noexcept
{
    switch (kind)
    {
        case 1: return CreatureShape::shark;
        case 2: return CreatureShape::turtle;
        case 3: return CreatureShape::octopus;
        // Kind 0, negative kinds and numbers above 3 all become a school, so creature gets a shape
        // it can draw for any kind.
        default: return CreatureShape::school;
    }
}

int waterlineRow (float waterline, int top, int bottom) noexcept
{
    // Clamped as a float first: a far-off or NaN waterline never reaches the int conversion.
    const float y = waterline >= (float) top ? std::min (waterline, (float) bottom) : (float) top;
    // Needs top <= bottom. Between 0 and 600, a waterline of 250.6 gives row 251, 900 gives 600,
    // and NaN fails the comparison above and gives 0.
    return std::clamp ((int) std::lround (y), top, bottom);
}

void paintWhale (Picture::Pass& pass, const CreatureFigure& figure)
{
    // Of the three, only the whale passes its pitch on; the pod whales and the other creatures
    // stay level whatever their figure holds.
    splitAtWaterline (pass, figure, figure.pitch, [&] (LifeCanvas& c) { whale (c, figure.t); });
}

void paintPodWhale (Picture::Pass& pass, const CreatureFigure& figure)
{
    splitAtWaterline (pass, figure, 0.0f, [] (LifeCanvas& c) { podWhale (c); });
}

void paintCreature (Picture::Pass& pass, const CreatureFigure& figure)
{
    splitAtWaterline (pass, figure, 0.0f, [&] (LifeCanvas& c) { creature (c, figure); });
}

} // namespace skerrows
