#include "engine/Game.h"

// Steps of the world update that belong to the creatures, isle sounds, landmarks and sky
// events (Life*.cpp); world() calls each at its place in the order.

namespace skerrows
{

void Game::whaleRoam() noexcept { lifeWhaleRoam(); }
void Game::whaleSong() noexcept { lifeWhaleSong(); }
void Game::isleLife() noexcept { lifeIsles(); }
void Game::fadeSoundsAndRings() noexcept { lifeFade(); }
void Game::landmarksAndVillageMusic() noexcept { lifeLandmarks(); }
void Game::stars() noexcept { lifeStars(); }
void Game::comets() noexcept { lifeComets(); }
void Game::deepWater() noexcept { lifeDeepWater(); }
void Game::seaFloorGlow() noexcept { lifeSeaFloorGlow(); }
void Game::islandVoice() noexcept { lifeIslandVoice(); }
void Game::encounters() noexcept { lifeEncounters(); }
void Game::publishCreaturesAndLandmarks (Snapshot& s) const noexcept { lifePublish (s); }

} // namespace skerrows
