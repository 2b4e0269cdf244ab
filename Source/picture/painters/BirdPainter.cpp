/*
 * Paints one bird seen from behind, as overlapping grey shapes with the head in the species
 * colour. drawBird packs its arguments and the frame time; paintBird then looks up the species
 * row, lays the find dance over a copy of the arguments and picks the ground or the flying
 * painter. Each painter asks BirdPose for a pose in fractions of the size, scales it to pixels and
 * fills shapes under shared transforms. Later shapes cover earlier ones, so the order of the fills
 * is part of the figure.
 */
#include "picture/painters/BirdPainter.h"

#include "engine/harmony/HarmonyTables.h"
#include "picture/painters/BirdPose.h"
#include "picture/painters/LifeCanvas.h"

#include <cmath>

namespace skerrows
{

namespace
{
    const juce::Colour lightGrey (0xffd9d7d2u), midGrey (0xffb9b7b2u), darkGrey (0xff8f8d89u);
    // Has to name the same row as the private constant in BirdPose.cpp: that one lengthens the
    // legs and lifts the head, this one draws the neck that bridges the gap.
    constexpr int heron = 5;

    void fillEllipse (Picture::Pass& pass, float cx, float cy, float rx, float ry, const juce::AffineTransform& t)
    {
        juce::Path p;
        p.addEllipse (cx - rx, cy - ry, 2.0f * rx, 2.0f * ry);
        pass.g.fillPath (p, t);
    }

    // Works in two frames: N has its origin on the ground between the feet, and B is N moved up by
    // the leg length, so that tail, body and head ride on the legs. y points down, hence the
    // negative heights.
    void paintGround (Picture::Pass& pass, const BirdArgs& b, const birdpose::Dance& dance, float t,
                      juce::Colour species, float kB)
    {
        const float s = b.size;
        const auto p = birdpose::groundPose (b.species, b.walking, b.step, t + b.timeOffset, kB);
        const float L = p.legs * s;

        // The steps apply in the order written: walk tilt and shift, dance turn, then the move to
        // the screen position. Translating earlier would swing the bird around the screen origin.
        const auto N = juce::AffineTransform::rotation (p.tilt)
                           .translated (p.shiftX * s, p.shiftY * s)
                           .rotated (dance.turn)
                           .translated (b.x, b.y);
        const auto B = juce::AffineTransform::translation (0.0f, -L).followedBy (N);

        // Feet and legs.
        usePassColour (pass, darkGrey);
        for (int side = -1; side <= 1; side += 2)
        {
            const float fx = 0.075f * s * kB * (float) side;
            // A raised foot has a negative walk offset but a positive dance lift, hence the
            // subtraction. The leg keeps its length L and moves with the foot; the body, filled
            // later, covers its upper end.
            const float fy = (side < 0 ? p.footLeft - dance.liftLeft : p.footRight - dance.liftRight) * s;
            fillEllipse (pass, fx, fy, 0.045f * s, 0.022f * s, N);
            juce::Path leg;
            leg.addRectangle (fx - 0.012f * s, fy - L, 0.024f * s, L);
            pass.g.fillPath (leg, N);
        }

        // Tail.
        pass.poly ({ -0.05f * s, -0.08f * s, 0.0f, 0.07f * s, 0.05f * s, -0.08f * s }, B);

        // Fluttering wings of the dance.
        if (dance.wings > 0.0f)
        {
            usePassColour (pass, midGrey);
            const float omega = 1.1f * dance.wings + 0.5f;
            for (int side = -1; side <= 1; side += 2)
            {
                const auto wing = juce::AffineTransform::rotation (omega * (float) side)
                                      .translated (0.16f * s * kB * (float) side, -0.34f * s * kB)
                                      .followedBy (B);
                fillEllipse (pass, 0.0f, 0.14f * s * kB, 0.07f * s * kB, 0.2f * s * kB, wing);
            }
        }

        usePassColour (pass, midGrey);
        fillEllipse (pass, 0.0f, -0.26f * s * kB, 0.2f * s * kB, p.bodyRadiusY * s * kB, B);

        usePassColour (pass, lightGrey);
        fillEllipse (pass, 0.0f, -0.3f * s * kB, 0.115f * s * kB, 0.22f * s * kB, B);

        const float h = p.headTurn * s;
        // The neck uses the light grey still set from the breast, so it must come before the
        // switch to the species colour.
        if (birdpose::speciesRow (b.species) == heron)
            pass.line (0.0f, -0.5f * s * kB, h, -(0.56f * kB + 0.3f) * s, 0.05f * s, B);

        usePassColour (pass, species);
        fillEllipse (pass, h, p.headY * s, 0.105f * s, 0.105f * s, B);
    }

