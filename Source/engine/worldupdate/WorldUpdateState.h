#pragma once

#include <cstdint>

#include "engine/Notes.h"
#include "engine/publish/Snapshot.h"

namespace skerrows
{

/** The world update's share of the game: clocks, sky, tide and wind, the weather levels at
    the player, the weather sounds' countdowns and the rings. The game inherits it; audio
    thread only. */
struct WorldUpdateState
{
    using Ring = Snapshot::Ring;
    static constexpr int numRings = Snapshot::numRings;

    /** Sun and sky of one moment of the day. */
    struct Sky
    {
        float sun[3] { 0.0f, 1.0f, 0.0f };  // unit vector toward the sun, or the moon at night
        float daylight = 1.0f;              // 0 at night .. 1 by day
        float twilight = 0.0f;              // glow of the horizon at dusk and dawn, 0..1
    };

    // Clocks and weather-sound state that a build resets.
    float dayPhase = 0.34f;
    float clock = 0.0f;                     // seconds since build, for the tide
    float tide = 0.0f;                      // sea-level offset, copied into terrain.tide
    NoteHandle thunderRumble;               // held rumble, empty when none
    float rainAccumulator = 0.0f;
    float rainThrowCountdown = 3.0f;
    float thunderCountdown = 5.0f;
    float gustCountdown = 8.0f;

    // Weather levels at the player, 0..1, and the village flag.
    float rain = 0.0f;
    float storm = 0.0f;
    std::uint8_t village = 0;

    // Derived each tick by clockStep.
    float seasonPhase = 0.0f;               // frac (yearPhase x 4)
    float seasonBlend = 0.0f;               // (1 - cos (2 pi seasonPhase)) / 2
    float sunDirection[3] { 0.0f, 1.0f, 0.0f };
    float twilight = 0.0f;
    float wind[2] { 0.0f, 0.0f };           // units per second in x and z

    double tideClock = 0.0;                 // the clock in double precision, within 0..600 s
    float pickSoundCountdown = 0.4f;        // a new world's first pick sounds come after this
    Ring rings[numRings] {};
    std::int32_t ringIndex = 0;             // the entry the next ring writes
};

} // namespace skerrows
