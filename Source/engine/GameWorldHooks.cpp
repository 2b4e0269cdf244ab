#include "engine/Game.h"

// Control-tick steps whose world logic lives in later parts of the engine.

namespace skerrows
{

void Game::pickTerrain() noexcept { terrain.pick (x, altitude, z); }
void Game::isleSoundsOff() noexcept
{
    for (auto& l : isleLives)
        l.made = 0;
}

} // namespace skerrows
