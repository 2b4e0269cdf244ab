#include <gtest/gtest.h>

#include "engine/Game.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using skerrows::Game;

namespace
{
    std::unique_ptr<Game> runningGame()
    {
        auto g = std::make_unique<Game>();
        g->seedRequest.store (4321);
        g->prepare (48000.0);
        return g;
    }

    void tick (Game& g)
    {
        std::vector<float> l (800), r (800);
        g.process (l.data(), r.data(), 800);
    }
}

TEST (Publish, AHeldLockSkipsExactlyOnePublish)
{
    auto g = runningGame();
    tick (*g);
    const double before = g->snapshot.time;

    g->snapshotLock.store (1);
    tick (*g);
    EXPECT_EQ (g->snapshot.time, before) << "the held tick published nothing";
    g->snapshotLock.store (0);

    tick (*g);
    EXPECT_GT (g->snapshot.time, before) << "the next tick publishes normally";
    EXPECT_NEAR (g->snapshot.time - before, 2.0 / 60.0, 1e-6);
}

TEST (Publish, PausedTickPublishesItsFlagAndNoHint)
{
    auto g = runningGame();
    tick (*g);
    g->paused.store (1);
    tick (*g);
    EXPECT_EQ (g->snapshot.pausedTick, 1);
    EXPECT_EQ (g->snapshot.hintIndex, -1);
    g->paused.store (0);
    tick (*g);
    EXPECT_EQ (g->snapshot.pausedTick, 0);
}

TEST (Publish, ChordNameIsAlwaysTerminated)
{
    auto g = runningGame();
    std::memset (g->chordName, 'x', sizeof (g->chordName));
    g->publish (false);
    EXPECT_EQ (g->snapshot.chordName[sizeof (g->snapshot.chordName) - 1], 0);
}

TEST (Publish, AnAdoptedWorldStandsTheBirdOnTheGroundAndReadsAnyYearPhase)
{
    // A bird perched in a tree of the old world, and year phases a loaded file may hold:
    // the bird is never left perched at the new place, and the season stays 0..3.
    for (const float yearPhase : { 0.8f, -0.3f, 1.0e30f, -1.0e30f })
    {
        auto g = runningGame();
        tick (*g);

        auto r = std::make_unique<skerrows::WorldRecord> (skerrows::WorldRecord::makeDefault());
        r->yearPhase = yearPhase;
        g->perched = 1;
        g->stageWorld (*r);
        tick (*g);

        EXPECT_EQ (g->perched, 0) << yearPhase;
        auto s = std::make_unique<skerrows::Snapshot>();
        g->readSnapshot (*s);
        EXPECT_GE (s->season, 0) << yearPhase;
        EXPECT_LE (s->season, 3) << yearPhase;
        EXPECT_EQ (s->season, g->season()) << yearPhase;
    }
}

TEST (Publish, ReadersAndALoaderAgainstTheAudioThreadSeeConsistentCopies)
{
    auto g = runningGame();
    std::atomic<bool> stop { false };
    std::atomic<int> inconsistent { 0 }, copies { 0 };

    // The published world and the snapshot are written together: their positions must agree.
    auto reader = [&] {
        auto s = std::make_unique<skerrows::Snapshot>();
        auto w = std::make_unique<skerrows::WorldRecord>();
        while (! stop.load())
        {
            g->readSnapshot (*s);
            if (s->birdCount < 0 || s->birdCount > skerrows::Snapshot::maxBirds || s->padCount > 6)
                ++inconsistent;
            g->readPublishedWorld (*w);
            if (w->magic != skerrows::WorldRecord::magicValue)
                ++inconsistent;
            ++copies;
        }
    };

    auto loader = [&] {
        auto r = std::make_unique<skerrows::WorldRecord> (skerrows::WorldRecord::makeDefault());
        int k = 0;
        while (! stop.load())
        {
            r->mode = k++ % 7;
            g->stageWorld (*r);
            std::this_thread::yield();
        }
    };

    std::thread a (reader), b (reader), c (loader);
    std::vector<float> l (256), rr (256);
    for (int block = 0; block < 3000; ++block)
        g->process (l.data(), rr.data(), 256);
    stop.store (true);
    a.join();
    b.join();
    c.join();

    EXPECT_EQ (inconsistent.load(), 0);
    EXPECT_GT (copies.load(), 0);
}
