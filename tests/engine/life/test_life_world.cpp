#include "test_life_support.h"

using namespace lifetest;

namespace
{

class LifeWorld : public LifeTest
{
};

} // namespace

// world() runs the creature, isle, landmark and sky steps in their places: each sounds
// through it, and the snapshot shows the whale, the creatures and the comet.
TEST_F (LifeWorld, TheStepsRunInsideTheWorldUpdate)
{
    placeOverOpenSea (1800.0);
    game->dayPhase = 0.0f;
    game->starCountdown = 0.001f;
    game->cometCountdown = -1.0f;
    game->encounterCountdown = -1.0f;
    const auto before = game->playedCount.load();

    game->time += tickSeconds;
    game->world();

    int stars = 0;
    for (const auto& n : notesSince (before))
        stars += n.program == starProgram ? 1 : 0;
    EXPECT_EQ (stars, 1);
    EXPECT_EQ (game->comet.active, 1);
    EXPECT_EQ (game->creatureCount, 1);

    auto shot = std::make_unique<skerrows::Snapshot>();
    game->publishWorldUpdate (*shot);
    EXPECT_EQ (shot->creatureCount, 2);
    EXPECT_EQ (shot->creatures[1].kind, (std::uint8_t) game->creatures[0].kind);
    EXPECT_EQ (shot->comet.active, 1);
    EXPECT_EQ (shot->creatures[0].x, (float) game->whale.x);

    // Nothing of it in the pick-a-bird state.
    game->pickState = 1;
    game->starCountdown = 0.001f;
    const auto waiting = game->playedCount.load();
    const int creatures = game->creatureCount;
    game->encounterCountdown = -1.0f;
    for (int t = 0; t < 30; ++t)
        game->world();
    for (const auto& n : notesSince (waiting))
        EXPECT_NE (n.program, starProgram);
    EXPECT_EQ (game->creatureCount, creatures);
}
