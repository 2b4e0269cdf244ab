#pragma once

#include "picture/painters/LifeCanvas.h"

#include <cstdint>

namespace skerrows::life
{

/** The school's random source: Park-Miller, next = state x 16807 mod (2^31 - 1), a number
    being next / 2^31. */
struct ParkMiller
{
    std::int64_t state = 7;
    float next() noexcept;
};

/** Where fish i of a school of n stands at time t, drawing its five numbers from the
    generator. Size and colour depend only on the draws, so they hold from frame to frame. */
struct Fish
{
    float x = 0.0f, y = 0.0f;
    float turn = 0.0f;          // radians
    float scale = 1.0f;
    bool second = false;        // painted in colourB
};

Fish schoolFish (ParkMiller& random, int i, int n, float radius, float t) noexcept;

/** n small fish swimming round a flattened ring of the given radius; the layout is re-made
    from the generator's state 7 on every call. */
void school (LifeCanvas& c, float t, int n, float radius, std::uint32_t colourA, std::uint32_t colourB);

/** A jellyfish, bell up and tentacles down, pulsing with sin (1.8 t + seed). */
void jelly (LifeCanvas& c, float t, float seed);

/** A resting bird seen from the side in c's local units, feet at the origin, facing +x.
    species outside 0..6 is held at the nearest row. timeOffset is added to t for the peck
    and the sway (the standing-bird sprite passes 0). */
void standingBird (LifeCanvas& c, float t, int species, unsigned index, float timeOffset);

/** The octopus's eye opening at time t: 0.15 for 0.15 s every 4.5 s, else 1. */
float octopusEyes (float t) noexcept;

/** The hovering figure's eye height at time t: flattened for 0.12 s every 5 s. */
float figureEyes (float t) noexcept;

} // namespace skerrows::life
