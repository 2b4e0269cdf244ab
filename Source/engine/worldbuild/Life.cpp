#include "engine/Game.h"

// What a new world or a moved isle clears of the world update's own state. Game time
// restarts at 0 with a build, so no cooldown of the old world may outlast it.

namespace skerrows
{

void Game::clearWorldLife() noexcept
{
    for (int i = 0; i < numIsles; ++i)
        clearIsleLife (i);

    for (auto& c : isleVoiceCountdown)
        c = 0.0f;
    for (auto& c : deepCooldowns)
        c = DeepCooldown();
    for (auto& c : glowCooldowns)
        c = 0.0f;

    encounterCountdown = 45.0f;
    encounterCounter = 0;
    creatureCount = 0;

    starCountdown = 3.0f;
    cometCountdown = 20.0f;
    comet = Comet();
}

void Game::clearIsleLife (int isle) noexcept
{
    if (isle < 0 || isle >= numIsles)
        return;

    // The next approach sets the whole sound state up again from made = 0; writing only the
    // flag keeps a new world's tick short (the rows add up to some 400 KB).
    isleLives[isle].made = 0;
    for (auto& c : landmarkCooldowns[isle])
        c = 0.0f;
}

} // namespace skerrows
