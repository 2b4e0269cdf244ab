#include "engine/Game.h"

// Steps of the world update that belong to the creatures, isle sounds, landmarks and sky
// events. world() calls each at its place in the order; until they are filled in they do
// nothing, draw nothing and sound nothing.

namespace skerrows
{

void Game::whaleRoam() noexcept {}
void Game::whaleSong() noexcept {}
void Game::isleLife() noexcept {}
void Game::fadeSoundsAndRings() noexcept {}
void Game::landmarksAndVillageMusic() noexcept {}
void Game::stars() noexcept {}
void Game::comets() noexcept {}
void Game::deepWater() noexcept {}
void Game::seaFloorGlow() noexcept {}
void Game::islandVoice() noexcept {}
void Game::encounters() noexcept {}
void Game::publishCreaturesAndLandmarks (Snapshot&) const noexcept {}

} // namespace skerrows
