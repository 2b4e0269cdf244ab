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

namespace playertest
{

using gametest::drawsBetween;
using gametest::tickSeconds;

/** A built world (seed 12345) out of the pick state, with its isle table bound on this
    thread, d ionian, clear weather, empty queues, and no mode birds (so no answer draws)
    unless a test sets them out. Tests drive the player's steps directly;
    step() picks the terrain around the player first, as the tick does. */
class PlayerTest : public gametest::GameTest
{
protected:
    PlayerTest() : GameTest (12345) {}

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;

        calmScene();
        game->foundBanner = 0.0f;
        game->stepTimer = 0.0f;
        clearQueues();
    }

    /** Puts the player at a point as given (not wrapped), in the air or on the ground, at
        rest and not perched, and picks the terrain there. */
    void placeAt (double px, double pz, double alt, bool land)
    {
        game->x = px;
        game->z = pz;
        game->altitude = alt;
        game->onLand = land;
        game->perched = 0;
        game->underWater = alt < 0.0;
        game->climb = 0.0f;
        game->speed = 0.0f;
        game->terrain.pick (px, alt, pz);
    }

    /** One player step as the running tick makes it: time advances, the terrain is picked. */
    void step()
    {
        game->time += tickSeconds;
        game->terrain.pick (game->x, game->altitude, game->z);
        game->playerStep();
    }

    void steps (int n)
    {
        for (int i = 0; i < n; ++i)
            step();
    }

    void pointer (float px, float py, bool inside, bool down = false, bool longHold = false)
    {
        game->pointerX.store (px);
        game->pointerY.store (py);
        game->pointerInside.store (inside ? 1 : 0);
        game->pointerDown.store (down ? 1 : 0);
        game->longHold.store (longHold ? 1 : 0);
    }

    float groundAt (double px, double pz)
    {
        game->terrain.pick (px, 0.0, pz);
        return game->terrain.height (px, pz);
    }

    /** A point of deep open sea (ground below -150), away from every tree. */
    void findOpenSea (double& px, double& pz)
    {
        for (double sx = 500.0; sx < 63000.0; sx += 1700.0)
            for (double sz = 500.0; sz < 42000.0; sz += 1300.0)
                if (groundAt (sx, sz) < -150.0f)
                {
                    px = sx;
                    pz = sz;
                    return;
                }
        FAIL() << "no open sea found";
    }

    /** The centre of a rocks isle whose ground stands well above the sea, with no tree there. */
    void findHighLand (double& px, double& pz, int& isle)
    {
        for (int i = 0; i < skerrows::numAuthoredIsles; ++i)
        {
            const auto& row = game->isles[(size_t) i];
            if (row.kind() != skerrows::IsleType::rocks)
                continue;

            if (groundAt (row.x, row.z) > 5.0f && game->treeTop (row.x, row.z) < -1.0e8f)
            {
                px = row.x;
                pz = row.z;
                isle = i;
                return;
            }
        }
        FAIL() << "no high land found";
    }

    /** The foot of a tree on an authored forest isle, its crown top and the isle. */
    void findTree (double& px, double& pz, float& top, int& isle)
    {
        for (int i = 0; i < skerrows::numAuthoredIsles; ++i)
        {
            const auto& row = game->isles[(size_t) i];
            if (row.kind() != skerrows::IsleType::forest)
                continue;

            game->terrain.pick (row.x, 0.0, row.z);
            for (double r = 0.5 * row.radius; r < 0.8 * row.radius; r += 3.0)
                for (double a = 0.0; a < 6.28; a += 0.05)
                {
                    const double sx = row.x + r * std::cos (a), sz = row.z + r * std::sin (a);
                    const auto tree = game->terrain.treeAt (sx, sz);
                    if (! tree.found)
                        continue;

                    const float t = game->treeTop (tree.x, tree.z);
                    if (t > game->terrain.height (tree.x, tree.z) + 1.0f)
                    {
                        px = tree.x;
                        pz = tree.z;
                        top = t;
                        isle = i;
                        return;
                    }
                }
        }
        FAIL() << "no tree found";
    }

    /** The note-ons of the MIDI-out queue on one channel. */
    std::vector<skerrows::Game::MidiOut> noteOns (int channel) const
    {
        std::vector<skerrows::Game::MidiOut> out;
        for (const auto& m : game->midiOutQueue)
            if (m.status == 0x90 + channel)
                out.push_back (m);
        return out;
    }
};

} // namespace playertest
