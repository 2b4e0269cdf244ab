#include "engine/Game.h"

// Control-tick steps whose world logic lives in later parts of the engine.

namespace skerrows
{

void Game::world() noexcept {}
void Game::playerStep() noexcept {}
void Game::effectControls() noexcept {}
void Game::wavesAndDecays() noexcept {}
bool Game::pickABirdStep() noexcept { return false; }
void Game::pickTerrain() noexcept {}

} // namespace skerrows
