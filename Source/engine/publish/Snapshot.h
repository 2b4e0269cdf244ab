/*
 * Lays out one tick's view of the world as plain values in fixed arrays, without pointers, so that
 * a single memcpy under the lock yields a complete copy. Game::publish() refills it in place, and
 * entries beyond a count may be left over from earlier ticks.
 */
#pragma once

#include <cstdint>

#include "engine/publish/WorldRecord.h"

namespace skerrows
{

/** What the game publishes at the end of every control tick for the editor and the picture.
    Readers copy it whole under the game's snapshotLock and use only the counted entries of
    its arrays. Never saved. */
struct Snapshot
{
    struct ThingIsle
    {
        // zero fills the gap before the floats and is written as 0.
        std::uint16_t isle, zero;
        float x, z, phase;
    };

    struct Thing
    {
        // height is 0 unless the thing is unfound and within 600 of the player.
        float x, z, height;
        // order is 1 for the first find, 0 for a thing not found, and stops at 255.
        std::uint8_t found, kind, order;
    };

    struct Bird
    {
        float x, altitude, z, heading, flap, wingPhase, gaitPhase;
        std::uint8_t grounded, walking, species;
    };

    struct Creature
    {
        float x, y, z, heading, phase;
        std::uint8_t kind, podSize;
    };

    struct LandmarkSound
    {
        float x, z, strength;
    };

    struct Ring
    {
        float x, y, z, strength, size;
    };

    struct WeatherCell
    {
        float x, z, radius, distance, key;
        std::uint8_t kind; // 0 rain, 1 fog, 2 storm
    };

    struct Comet
    {
        float fromX, fromY, fromZ, toX, toY, toZ, progress;
        std::uint8_t active;
    };

    static constexpr int maxBirds = 24;
    static constexpr int maxCreatures = 5;
    static constexpr int numLandmarkSounds = 8;
    static constexpr int numRings = 12;
    static constexpr int maxClouds = 10;

    double x, y, z;
    double time;
    float heading, climb, bank, flap, wingPhase, wingAux, singLevel, flash, foundBanner;
    std::uint8_t onLand, walking, underwater, pausedTick, villageExists, pickState, snowy;
    std::int32_t mode, tonic, foundCount, season;
    float sky[4];
    float sky2[4];
    float yearPhase, seasonPhase, seasonBlend, tide;
    char chordName[40];
    std::uint8_t padNotes[6];
    // 0 to 6, and 0 whenever chordName is empty.
    std::int32_t padCount;
    // zoom is 1 while picking and falls to -1 during a glide.
    float space, zoom, camOffsetX, camOffsetZ;
    // hintIndex is -1 for none, 0 to 2 on land and 3 in flight.
    std::int32_t hintIndex, hintsSeen;
    WorldRecord::IsleState isleStates[WorldRecord::numIsles];
    ThingIsle thingIsles[WorldRecord::numThings];
    std::int32_t thingIsleCount;
    Thing things[WorldRecord::numThings];
    Bird birds[maxBirds];
    std::int32_t birdCount;
    Creature creatures[maxCreatures];
    std::int32_t creatureCount;
    LandmarkSound landmarkSounds[numLandmarkSounds];
    Ring rings[numRings];
    WeatherCell clouds[maxClouds];
    std::int32_t cloudCount;
    Comet comet;
};

} // namespace skerrows
