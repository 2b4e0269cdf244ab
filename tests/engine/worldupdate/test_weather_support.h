#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "test_game_support.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

namespace weathertest
{

using skerrows::Game;

using gametest::Note;
using gametest::tickSeconds;
using gametest::wrappedDistance;

constexpr double maxTurnPerTick = 0.22 / 60.0;

/** Number of rng draws that lead from one state to another (at most limit), or -1. */
inline int drawsBetween (std::uint32_t from, std::uint32_t to, int limit = 10000)
{
    return gametest::drawsBetween (from, to, limit);
}

/** The signed angle from one heading to another the short way round, in [-pi, pi]: an
    oracle independent of the engine's own remainder. */
inline double shortWay (double diff)
{
    return std::remainder (diff, 2.0 * 3.14159265358979323846);
}

/** A built world (seed 777) out of the pick state, with its isle table bound on this thread:
    d ionian, clear weather, every weather patch parked across the world from the player
    (none re-forms or drifts near it), empty queues, no mode birds unless a test sets them
    out, and the player flying at altitude 100 over open sea, under the voicing of its zone.
    Each bird tone and weather tone gets a program of its own, so tests tell notes apart by
    program. step() runs one world tick as the control tick does: game time, events, the
    world step, then the terrain pick around the player. */
class WorldTest : public gametest::GameTest
{
protected:
    WorldTest() : GameTest (777) {}

    // Programs that no default tone uses, so every note can be told by its program.
    static constexpr int rainProgram = 120, snowProgram = 121, thunderProgram = 122,
                         windProgram = 123, seaProgram = 124;

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;

        game->tonePrograms[29].store (rainProgram);
        game->tonePrograms[30].store (snowProgram);
        game->tonePrograms[31].store (thunderProgram);
        game->tonePrograms[32].store (windProgram);
        game->tonePrograms[56].store (seaProgram);
        for (int s = 0; s < 7; ++s)
            game->tonePrograms[6 + s].store (100 + s);

        calmScene();
        game->yearPhase = 0.3f;   // summer
        game->thunderRumble = skerrows::NoteHandle();

        placeOverOpenSea (100.0);
        parkPatches();
        game->currentVoicing = game->voicing (game->zoneDeg (game->x, game->z), 100.0f, false, false, false);

        clearQueues();
    }

    using GameTest::parkPatches;

    /** Every patch across the world from the player. */
    void parkPatches() { parkPatches (game->x + 31500.0, game->z + 21000.0); }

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

    static int countProgram (const std::vector<Note>& notes, int program)
    {
        int n = 0;
        for (const auto& note : notes)
            if (note.program == program)
                ++n;
        return n;
    }
};

} // namespace weathertest