    void paintFlying (Picture::Pass& pass, const BirdArgs& b, const birdpose::Dance& dance,
                      juce::Colour species, float kW, float kB)
    {
        const float s = b.size;
        const auto p = birdpose::flyingPose (b.climb, b.flap, b.wingPhase, kW, kB);
        // The bob precedes the rotation, so it follows the bird's own axis in a bank. A bank of
        // 0.4 rad turns the figure by 0.3.
        const auto M = juce::AffineTransform::translation (0.0f, p.bob * s)
                           .rotated (dance.turn + 0.75f * b.bank)
                           .translated (b.x, b.y);

        usePassColour (pass, darkGrey);
        const float W = p.tailWidth * s, Lb = p.bodyLength * s;
        // One outline gives two tails: with ya at Lb it is a wedge that narrows to the point yc;
        // past a rise of 0.3 flyingPose swaps the two lengths, and it becomes a fan that widens
        // from 0.9 W to 2 W.
        pass.poly ({ -W, p.ya * s, -0.45f * W, Lb, 0.0f, p.yc * s, 0.45f * W, Lb, W, p.ya * s }, M);

        // A steep head is filled before the wings and body so that they overlap it; otherwise it
        // is filled last, on top. The two tests are opposites, so one head is painted, not two.
        if (p.steep)
        {
            usePassColour (pass, species.interpolatedWith (darkGrey, 0.25f));
            fillEllipse (pass, 0.0f, p.headY * s, p.headRadius * s, p.headRadius * s, M);
        }

        const float c = p.chord * s, k = p.root * s;
        for (int side = -1; side <= 1; side += 2)
        {
            const float m = (float) side;
            const float shX = m * p.shoulderX * s, shY = p.shoulderY * s;
            const float eX = m * p.elbowX * s, eY = p.elbowY * s;
            const float tX = m * p.tipX * s, tY = p.tipY * s;

            juce::Path covert;
            covert.startNewSubPath (shX, shY - 0.3f * k);
            // The elbow only steers the curves as a control point, shifted up for one edge and
            // down for the other, so the wing bends towards it without having a corner there.
            covert.quadraticTo (eX, eY - 0.75f * c, tX, tY);
            covert.quadraticTo (eX, eY + 0.65f * c, shX, shY + 0.75f * k);
            covert.closeSubPath();
            usePassColour (pass, midGrey.interpolatedWith (lightGrey, 0.8f * p.rise));
            pass.g.fillPath (covert, M);

            const float pX = eX + 0.42f * (tX - eX), pY = eY + 0.42f * (tY - eY);
            const float rX = eX + 0.5f * (tX - eX), rY = eY + 0.5f * (tY - eY);
            juce::Path primaries;
            primaries.startNewSubPath (pX, pY - 0.34f * c);
            primaries.quadraticTo (rX, rY - 0.22f * c, tX, tY);
            primaries.quadraticTo (rX, rY + 0.2f * c, pX, pY + 0.3f * c);
            primaries.closeSubPath();
            usePassColour (pass, darkGrey.interpolatedWith (midGrey, 0.7f * p.rise));
            pass.g.fillPath (primaries, M);
        }

        usePassColour (pass, lightGrey.interpolatedWith (midGrey, 0.55f * p.dive));
        fillEllipse (pass, 0.0f, 0.05f * s * p.length, (1.0f + 0.12f * p.rise) * 0.105f * s * kB,
                     0.26f * s * kB * p.length, M);

        // The streak keeps a 20% tint while the body darkens with the dive: 16.5% at 0.3, 55% at
        // 1. It therefore starts almost invisible and stands out as the dive deepens.
        if (p.dive > 0.3f)
        {
            usePassColour (pass, lightGrey.interpolatedWith (midGrey, 0.2f));
            fillEllipse (pass, 0.0f, 0.02f * s * p.length, 0.05f * s * kB, 0.2f * s * kB * p.length, M);
        }

        if (! p.steep)
        {
            usePassColour (pass, species);
            fillEllipse (pass, 0.0f, p.headY * s, p.headRadius * s, p.headRadius * s, M);
        }
    }
}

void paintBird (Picture::Pass& pass, const BirdArgs& args, float t)
{
    const auto& row = kBirds[birdpose::speciesRow (args.species)];
    const auto dance = birdpose::findDance (args.banner, args.onGround);

    BirdArgs b = args;
    b.species = birdpose::speciesRow (args.species);
    b.x += dance.shift * b.size;
    b.y -= dance.raise * b.size;
    if (dance.ownWings)
    {
        b.flap = dance.flap;
        b.wingPhase = dance.wingPhase;
    }
    if (dance.noBank)
        b.bank = 0.0f;

    const juce::Colour species (row.colour);
    // The hop overrides the ground state: a bird still marked as on the ground is painted flying
    // until the banner runs out.
    if (b.onGround && ! dance.forceFlying)
        paintGround (pass, b, dance, t, species, row.bodyFactor);
    else
        paintFlying (pass, b, dance, species, row.wingFactor, row.bodyFactor);
}

void Picture::drawBird (Pass& pass, float x, float y, float size, int species, bool onGround, bool walking,
                        float step, float flap, float wingPhase, float bank, float timeOffset,
                        float banner, float climb) const
{
    // The braces fill BirdArgs by position, so this list must follow its field order; two swapped
    // floats would still compile.
    paintBird (pass, { x, y, size, species, onGround, walking, step, flap, wingPhase, bank, timeOffset, banner, climb },
               (float) snapshot.time);
}

} // namespace skerrows
