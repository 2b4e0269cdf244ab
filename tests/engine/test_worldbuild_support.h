#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace worldbuildtest
{

/** An engine prepared at 48 kHz whose first build used the given seed. */
inline std::unique_ptr<skerrows::Game> makeWorld (std::int32_t seed)
{
    auto game = std::make_unique<skerrows::Game>();
    game->seedRequest.store (seed);
    EXPECT_TRUE (game->prepare (48000.0));
    return game;
}

/** Runs exactly one control tick. */
inline void tick (skerrows::Game& game)
{
    float l[800], r[800];
    game.process (l, r, 800);
}

inline double wrappedDistance (double ax, double az, double bx, double bz)
{
    return std::hypot (skerrows::wrapDx (ax, bx), skerrows::wrapDz (az, bz));
}

/** The first unfound thing on an authored isle, and that isle. */
inline int shoreThing (const skerrows::Game& game, int from = 0)
{
    for (int i = from; i < skerrows::numThings; ++i)
        if (game.things[i].kind == 0 && game.things[i].isle >= 0 && game.things[i].isle < skerrows::numAuthoredIsles)
            return i;
    return -1;
}

/** Number of rng draws between two states (at most limit), or -1. */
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

} // namespace worldbuildtest
