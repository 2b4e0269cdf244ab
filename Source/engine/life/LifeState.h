#pragma once

#include <cstdint>

#include "engine/harmony/HarmonyState.h"
#include "engine/publish/Snapshot.h"
#include "world/Island.h"

namespace skerrows
{

/** The life's share of the game: isle sounds, creatures, deep-water and glow cooldowns,
    landmark sounds, the village music and the comet. The game inherits it; audio thread only;
    clearWorldLife() and clearIsleLife() reset it. */
struct LifeState
{
    /** The sound state of one isle row, set up on the first approach (made 1). */
    struct IsleLife
    {
        std::uint8_t made = 0;
        float fishX = 0.0f, fishZ = 0.0f;
        float nextFish = 0.0f, nextGhost = 0.0f;
        HarmonyState::Motif fishA, fishB;
        std::int32_t crabCount = 0, insectCount = 0;     // 0 or 2 each
        float crabX[2] {}, crabZ[2] {}, crabNext[2] {};
        float insectX[2] {}, insectZ[2] {}, insectNext[2] {};
        HarmonyState::Motif crabPhrases[2], insectPhrases[2];
    };

    /** A wandering creature met as an encounter. */
    struct Creature
    {
        std::int32_t kind = 0;           // 0 whale pod, 1 shark, 2 turtle, 3 octopus, 4 school, 5 flock
        double x = 0.0, z = 0.0;
        float altitude = 0.0f;           // fixed height, negative under water
        float heading = 0.0f;
        float nextSong = 0.0f;
        float born = 0.0f;
        float glow = 0.0f;               // 1 when it sings, then x 0.985 per tick
        float speed = 0.0f;              // units per second
        std::int32_t seed = 1;           // 1..90
        std::int32_t podSize = 1;        // 2..3 for a whale pod
        std::int32_t program = 0, note = 0;
        std::uint8_t slow = 0;
        HarmonyState::Motif phraseA, phraseB;
        std::uint8_t school = 0;
    };

    /** One row of the encounter table, by creature kind. */
    struct EncounterRow
    {
        std::int32_t program, note;
        std::uint8_t slow;
        float beat, altitude, speed;
    };

    /** A deep-water cooldown slot: the creature's key and the game time it may sound again. */
    struct DeepCooldown
    {
        std::int32_t key = 0;
        float until = 0.0f;
    };

    /** The falling comet; active while elapsed is below duration. */
    struct Comet
    {
        std::uint8_t active = 0;
        double fromX = 0.0, fromZ = 0.0, toX = 0.0, toZ = 0.0;
        float fromY = 0.0f, toY = 0.0f;
        float elapsed = 0.0f, duration = 0.0f;
    };

    using LandmarkSound = Snapshot::LandmarkSound;

    static constexpr int maxCreatures = 4;
    static constexpr int numDeepCooldowns = 256;
    static constexpr int numGlowCooldowns = 64;
    static constexpr int numLandmarkSounds = Snapshot::numLandmarkSounds;
    static constexpr int landmarksPerIsle = 14;
    static constexpr int numCreatureKinds = 6;

    IsleLife isleLives[numIsles] {};        // by isle row
    float isleVoiceCountdown[numIsles] {};
    DeepCooldown deepCooldowns[numDeepCooldowns] {};
    float encounterCountdown = 45.0f;
    std::int32_t encounterCounter = 0;
    Creature creatures[maxCreatures] {};
    std::int32_t creatureCount = 0;
    float creatureBeat[maxCreatures] {};

    LandmarkSound landmarkSounds[numLandmarkSounds] {};
    std::int32_t landmarkSoundIndex = 0;
    float landmarkCooldowns[numIsles][landmarksPerIsle] {};
    float villageStepCountdown = 0.0f;
    std::int32_t villageStep = 0;
    Comet comet;
    float starCountdown = 3.0f;
    float cometCountdown = 20.0f;
    float glowCooldowns[numGlowCooldowns] {};
};

} // namespace skerrows
