#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

namespace gametest
{

using skerrows::Game;

using skerrows::tickSeconds;
using skerrows::wrappedDistance;

/** Number of rng draws that lead from one state to another (at most limit), or -1. */
inline int drawsBetween (std::uint32_t from, std::uint32_t to, int limit = 100000)
{
    skerrows::Random r;
    r.state = from;
    for (int n = 0; n <= limit; ++n)
    {
        if (r.state == to)
            return n;
        r.nextBits();
    }
    return -1;
}

/** An engine prepared at 48 kHz whose first build used the given seed. */
inline std::unique_ptr<Game> makeWorld (std::int32_t seed)
{
    auto game = std::make_unique<Game>();
    game->seedRequest.store (seed);
    EXPECT_TRUE (game->prepare (48000.0));
    return game;
}

/** One note of the record, as the tests look at it. */
struct Note
{
    double start = 0.0, end = -1.0;
    int note = 0, velocity = 0, channel = 0, program = 0;
};

/** A world built from a seed, its isle table bound on this thread for the test. The scene
    pieces are for the derived fixtures' SetUp, which calls this SetUp first and stops when
    it failed. */
class GameTest : public ::testing::Test
{
protected:
    explicit GameTest (std::int32_t worldSeed) : seed (worldSeed) {}

    void SetUp() override
    {
        game = makeWorld (seed);
        ASSERT_FALSE (HasFailure()) << "the world of seed " << seed << " did not prepare";
        binding = std::make_unique<skerrows::SkerrowsBinding> (game->isles);
    }

    void TearDown() override
    {
        binding.reset();
        game.reset();
    }

    /** Out of the pick state in d ionian, clear weather, and no mode birds (so no answer
        draws) unless a test sets them out. */
    void calmScene()
    {
        game->pickState = 0;
        game->mode = 1;
        game->pickSeenMode = 1;
        game->birdRequest.store (1);
        game->tonic = 2;
        game->fog = game->rain = game->storm = 0.0f;
        game->spaceTarget = 0.35f;
        game->modeBirdCount = 0;
    }

    void clearQueues()
    {
        game->events.clear();
        game->midiOutQueue.clear();
    }

    /** Puts the player at a wrapped point and picks the terrain there. */
    void place (double px, double pz, double alt, bool land = false)
    {
        game->x = skerrows::wrapX (px);
        game->z = skerrows::wrapZ (pz);
        game->altitude = alt;
        game->onLand = land;
        game->underWater = alt < 0.0;
        game->terrain.pick (game->x, game->altitude, game->z);
    }

    /** The player at altitude alt over the first point of open sea (no isle near) along z 20000. */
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

    /** Every weather patch at the wrapped point (px, pz), living for ever and not drifting. */
    void parkPatches (double px, double pz)
    {
        for (auto& p : game->patches)
        {
            p.x = skerrows::wrapX (px);
            p.z = skerrows::wrapZ (pz);
            p.driftX = p.driftZ = 0.0f;
            p.life = 1.0e9f;
            p.age = 0.0f;
        }
    }

    /** The scheduled note-ons, in queue order. */
    std::vector<Game::Event> noteOnEvents() const
    {
        std::vector<Game::Event> out;
        for (const auto& e : game->events)
            if (e.type == 1)
                out.push_back (e);
        return out;
    }

    /** The notes recorded since record index `from`. */
    std::vector<Note> notesSince (std::int64_t from) const
    {
        std::vector<Note> out;
        const std::int64_t to = game->playedCount.load();
        for (std::int64_t i = from; i < to; ++i)
        {
            const auto& r = game->played[(size_t) (i % skerrows::playedRingSize)];
            Note n;
            n.start = r.start.load();
            n.end = r.end.load();
            n.note = r.note.load();
            n.velocity = r.velocity.load();
            n.channel = r.channel.load();
            n.program = r.program.load();
            out.push_back (n);
        }
        return out;
    }

    const std::int32_t seed;
    std::unique_ptr<Game> game;
    std::unique_ptr<skerrows::SkerrowsBinding> binding;
};

} // namespace gametest
