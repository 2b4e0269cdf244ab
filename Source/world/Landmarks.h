#pragma once

#include <cstdint>

namespace skerrows
{

/** A fixed object standing on an isle, derived from the isle's row whenever it is needed, so
    it follows an isle that has moved. Eight 32-bit fields. */
struct Landmark
{
    float x = 0.0f;             // wrapped into [0, 63000)
    float z = 0.0f;             // wrapped into [0, 42000)
    float size = 0.0f;          // world units; also the strength of its sound
    float scale = 0.0f;         // shape scale
    float angle = 0.0f;         // turn in radians
    std::int32_t variant = 0;   // shape variant 0..4
    std::int32_t kind = 0;      // a LandmarkKind
    std::int32_t index = 0;     // number within its set
};

static_assert (sizeof (Landmark) == 32, "Landmark is eight 32-bit fields");

/** What a landmark is. Kinds 0..5 follow the isle types; 12 shows a kept thing's icon
    (its index + 1 is the thing's icon kind). */
enum LandmarkKind : std::int32_t
{
    landmarkDriftwood = 0,
    landmarkTree = 1,
    landmarkRock = 2,
    landmarkIce = 3,
    landmarkVent = 4,
    landmarkCoral = 5,
    landmarkLighthouse = 6,
    landmarkHut = 7,
    landmarkJetty = 8,
    landmarkWreck = 9,
    landmarkBirdhouse = 10,
    landmarkHouse = 11,
    landmarkKeptThing = 12
};

constexpr int maxIsleLandmarks = 14;
constexpr int numHomeLandmarks = 122;

/** Writes the landmarks of isle row `isle` of the calling thread's current table into out
    (room for maxIsleLandmarks) and returns how many: up to 13 ordinary ones on rows 0..456,
    plus one special on some of them; 1 to 4 on an islet. A row outside the table, an empty
    row or one whose values are not finite has none. Pure apart from reading the table; any
    thread. */
int landmarksOf (int isle, Landmark* out) noexcept;

/** Writes the village isle's 122 landmarks (18 birdhouses, 4 houses, 100 kept-thing icons)
    around row 456 of the calling thread's current table and returns 122. Any thread. */
int homeLandmarks (Landmark* out) noexcept;

/** The village set of the base table, made once on first use (thread-safe). The village isle
    never moves, so it holds for every table. */
const Landmark* homeLandmarkSet() noexcept;

} // namespace skerrows
