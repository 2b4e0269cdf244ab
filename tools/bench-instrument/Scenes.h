#pragma once

#include "engine/Game.h"

namespace bench
{

/** The scripted scenes, set up through the engine's own state between host blocks. */
enum class SceneKind
{
    calmSea,        // flying over open sea, clear sky
    calmSeaSynth,   // the same with the synthesized set
    storm,          // in the middle of a full storm patch
    village,        // a world whose hundredth thing is found, standing in the village
    deepWater,      // below altitude -250 in open sea
    newWorld,       // blocks that hold a new world's first tick
    adoption        // blocks that hold the adoption of a staged world
};

const char* sceneName (SceneKind kind) noexcept;

/** Scenes whose timed blocks are the ones holding their event; the others time every block. */
bool isEventScene (SceneKind kind) noexcept;

/** A place with no isle within the pick reach, away from the trench. */
struct SeaSpot
{
    double x = 0.0, z = 0.0;
    float floor = 0.0f;
};

/** Searches the engine's own isle table on a fixed grid; the first spot found wins. */
SeaSpot findOpenSea (skerrows::Game& game) noexcept;

/** Sends every weather patch to the far side of the world and stops it re-forming. */
void clearSkies (skerrows::Game& game, const SeaSpot& spot) noexcept;

/** Puts one full-grown storm patch over the spot that neither drifts nor ages. */
void holdStorm (skerrows::Game& game, const SeaSpot& spot) noexcept;

/** The player out of the pick-a-bird state, in the air or water at the spot. */
void holdPlayer (skerrows::Game& game, const SeaSpot& spot, double altitude) noexcept;

/** The published world with every thing found and the player in the village, on land. */
skerrows::WorldRecord villageRecord (skerrows::Game& game) noexcept;

/** The published world with the player out of the pick state over the spot. */
skerrows::WorldRecord seaRecord (skerrows::Game& game, const SeaSpot& spot) noexcept;

} // namespace bench
