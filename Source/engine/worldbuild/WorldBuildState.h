#pragma once

#include <cstdint>

#include "engine/harmony/HarmonyState.h"
#include "world/Island.h"
#include "world/Terrain.h"
#include "world/Things.h"

namespace skerrows
{

/** What a world build makes: the world's identity, its isle table and terrain, the things,
    the weather patches, the mode and village birds and the whale. The game inherits it; audio
    thread only (and prepare's first call). */
struct WorldBuildState
{
    using IsleState = skerrows::IsleState;

    /** One findable thing as it lies in this world, with its find record. */
    struct ThingState
    {
        float x = 0.0f, z = 0.0f;
        std::int32_t isle = -1;          // isle row it lies on, -1 for none (kinds 1..5)
        std::uint8_t found = 0;
        std::int32_t kind = 0;           // the kThings placement kind
        float foundX = 0.0f, foundZ = 0.0f;
        float foundHeading = 0.0f;
        float foundDay = 0.4f;           // day phase at the find
        std::int32_t foundIsle = -1;
        std::int32_t foundOrder = 0;     // 1..100 in the order of finding, 0 until found
    };

    /** A rain, fog or storm cell that drifts with the wind and re-forms when its life ends. */
    struct WeatherPatch
    {
        double x = 0.0, z = 0.0;
        float size = 0.0f;               // full radius, 500..1000
        float driftX = 0.0f, driftZ = 0.0f;
        float life = 0.0f;               // seconds, 500..1000
        float age = 0.0f;
        float radius = 0.0f;             // current radius, set by the weather update
        std::int32_t kind = 0;           // 0 rain, 1 fog, 2 storm
        float phase = 0.0f;
    };

    /** A mode bird or a village bird. */
    struct BirdState
    {
        double x = 0.0, z = 0.0;
        float altitude = 0.0f;
        float heading = 0.0f;            // moving adds (sin, cos) x distance to (x, z)
        float flap = 0.05f;
        float wingPhase = 0.0f;
        float gaitPhase = 0.0f;
        float countdown = 0.0f;          // seconds left of standing or walking
        float nextSong = 0.0f;           // game time after which it may sing
        float cruise = 0.0f;             // altitude the flying bird returns to
        float flapTimer = 0.0f;
        float takeoffTimer = 0.0f;
        std::int32_t seed = 0;
        std::int32_t species = 0;        // row of kBirds
        std::uint8_t grounded = 1;
        std::uint8_t walking = 0;
        HarmonyState::Motif song;
    };

    /** The whale that circles near the player. */
    struct Whale
    {
        double centreX = 0.0, centreZ = 0.0;
        float angle = 0.0f;
        float nextMove = 0.0f;           // game time of the next check of the centre
        float nextSong = 0.0f;
        float glow = 0.0f;
        double x = 0.0, z = 0.0;         // current position on the circle
        HarmonyState::Motif song;
    };

    static constexpr int numPatches = 161;
    static constexpr int numModeBirds = 7;
    static constexpr int numVillageBirds = 14;

    /** A row a relocated isle must keep clear of, with the reach beyond which it is clear
        along one axis alone (infinite for a row that needs the exact test). */
    struct RelocateBlocker
    {
        float x = 0.0f, z = 0.0f, rough = 0.0f;
        std::int32_t row = 0;
    };

    // World identity and the engine's own isle table, bound while the world's code runs.
    std::uint32_t worldSeed = 0;
    std::int32_t homeThing = 0;
    double legacyAnchor[2] { 0.0, 0.0 };    // thing 0's place after the latest build
    IsleTable isles {};
    IsleState isleStates[numIsles] {};
    Terrain terrain;

    ThingState things[numThings] {};
    WeatherPatch patches[numPatches] {};
    BirdState modeBirds[numModeBirds] {};
    std::int32_t modeBirdCount = 0;
    BirdState villageBirds[numVillageBirds] {};
    std::int32_t villageBirdCount = 0;
    Whale whale;
    RelocateBlocker relocateBlockers[numIsles] {};   // scratch of relocate
};

} // namespace skerrows
