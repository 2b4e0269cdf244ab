#include "engine/Game.h"

// Control-tick steps whose world logic lives in later parts of the engine.

namespace skerrows
{

void Game::world() noexcept {}
void Game::playerStep() noexcept {}
void Game::wavesAndDecays() noexcept {}
bool Game::pickABirdStep() noexcept { return false; }
void Game::pickTerrain() noexcept { terrain.pick (x, altitude, z); }
void Game::publishWorldUpdate (Snapshot&) const noexcept {}
void Game::isleSoundsOff() noexcept {}
float Game::foundBannerNow() const noexcept { return 0.0f; }
float Game::strokeTimerNow() const noexcept { return 0.0f; }

} // namespace skerrows
