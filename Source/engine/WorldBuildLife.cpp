#include "engine/Game.h"

// The world update keeps isle life, cooldowns and creatures; until its state lives in the
// engine there is nothing of it for a new world or a moved isle to clear.

namespace skerrows
{

void Game::clearWorldLife() noexcept {}
void Game::clearIsleLife (int) noexcept {}

} // namespace skerrows
