#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/Game.h"
#include "test_game_support.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace worldbuildtest
{

using gametest::drawsBetween;
using gametest::makeWorld;
using gametest::wrappedDistance;

/** Runs exactly one control tick. */
inline void tick (skerrows::Game& game)
{
    float l[800], r[800];
    game.process (l, r, 800);
}

/** The first unfound thing on an authored isle, and that isle. */
inline int shoreThing (const skerrows::Game& game, int from = 0)
{
    for (int i = from; i < skerrows::numThings; ++i)
        if (game.things[i].kind == 0 && game.things[i].isle >= 0 && game.things[i].isle < skerrows::numAuthoredIsles)
            return i;
    return -1;
}

} // namespace worldbuildtest
