#include <gtest/gtest.h>

#include "engine/Game.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using skerrows::Game;

namespace
{
    /** Sample indices at which control ticks ran, found by feeding one sample per call. */
    std::vector<long> tickPositions (double rate, long samples)
    {
        auto game = std::make_unique<Game>();
        game->prepare (rate);
        std::vector<long> ticks;
        float l = 0, r = 0;
        for (long i = 0; i < samples; ++i)
        {
            const double before = game->time;
            game->process (&l, &r, 1);
            if (game->time != before)
                ticks.push_back (i);
        }
        return ticks;
    }

    long ticksInOneBlock (double rate, int blockSize, int blocks)
    {
        auto game = std::make_unique<Game>();
        game->prepare (rate);
        std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
        for (int b = 0; b < blocks; ++b)
            game->process (l.data(), r.data(), blockSize);
        return std::lround (game->time * 60.0);
    }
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

TEST (GameLoop, TicksFallOnTheirSamples)
{
    struct Case { double rate; std::vector<long> gaps; };
    const Case cases[] = {
        { 48000.0, { 800 } },
        { 44100.0, { 735 } },
        { 22050.0, { 368, 367 } }, // 367.5 samples per tick: each run is ceil(countdown) long
    };

    for (const auto& c : cases)
    {
        const auto ticks = tickPositions (c.rate, (long) (c.rate / 4));
        ASSERT_GE (ticks.size(), 6u);
        EXPECT_EQ (ticks[0], 0) << "a prepared game ticks before its first sample";
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_EQ (ticks[i] - ticks[i - 1], c.gaps[(i - 1) % c.gaps.size()]) << c.rate << " tick " << i;
    }
}

TEST (GameLoop, BlockSizeDoesNotChangeTheNumberOfTicks)
{
    // 2 seconds of audio in blocks of several sizes, including runs longer than the 8192 limit.
    for (int block : { 1, 7, 64, 511, 4096, 10000, 20000 })
    {
        const int blocks = (int) std::ceil (96000.0 / block);
        const long samples = (long) blocks * block;
        EXPECT_EQ (ticksInOneBlock (48000.0, block, blocks), (samples + 799) / 800) << block;
    }

    // At a very high rate a tick is longer than one run: 10000 samples per tick.
    EXPECT_EQ (ticksInOneBlock (600000.0, 20000, 3), 6);
}

TEST (GameLoop, ZeroSamplesRunsNoTickAndWritesNothing)
{
    auto game = std::make_unique<Game>();
    game->prepare (48000.0);
    float l = 7.0f, r = 7.0f;
    game->process (&l, &r, 0);
    EXPECT_EQ (game->time, 0.0);
    EXPECT_EQ (l, 7.0f);
    EXPECT_EQ (r, 7.0f);
}

TEST (GameLoop, LaterPreparesNeverRebuildAndKeepPrograms)
{
    auto game = std::make_unique<Game>();
    game->prepare (48000.0);
    game->tonePrograms[5].store (33);
    game->prepare (44100.0);
    EXPECT_EQ (game->tonePrograms[5].load(), 33);
    EXPECT_DOUBLE_EQ (game->tickSamples, 735.0);
}

TEST (GameLoop, InputDisciplines)
{
    auto game = std::make_unique<Game>();
    game->prepare (48000.0);
    std::vector<float> l (800), r (800);
    auto tick = [&] { game->process (l.data(), r.data(), 800); };

    // Several clicks between two ticks count as one.
    tick();
    game->newWorldClicks.fetch_add (1);
    game->newWorldClicks.fetch_add (1);
    tick();
    EXPECT_EQ (game->seenNewWorld, 2);

    // A posted selected thing is discarded by a running tick; a fly-to is taken.
    game->selectedThing.store (12);
    game->flyToThing.store (3);
    tick();
    EXPECT_EQ (game->selectedThing.load(), -1);
    EXPECT_EQ (game->flyToThing.load(), -1);

    // While paused nothing is taken and time stands still.
    game->paused.store (1);
    game->flyToThing.store (4);
    game->newWorldClicks.fetch_add (1);
    game->birdRequest.store (9);
    const double t = game->time;
    tick();
    tick();
    EXPECT_EQ (game->time, t);
    EXPECT_EQ (game->flyToThing.load(), 4);
    EXPECT_EQ (game->seenNewWorld, 2);
    EXPECT_EQ (game->mode, 1);

    // Resuming takes what waited.
    game->paused.store (0);
    tick();
    EXPECT_EQ (game->flyToThing.load(), -1);
    EXPECT_EQ (game->seenNewWorld, 3);
    EXPECT_EQ (game->mode, 6) << "mode requests are clamped";
    EXPECT_EQ (game->birdRequest.load(), 6) << "the clamped mode is written back";
    EXPECT_FLOAT_EQ ((float) game->time, 0.016666668f) << "the new world's clock restarts, then one tick";

    // Tonic is reduced modulo 12, density clamped.
    game->tonicRequest.store (-1);
    game->densityChoice.store (42);
    tick();
    EXPECT_EQ (game->tonic, 11);
    EXPECT_EQ (game->tonicRequest.load(), 11) << "the reduced tonic is written back";
    EXPECT_EQ (game->density, 7);

    // With a panel open, time and events run; the selected thing is taken, not discarded.
    game->panelOpen.store (1);
    game->selectedThing.store (5);
    game->birdRequest.store (2);
    const double before = game->time;
    tick();
    EXPECT_GT (game->time, before);
    EXPECT_EQ (game->selectedThing.load(), -1);
    EXPECT_EQ (game->mode, 6) << "no mode change while a panel covers the world";
    EXPECT_DOUBLE_EQ (game->gameTime.load(), game->time);
}
