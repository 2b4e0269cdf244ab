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

namespace weathertest
{

using skerrows::Game;

constexpr float tickSeconds = 0.016666668f;
constexpr double maxTurnPerTick = 0.22 / 60.0;

/** Number of rng draws that lead from one state to another (at most limit), or -1. */
inline int drawsBetween (std::uint32_t from, std::uint32_t to, int limit = 10000)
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

/** The signed angle from one heading to another the short way round, in [-pi, pi]: an
    oracle independent of the engine's own remainder. */
inline double shortWay (double diff)
{
    return std::remainder (diff, 2.0 * 3.14159265358979323846);
}

inline double distance (double ax, double az, double bx, double bz)
{
    return std::hypot (skerrows::wrapDx (ax, bx), skerrows::wrapDz (az, bz));
}

/** One note of the record, as the tests look at it. */
struct Note
{
    double start = 0.0, end = -1.0;
    int note = 0, velocity = 0, channel = 0, program = 0;
};

/** A built world (seed 777) out of the pick state, with its isle table bound on this thread:
    d ionian, clear weather, every weather patch parked across the world from the player
    (none re-forms or drifts near it), empty queues, no mode birds unless a test sets them
    out, and the player flying at altitude 100 over open sea, under the voicing of its zone.
    Each bird tone and weather tone gets a program of its own, so tests tell notes apart by
    program. step() runs one world tick as the control tick does: game time, events, the
    world step, then the terrain pick around the player. */
class WorldTest : public ::testing::Test
{
protected:
    // Programs that no default tone uses, so every note can be told by its program.
    static constexpr int rainProgram = 120, snowProgram = 121, thunderProgram = 122,
                         windProgram = 123, seaProgram = 124;

    void SetUp() override
    {
        game = std::make_unique<Game>();
        game->seedRequest.store (777);
        ASSERT_TRUE (game->prepare (48000.0));
        binding = std::make_unique<skerrows::SkerrowsBinding> (game->isles);

        game->tonePrograms[29].store (rainProgram);
        game->tonePrograms[30].store (snowProgram);
        game->tonePrograms[31].store (thunderProgram);
        game->tonePrograms[32].store (windProgram);
        game->tonePrograms[56].store (seaProgram);
        for (int s = 0; s < 7; ++s)
            game->tonePrograms[6 + s].store (100 + s);

        game->pickState = 0;
        game->mode = 1;
        game->pickSeenMode = 1;
        game->birdRequest.store (1);
        game->tonic = 2;
        game->fog = game->rain = game->storm = 0.0f;
        game->spaceTarget = 0.35f;
        game->yearPhase = 0.3f;   // summer
        game->modeBirdCount = 0;
        game->thunderRumble = skerrows::NoteHandle();

        placeOverSea();
        parkPatches();
        game->currentVoicing = game->voicing (game->zoneDeg (game->x, game->z), 100.0f, false, false, false);

        game->events.clear();
        game->midiOutQueue.clear();
    }

    void TearDown() override
    {
        binding.reset();
        game.reset();
    }

    /** Puts the player in flight at altitude 100 over deep water at a mid-latitude z. */
    void placeOverSea()
    {
        for (double px = 500.0; px < 63000.0; px += 700.0)
        {
            game->terrain.pick (px, 0.0, 20000.0);
            if (game->terrain.count == 0)
            {
                placeAt (px, 20000.0, 100.0, false);
                return;
            }
        }

        FAIL() << "no open sea found";
    }

    void placeAt (double px, double pz, double alt, bool land)
    {
        game->x = skerrows::wrapX (px);
        game->z = skerrows::wrapZ (pz);
        game->altitude = alt;
        game->onLand = land;
        game->underWater = alt < 0.0;
        game->terrain.pick (game->x, game->altitude, game->z);
    }

    /** Every patch across the world from the player, living for ever and not drifting. */
    void parkPatches()
    {
        for (auto& p : game->patches)
        {
            p.x = skerrows::wrapX (game->x + 31500.0);
            p.z = skerrows::wrapZ (game->z + 21000.0);
            p.driftX = p.driftZ = 0.0f;
            p.life = 1.0e9f;
            p.age = 0.0f;
        }
    }

    /** Patch i as a full-size patch of a kind over the player, living for ever. */
    void patchOverPlayer (int i, int kind, float size = 1000.0f)
    {
        auto& p = game->patches[i];
        p.x = game->x;
        p.z = game->z;
        p.size = size;
        p.life = 2.0e6f;
        p.age = 1.0e6f;   // mid-life: the radius is the full size
        p.kind = kind;
        p.driftX = p.driftZ = 0.0f;
    }

    /** The seven mode birds in flight around the player, as a loaded world puts them. */
    void putModeBirdsInFlight()
    {
        game->modeBirdCount = Game::numModeBirds;
        for (int i = 0; i < Game::numModeBirds; ++i)
        {
            auto& b = game->modeBirds[i];
            const double a = 0.4 + 6.283 * i / 7.0;
            b.x = skerrows::wrapX (game->x + (350.0 + 90.0 * i) * std::sin (a));
            b.z = skerrows::wrapZ (game->z + (350.0 + 90.0 * i) * std::cos (a));
            b.altitude = b.cruise;
            b.grounded = 0;
            b.walking = 0;
        }
    }

    /** One world tick, as the running control tick does it. */
    void step()
    {
        game->beginBlock();
        game->time += tickSeconds;
        game->runEvents();
        game->world();
        game->terrain.pick (game->x, game->altitude, game->z);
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

    static int countProgram (const std::vector<Note>& notes, int program)
    {
        int n = 0;
        for (const auto& note : notes)
            if (note.program == program)
                ++n;
        return n;
    }

    std::unique_ptr<Game> game;
    std::unique_ptr<skerrows::SkerrowsBinding> binding;
};

} // namespace weathertest
