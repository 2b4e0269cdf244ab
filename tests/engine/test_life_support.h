#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "world/Landmarks.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

namespace lifetest
{

using skerrows::Game;
using skerrows::IsleType;

constexpr float tickSeconds = 0.016666668f;

inline double distance (double ax, double az, double bx, double bz)
{
    return std::hypot (skerrows::wrapDx (ax, bx), skerrows::wrapDz (az, bz));
}

/** A built world (seed 4242) out of the pick state, its isle table bound on this thread:
    d ionian, clear weather, night (the sky clock is left alone by the single steps), every
    weather patch parked far away, no mode birds, empty queues, the voicing of the zone.
    Each tone a test listens for has a program of its own. Tests call the steps of the world
    update they are about, after setting the scene with place(). */
class LifeTest : public ::testing::Test
{
protected:
    static constexpr int fishProgram = 101, crabProgram = 102, insectProgram = 103, whaleProgram = 104,
                         ghostProgram = 105, squidProgram = 106, jellyProgram = 107, cometProgram = 108,
                         landingProgram = 109, starProgram = 110, glowProgram = 111, smallProgram = 112,
                         largeProgram = 113, flockProgram = 114, islandProgram = 115;

    void SetUp() override
    {
        game = std::make_unique<Game>();
        game->seedRequest.store (4242);
        ASSERT_TRUE (game->prepare (48000.0));
        binding = std::make_unique<skerrows::SkerrowsBinding> (game->isles);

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

        game->pickState = 0;
        game->mode = 1;
        game->pickSeenMode = 1;
        game->birdRequest.store (1);
        game->tonic = 2;
        game->fog = game->rain = game->storm = 0.0f;
        game->spaceTarget = 0.35f;
        game->daylight = 0.0f;
        game->modeBirdCount = 0;
        game->time = 100.0;

        for (auto& p : game->patches)
        {
            p.x = 31500.0;
            p.z = 21000.0;
            p.driftX = p.driftZ = 0.0f;
            p.life = 1.0e9f;
            p.age = 0.0f;
        }

        game->currentVoicing = game->voicing (0, 100.0f, false, false, false);
        game->events.clear();
        game->midiOutQueue.clear();
    }

    void TearDown() override
    {
        binding.reset();
        game.reset();
    }

    void place (double px, double pz, double alt, bool land = false)
    {
        game->x = skerrows::wrapX (px);
        game->z = skerrows::wrapZ (pz);
        game->altitude = alt;
        game->onLand = land;
        game->underWater = alt < 0.0;
        game->terrain.pick (game->x, game->altitude, game->z);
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

    /** A point of open sea at least `clear` from every isle shore, with the floor below -30. */
    void placeOverOpenSea (double alt)
    {
        for (double px = 500.0; px < 63000.0; px += 700.0)
        {
            game->terrain.pick (px, 0.0, 20000.0);
            if (game->terrain.count == 0)
            {
                place (px, 20000.0, alt);
                return;
            }
        }
        FAIL() << "no open sea found";
    }

    /** Scheduled note-ons with a program. */
    int eventsWithProgram (int program) const
    {
        int n = 0;
        for (const auto& e : game->events)
            if (e.type == 1 && e.program == program)
                ++n;
        return n;
    }

    int eventsOfKind (int kind) const
    {
        int n = 0;
        for (const auto& e : game->events)
            if (e.type == 1 && e.kind == kind)
                ++n;
        return n;
    }

    /** Notes recorded since record index from, as (channel, program, note). */
    struct Note
    {
        int note = 0, velocity = 0, channel = 0, program = 0;
    };

    std::vector<Note> notesSince (std::int64_t from) const
    {
        std::vector<Note> out;
        for (std::int64_t i = from; i < game->playedCount.load(); ++i)
        {
            const auto& r = game->played[(size_t) (i % skerrows::playedRingSize)];
            out.push_back ({ r.note.load(), r.velocity.load(), r.channel.load(), r.program.load() });
        }
        return out;
    }

    std::unique_ptr<Game> game;
    std::unique_ptr<skerrows::SkerrowsBinding> binding;
};

} // namespace lifetest
