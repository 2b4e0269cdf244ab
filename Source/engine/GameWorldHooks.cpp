#include "engine/Game.h"

// Control-tick steps whose world logic lives in later parts of the engine.

namespace skerrows
{

void Game::build() noexcept {}
void Game::world() noexcept {}
void Game::playerStep() noexcept {}
void Game::fadeIsles() noexcept {}
void Game::wavesAndDecays() noexcept {}
bool Game::pickABirdStep() noexcept { return false; }
void Game::goBack (int) noexcept {}
void Game::goHome() noexcept {}
void Game::pickTerrain() noexcept {}
float Game::foundBannerNow() const noexcept { return 0.0f; }
float Game::strokeTimerNow() const noexcept { return 0.0f; }

} // namespace skerrows
