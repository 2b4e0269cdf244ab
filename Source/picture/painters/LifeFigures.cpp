/*
 * Builds the animated figures out of LifeCanvas fills and strokes, computing each shape afresh
 * from the time passed in. No state is kept between calls: the school restarts its generator every
 * time, and the others take their variety from a seed or an index. Figures move the canvas inside
 * save and restore pairs, so the caller's transform is unchanged afterwards, but the last colour
 * stays set. Painting order matters, because later parts cover the joints of earlier ones.
 */
#include "picture/painters/LifeFigures.h"

#include "engine/harmony/HarmonyTables.h"
#include "picture/painters/BirdPose.h"

#include <cmath>

namespace skerrows::life
{

namespace
{
    constexpr std::uint32_t lightGrey = 0xd9d7d2u, midGrey = 0xb9b7b2u, darkGrey = 0x8f8d89u;
    constexpr int pelican = 2, puffin = 3, tern = 0;
}

float ParkMiller::next() noexcept
{
    // The product stays below about 3.7e13, which is why the state is 64 bits wide. From state 7
    // the first step gives 117649, returned as about 0.000055. A state of 0 would stay 0 for good.
    state = (state * 16807) % 2147483647;
    return (float) ((double) state / 2147483648.0);
}

Fish schoolFish (ParkMiller& random, int i, int n, float radius, float t) noexcept
{
    const float f = radius / 6.5f;
    // Separate declarators fix the order of the draws, and all five are taken for every fish, so
    // fish i starts at draw 5i and keeps its look whatever n is.
    const float r1 = random.next(), r2 = random.next(), r3 = random.next(), r4 = random.next(), r5 = random.next();

    // Fish are spaced evenly round the ring, nudged by up to 0.15 radians, and the whole ring
    // turns 0.35 radians per second, a lap in about 18 s.
    const float h = ((float) i / (float) n) * 6.2832f + 0.15f * r1 + 0.35f * t;
    // The ring is loosened by up to 1.1 f either way: for radius 2.4, f is about 0.37 and R runs
    // from about 2.0 to 2.8.
    const float R = radius + 2.2f * f * (r2 - 0.5f);

    Fish fish;
    fish.x = R * std::cos (h);
    fish.y = 0.32f * R * std::sin (h) + 1.6f * f * (r3 - 0.5f) + 0.6f * f * std::sin (2.0f * h);
    fish.turn = std::atan2 (0.32f * std::cos (h), -std::sin (h)) + 3.14159f;
    fish.scale = 0.85f + 0.4f * r4;
    fish.second = r5 < 0.3f;
    return fish;
}

void school (LifeCanvas& c, float t, int n, float radius, std::uint32_t colourA, std::uint32_t colourB)
{
    ParkMiller random;
    for (int i = 0; i < n; ++i)
    {
        const auto fish = schoolFish (random, i, n, radius, t);
        c.save();
        c.translate (fish.x, fish.y);
        c.rotate (fish.turn);
        c.scale (fish.scale, fish.scale);
        c.colour (fish.second ? colourB : colourA);
        c.ell (0.0f, 0.0f, 0.3f, 0.09f, 0.0f);
        // The tail swings up to 0.35 radians about its front corner at (-0.25, 0), so it stays
        // joined to the body. Adding i to the phase keeps neighbours from beating in step.
        c.save();
        c.rotateAbout (0.35f * std::sin (10.0f * t + (float) i), -0.25f, 0.0f);
        c.poly ({ -0.25f, 0.0f, -0.44f, -0.1f, -0.44f, 0.1f });
        c.restore();
        c.restore();
    }
}

void jelly (LifeCanvas& c, float t, float seed)
{
    const float p = std::sin (1.8f * t + seed);

    c.colour (0xd3aee6u, 0.8f);
    // One pulse p drives both the tentacles and the bell. At p = 1 L is 2.75, so the tips end at y
    // = 2.8, just as the bell is at its widest and flattest; at p = -1 they reach 3.3.
    const float L = 3.0f - 0.25f * p;
    for (int i = 0; i < 5; ++i)
    {
        const float x0 = -0.6f + 0.3f * (float) i;
        juce::Path tentacle;
        tentacle.startNewSubPath (x0, 0.05f);
        for (int k = 0; k <= 10; ++k)
            tentacle.lineTo (x0 + 0.12f * std::sin (1.4f * t + (float) i + 0.6f * (float) k + seed),
                             0.05f + 0.1f * (float) k * L);
        c.stroke (tentacle, 0.045f);
    }

    c.colour (0xc99be0u, 0.9f);
    for (int side = -1; side <= 1; side += 2)
    {
        // The side enters the phase as well as the position, so the two arms sway differently
        // instead of mirroring each other.
        const float sigma = (float) side;
        juce::Path arm;
        arm.startNewSubPath (0.18f * sigma, 0.05f);
        for (int k = 0; k <= 10; ++k)
            arm.lineTo (0.18f * sigma + 0.15f * std::sin (seed + 1.62f * sigma + 0.4f * (float) k + t),
                        0.05f + 0.16f * (float) k);
        c.stroke (arm, 0.12f);
    }

    // The squash is about the origin, close to the rim at y = 0.05, so the crown moves while the
    // rim barely does. The bell comes last to cover the roots of the arms and tentacles.
    c.save();
    c.scale (1.0f + 0.12f * p, 1.0f - 0.12f * p);
    c.colour (0xe3c7f0u, 0.95f);
    c.fill ("M -1,0.05 C -1,-1.3 1,-1.3 1,0.05 C 0.6,0.2 -0.6,0.2 -1,0.05 Z");
    c.colour (0xf2e4f8u, 0.9f);
    c.ell (-0.25f, -0.55f, 0.35f, 0.2f, -0.3f);
    c.restore();
}

void standingBird (LifeCanvas& c, float t, int species, unsigned index, float timeOffset)
{
    // Everything below uses the held row, never the raw species, which could index outside kBirds.
    const int row = birdpose::speciesRow (species);
    const auto& sp = birdpose::standingRow (row);
    const auto pose = birdpose::standingPose (sp, t + timeOffset, index);
    const float f = sp.body, n = sp.neck, bl = sp.beakLength, bd = sp.beakDepth;

    c.colour (darkGrey);
    // Legs and feet are drawn before the frame moves to the hip, so the feet stay planted while
    // the body tips.
    c.line (-0.03f * f, 0.0f, -0.03f * f, 0.05f * f + pose.hip, 0.02f);
    c.line (0.04f * f, 0.0f, 0.04f * f, 0.05f * f + pose.hip, 0.02f);
    c.ell (0.02f, 0.0f, 0.06f, 0.012f, 0.0f);

    c.save();
    c.translate (0.0f, pose.hip);
    // On a y-down screen a negative angle lifts the +x end; a growing peck takes from that lift
    // and brings the head down.
    c.rotate (-(sp.tilt - 0.5f * pose.peck));

    // Both tail shapes use the dark grey still set from the legs.
    if (row == tern)
        c.poly ({ -0.2f * f, -0.01f, -0.42f * f, -0.06f * f, -0.3f * f, 0.0f, -0.42f * f, 0.05f * f });
    else
        c.poly ({ -0.2f * f, -0.03f * f, -0.36f * f, -0.02f * f, -0.2f * f, 0.04f * f });

    c.colour (lightGrey);
    c.ell (0.0f, 0.0f, 0.25f * f, 0.12f * f, 0.0f);
    c.colour (midGrey);
    c.ell (-0.05f * f, -0.03f * f, 0.21f * f, 0.075f * f, -0.1f);
    c.colour (darkGrey);
    c.ell (-0.2f * f, -0.02f * f, 0.07f * f, 0.04f * f, -0.15f);

    const float hx = pose.headX, hy = pose.headY, r = pose.headRadius;
    if (n > 0.0f)
    {
        juce::Path neck;
        neck.startNewSubPath (0.12f * f, -0.04f * f);
        neck.quadraticTo (0.12f * f + 0.05f * n, hy + 0.4f * n, hx, hy);
        c.colour (lightGrey);
        c.stroke (neck, 0.07f * f);
    }

    // The beak starts 0.6 r from the head's centre, inside its outline, so the head painted
    // afterwards hides the joint.
    c.colour (darkGrey);
    c.poly ({ hx + 0.6f * r, hy - 0.015f * bd, hx + 0.6f * r + bl, hy + 0.12f * bl, hx + 0.6f * r, hy + 0.03f * bd });

    if (row == pelican)
    {
        juce::Path pouch;
        pouch.startNewSubPath (hx + 0.5f * r, hy + 0.03f);
        pouch.quadraticTo (hx + r + 0.4f * bl, hy + 0.16f, hx + 0.6f * r + 0.95f * bl, hy + 0.12f * bl);
        pouch.closeSubPath();
        c.colour (midGrey);
        c.fill (pouch);
    }
    else if (row == puffin)
    {
        c.colour (0xd09566u);
        c.poly ({ hx + 0.6f * r, hy - 0.035f, hx + 0.6f * r + bl, hy + 0.005f, hx + 0.6f * r, hy + 0.05f });
    }

    c.colour (kBirds[row].colour & 0xffffffu);
    c.ell (hx, hy, r, r, 0.0f);
    c.colour (0x2e2a30u);
    c.ell (hx + 0.35f * r, hy - 0.2f * r, 0.14f * r, 0.14f * r, 0.0f);
    c.restore();
}

float octopusEyes (float t) noexcept
{
    // fmod keeps the sign of t, so the blink timing holds for t from 0 up: t = 9.1 leaves 0.1 and
    // gives 0.15, while t = 10 leaves 1 and gives 1.
    return std::fmod (t, 4.5f) < 0.15f ? 0.15f : 1.0f;
}

float figureEyes (float t) noexcept
{
    return std::fmod (t, 5.0f) < 0.12f ? 0.024f : 0.12f;
}

} // namespace skerrows::life
