#include "engine/Game.h"

// Control-tick steps whose world logic lives in later parts of the engine.

namespace skerrows
{

void Game::world() noexcept {}
void Game::pickTerrain() noexcept { terrain.pick (x, altitude, z); }
void Game::publishWorldUpdate (Snapshot&) const noexcept {}
void Game::isleSoundsOff() noexcept {}

} // namespace skerrows
