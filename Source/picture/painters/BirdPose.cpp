/*
 * Turns species, time, walk, wing and climb values into pose numbers, without drawing and without
 * changing any shared state. Results are fractions of the figure's size with y pointing down, so a
 * negative y is up. speciesRow guards the table and the heron test against species out of range,
 * and findDance yields overrides that the painter applies before it asks for a ground or flying
 * pose.
 */
#include "picture/painters/BirdPose.h"

#include <algorithm>
#include <cmath>

namespace skerrows::birdpose
{

namespace
{
    constexpr int heron = 5, lastSpecies = 6;

    // The row order is the species number, and lastSpecies sets both the table size and the clamp,
    // so a new row needs all three kept in step.
    const StandingRow standingRows[lastSpecies + 1] = {
        { 0.82f, 0.07f, 0.03f, 0.10f,  0.7f,  0.05f },  // tern
        { 1.0f,  0.08f, 0.04f, 0.09f,  1.0f,  0.0f },   // gull
        { 1.3f,  0.09f, 0.08f, 0.34f,  2.4f, -0.08f },  // pelican
        { 0.82f, 0.05f, 0.0f,  0.07f,  2.4f,  0.45f },  // puffin
        { 1.18f, 0.09f, 0.04f, 0.13f,  1.3f,  0.0f },   // albatross
        { 1.0f,  0.42f, 0.28f, 0.19f,  1.0f,  0.3f },   // heron
        { 0.62f, 0.05f, 0.02f, 0.045f, 0.8f,  0.05f },  // storm petrel
    };
}

int speciesRow (int species) noexcept
{
    return std::clamp (species, 0, lastSpecies);
}

Dance findDance (float banner, bool onGround) noexcept
{
    Dance d;
    // Written as a negation so that a NaN banner also gives no dance.
    if (! (banner > 0.0f))
        return d;

    d.active = true;
    // P runs from 0 to 1 as the banner falls from 2.8 to 0; the hop starts at 0.84 seconds left,
    // where P is 0.7.
    const float P = 1.0f - banner / 2.8f;

    if (P < 0.7f)
    {
        const float u = P / 0.7f;
        // spin makes two full swings, while Q rises from 0 and returns to 0, so the sway starts
        // and ends at rest. The sign of spin decides which foot lifts.
        const float spin = std::sin (12.566f * u), Q = std::sin (3.1416f * u);
        d.turn = 0.2f * Q * spin;
        d.shift = 0.1f * Q * spin;
        d.liftLeft = 0.06f * Q * std::max (spin, 0.0f);
        d.liftRight = 0.06f * Q * std::max (-spin, 0.0f);
        if (u > 0.35f)
            d.wings = Q * std::abs (std::sin ((u - 0.35f) / 0.35f * 18.85f));
        if (! onGround)
        {
            d.ownWings = true;
            d.flap = 0.5f;
            d.wingPhase = 40.0f * u;
        }
        return d;
    }

    const float v = (P - 0.7f) / 0.3f;
    d.forceFlying = true;
    d.ownWings = true;
    d.flap = 0.62f;
    d.wingPhase = 25.0f * v;
    d.noBank = true;
    // With 0.42 seconds left, P is 0.85 and v is 0.5: the peak, 0.95 up, or 1.2 from the ground.
    d.raise = 0.95f * std::sin (3.1416f * v) + (onGround ? 0.25f : 0.0f);
    return d;
}

Ground groundPose (int species, bool walking, float step, float tb, float kB) noexcept
{
    Ground p;
    const float w = walking ? 1.0f : 0.0f;
    const bool isHeron = speciesRow (species) == heron;
    p.tilt = 0.17f * w * std::sin (step);
    p.shiftX = 0.07f * w * std::sin (step);
    p.shiftY = -0.035f * w * std::abs (std::cos (step));
    p.legs = isHeron ? 0.42f : 0.1f;
    p.footLeft = -0.05f * w * std::max (std::sin (step + 3.1416f), 0.0f);
    p.footRight = -0.05f * w * std::max (std::sin (step), 0.0f);
    p.bodyRadiusY = 0.29f + 0.012f * std::sin (1.7f * tb);
    // Only a standing bird glances about. The slow sine, cut off below zero, allows it for about
    // 13.7 seconds and then stops it for as long.
    p.headTurn = (1.0f - w) * std::sin (0.6f * tb) * std::max (std::sin (0.23f * tb), 0.0f) * 0.03f;
    p.headY = -(0.6f * kB + (isHeron ? 0.3f : 0.0f)) + 0.012f * w * std::sin (2.0f * step);
    return p;
}

Flying flyingPose (float climb, float flap, float wingPhase, float kW, float kB) noexcept
{
    Flying p;
    const float dive = std::clamp (-climb, 0.0f, 1.0f), rise = std::clamp (climb, 0.0f, 1.0f);
    p.dive = dive;
    p.rise = rise;

    // Climbing strengthens the beat and diving nearly stills it: with flap 1, F is 1.35 at full
    // climb and 0.15 at full dive.
    const float F = (1.0f + 0.35f * rise) * (1.0f - 0.85f * dive) * flap;
    const float beat = std::sin (wingPhase), lag = std::sin (wingPhase - 0.95f);
    p.strength = F;
    p.bob = -0.07f * F * beat + (0.14f * dive - 0.2f * rise);

    p.length = 1.0f + 0.24f * dive - 0.3f * rise;
    p.width = 1.0f - 0.35f * dive + 1.5f * rise;
    p.bodyLength = 0.18f * kB * p.length;
    p.tailWidth = 0.06f * kB * p.width;
    p.tailLength = (0.36f * p.length + 0.07f * rise) * kB;
    if (rise > 0.3f)
    {
        p.ya = p.tailLength;
        p.yc = p.bodyLength;
    }
    else
    {
        p.ya = p.bodyLength;
        p.yc = p.tailLength;
    }

    p.steep = dive > 0.35f || rise > 0.6f;

    p.inner = 0.2f * rise - 0.3f * dive + 0.75f * F * beat + 0.1f;
    p.outer = 0.22f * rise - 1.25f * dive + 1.35f * F * lag + 0.02f;
    p.span = (1.0f - 0.42f * dive - 0.08f * rise) * 1.15f * kW;
    p.chord = 0.11f * kB;
    p.root = 0.15f * kB;

    p.shoulderX = 0.05f;
    p.shoulderY = -0.02f;
    // The two arm parts add up to the whole span. Both angles are measured from the horizontal, so
    // the outer one is not added to the inner.
    p.elbowX = p.shoulderX + 0.45f * p.span * std::cos (p.inner);
    p.elbowY = p.shoulderY - 0.45f * p.span * std::sin (p.inner);
    p.tipX = p.elbowX + 0.55f * p.span * std::cos (p.outer);
    p.tipY = p.elbowY - 0.55f * p.span * std::sin (p.outer);

    if (p.steep)
    {
        p.headY = -0.2f * kB * p.length * (1.0f - 0.5f * rise - 0.62f * dive);
        p.headRadius = 0.088f;
    }
    else
    {
        p.headY = -0.2f * kB * p.length * (1.0f - 0.3f * rise);
        p.headRadius = 0.088f * (1.0f - 0.1f * dive);
    }
    return p;
}

const StandingRow& standingRow (int species) noexcept
{
    return standingRows[speciesRow (species)];
}

Standing standingPose (const StandingRow& row, float t, unsigned index) noexcept
{
    Standing p;
    const float i = (float) index;
    // The eighth power makes pecks brief: a sine of 0.5 gives 0.004. Without the cut at zero, the
    // even power would turn the negative half into a second peck.
    p.peck = std::pow (std::max (std::sin (0.9f * t + 5.1f * i), 0.0f), 8.0f);
    p.sway = std::sin (1.7f * t + 1.7f * i);
    p.hip = -row.legs - 0.13f * row.body + 0.006f * p.sway;
    p.headX = 0.19f * row.body + 0.35f * row.neck;
    p.headY = -0.12f * row.body - row.neck;
    p.headRadius = (1.0f + 0.5f * (row.body - 1.0f)) * 0.072f;
    return p;
}

} // namespace skerrows::birdpose
