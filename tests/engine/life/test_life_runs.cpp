#include "test_life_support.h"

#include <random>

using namespace lifetest;

namespace
{

class LifeRun : public LifeTest
{
protected:
    /** The creature, isle, landmark and sky steps of one world tick, in world()'s order. */
    void lifeTick()
    {
        game->time += tickSeconds;
        game->runEvents();
        game->whaleRoam();
        game->whaleSong();
        game->isleLife();
        game->fadeSoundsAndRings();
        game->landmarksAndVillageMusic();
        game->stars();
        game->comets();
        game->deepWater();
        game->seaFloorGlow();
        game->islandVoice();
        game->encounters();
        game->terrain.pick (game->x, game->altitude, game->z);
    }
};

} // namespace

// A long wandering run: over sea and isles, high and low, below the sea and in the deep;
// the encounter, whale and cooldown rules are checked on every tick.
TEST_F (LifeRun, EncounterAndCooldownRulesHoldOnEveryTick)
{
    std::mt19937 pilot (11);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    placeOverOpenSea (60.0);

    double heading = 0.3, speed = 12.0, alt = 60.0;
    double lastSpawn = -1.0e9;
    int spawns = 0, songs = 0, maxSeen = 0, deepSounds = 0;

    for (int t = 0; t < 60 * 60 * 40; ++t)
    {
        heading += (u (pilot) - 0.5) * 0.04;
        if (t % 900 == 0)
        {
            const double r = u (pilot);
            alt = r < 0.25 ? -30.0 - 400.0 * u (pilot) : (r < 0.5 ? 5.0 : (r < 0.8 ? 80.0 : 1800.0));
            speed = 3.0 + 15.0 * u (pilot);
            game->daylight = (float) u (pilot);
        }
        place (game->x + std::sin (heading) * speed / 60.0, game->z + std::cos (heading) * speed / 60.0, alt);
        if (game->events.size() > 400)
            game->events.clear();

        const int countBefore = game->creatureCount;
        const int counterBefore = game->encounterCounter;
        std::uint32_t deepBefore = 0;
        for (const auto& c : game->deepCooldowns)
            deepBefore += c.until > (float) game->time ? 1u : 0u;

        lifeTick();

        ASSERT_GE (game->creatureCount, 0);
        ASSERT_LE (game->creatureCount, Game::maxCreatures);
        maxSeen = std::max (maxSeen, (int) game->creatureCount);

        if (game->encounterCounter != counterBefore)
        {
            // One spawn at most per tick, 240 s after the last, into a free slot.
            ASSERT_EQ (game->encounterCounter, counterBefore + 1);
            ASSERT_LT (countBefore, Game::maxCreatures);
            ASSERT_GE (game->time - lastSpawn, 240.0 - 1.0e-3);
            lastSpawn = game->time;
            ++spawns;
        }

        for (int i = 0; i < game->creatureCount; ++i)
        {
            const auto& c = game->creatures[i];
            ASSERT_GE (c.kind, 0);
            ASSERT_LE (c.kind, 5);
            static constexpr float beats[6] = { 1.0f, 0.9f, 0.7f, 0.5f, 0.4f, 0.8f };
            ASSERT_EQ (game->creatureBeat[i], beats[c.kind]) << "a creature keeps its beat through swaps";
            ASSERT_LE (wrappedDistance (c.x, c.z, game->x, game->z), 2600.0 + 1.0);
            ASSERT_LE (game->time - (double) c.born, 420.0 + 0.02);
            ASSERT_EQ (c.podSize >= 2 && c.podSize <= 3, c.kind == 0);
            if (c.glow == 1.0f)
                ++songs;
        }

        std::uint32_t deepAfter = 0;
        for (const auto& c : game->deepCooldowns)
            deepAfter += c.until > (float) game->time ? 1u : 0u;
        if (deepAfter > deepBefore)
        {
            ASSERT_TRUE (game->underWater) << "deep creatures sound only below the sea";
            ++deepSounds;
        }
    }

    EXPECT_GE (spawns, 6);
    EXPECT_GE (maxSeen, 2);   // spawns 240 s apart and lives of 420 s keep two at most
    EXPECT_GT (songs, 3);
    EXPECT_GT (deepSounds, 5);
}
