#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "test_game_support.h"
#include "world/Landmarks.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

namespace lifetest
{

using skerrows::Game;
using skerrows::IsleType;

using gametest::tickSeconds;
using gametest::wrappedDistance;

/** A built world (seed 4242) out of the pick state, its isle table bound on this thread:
    d ionian, clear weather, night (the sky clock is left alone by the single steps), every
    weather patch parked far away, no mode birds, empty queues, the voicing of the zone.
    Each tone a test listens for has a program of its own. Tests call the steps of the world
    update they are about, after setting the scene with place(). */
class LifeTest : public gametest::GameTest
{
protected:
    LifeTest() : GameTest (4242) {}

    static constexpr int fishProgram = 101, crabProgram = 102, insectProgram = 103, whaleProgram = 104,
                         ghostProgram = 105, squidProgram = 106, jellyProgram = 107, cometProgram = 108,
                         landingProgram = 109, starProgram = 110, glowProgram = 111, smallProgram = 112,
                         largeProgram = 113, flockProgram = 114, islandProgram = 115;

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;

        game->tonePrograms[24].store (fishProgram);
        game->tonePrograms[25].store (crabProgram);
        game->tonePrograms[23].store (insectProgram);
        game->tonePrograms[26].store (whaleProgram);
        game->tonePrograms[57].store (ghostProgram);
        game->tonePrograms[27].store (squidProgram);
        game->tonePrograms[28].store (jellyProgram);
        game->tonePrograms[39].store (cometProgram);
        game->tonePrograms[55].store (landingProgram);
        game->tonePrograms[37].store (starProgram);
        game->tonePrograms[38].store (glowProgram);
        game->tonePrograms[42].store (smallProgram);
        game->tonePrograms[43].store (largeProgram);
        game->tonePrograms[47].store (flockProgram);
        game->tonePrograms[54].store (islandProgram);

        calmScene();
        game->daylight = 0.0f;
        game->time = 100.0;
        parkPatches (31500.0, 21000.0);

        game->currentVoicing = game->voicing (0, 100.0f, false, false, false);
        clearQueues();
    }

    /** The first isle row of a type (and radius below maxRadius) that is not gone. */
    int firstIsle (IsleType type, float maxRadius = 1.0e9f, int from = 0) const
    {
        for (int i = from; i < skerrows::numIsles; ++i)
        {
            const auto& r = game->isles[(size_t) i];
            if (r.kind() == type && r.radius > 0.0f && r.radius < maxRadius && game->isleStates[i].gone == 0)
                return i;
        }
        return -1;
    }

    /** Scheduled note-ons with a program. */
    int eventsWithProgram (int program) const
    {
        const auto ons = noteOnEvents();
        return (int) std::count_if (ons.begin(), ons.end(), [program] (const Game::Event& e) { return e.program == program; });
    }

    int eventsOfKind (int kind) const
    {
        const auto ons = noteOnEvents();
        return (int) std::count_if (ons.begin(), ons.end(), [kind] (const Game::Event& e) { return e.kind == kind; });
    }
};

} // namespace lifetest
