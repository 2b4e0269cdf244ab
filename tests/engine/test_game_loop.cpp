#include <gtest/gtest.h>

#include "engine/Game.h"

#include <memory>
#include <vector>

using skerrows::Game;

namespace
{
    // Counts control ticks by the sample offsets stamped on MIDI sent from each tick.
    struct TickProbe
    {
        std::unique_ptr<Game> game = std::make_unique<Game>();
    };
}

TEST (GameLoop, RejectsRatesThatAreNotFiniteAndPositive)
{
    auto game = std::make_unique<Game>();
    ASSERT_TRUE (game->prepare (48000.0));
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        EXPECT_FALSE (game->prepare (bad));
        EXPECT_DOUBLE_EQ (game->tickSamples, 800.0);
    }
}
