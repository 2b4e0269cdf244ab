#include <gtest/gtest.h>

#include "engine/Game.h"

#include <atomic>
#include <cmath>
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

TEST (Publish, AbsurdFiniteValuesOfAnAdoptedWorldAreWrappedOrClamped)
{
    // Each case sets numbers a checked file may hold (finite, so the file is taken) far outside
    // what a running world has; after adoption the game holds them in range and the place and
    // the sea stay finite.
    constexpr float huge = 3.0e38f;
    constexpr double twoPi = 6.283185307179586;
    using Record = skerrows::WorldRecord;
    struct Case
    {
        const char* name;
        void (*set) (Record&);
        bool (*holds) (const Game&);
    };
    const Case cases[] = {
        { "heading", [] (Record& r) { r.heading = huge; }, [] (const Game& g) { return g.heading >= 0.0f && g.heading < twoPi; } },
        { "negative heading", [] (Record& r) { r.heading = -huge; }, [] (const Game& g) { return g.heading >= 0.0f && g.heading < twoPi; } },
        { "day phase", [] (Record& r) { r.dayPhase = huge; }, [] (const Game& g) { return g.dayPhase >= 0.0f && g.dayPhase < 1.0f; } },
        { "year phase", [] (Record& r) { r.yearPhase = huge; }, [] (const Game& g) { return g.yearPhase >= 0.0f && g.yearPhase < 1.0f; } },
        { "negative year phase", [] (Record& r) { r.yearPhase = -huge; }, [] (const Game& g) { return g.yearPhase >= 0.0f && g.yearPhase < 1.0f; } },
        { "clock", [] (Record& r) { r.clock = huge; }, [] (const Game& g) { return g.clock >= 0.0f && g.clock < 600.0f; } },
        { "position", [] (Record& r) { r.x = 1.0e300; r.z = -1.0e300; },
          [] (const Game& g) { return g.x >= 0.0 && g.x < 63000.0 && g.z >= 0.0 && g.z < 42000.0; } },
        { "negative clock", [] (Record& r) { r.clock = -huge; }, [] (const Game& g) { return g.clock >= 0.0f && g.clock <= 600.0f; } },
        { "altitude", [] (Record& r) { r.onLand = 0; r.y = 9.0e5; }, [] (const Game& g) { return g.altitude <= 3000.0; } },
        { "depth", [] (Record& r) { r.onLand = 0; r.y = -9.0e5; }, [] (const Game& g) { return g.altitude >= -1200.0; } },
        { "thing place", [] (Record& r) { r.things[5].x = huge; r.things[5].z = -huge; },
          [] (const Game& g) { return g.things[5].x >= 0.0f && g.things[5].x < 63000.0f && g.things[5].z >= 0.0f && g.things[5].z < 42000.0f; } },
        { "find", [] (Record& r) { r.finds[5].x = -huge; r.finds[5].z = huge; r.finds[5].heading = huge; r.finds[5].dayPhase = -huge; },
          [] (const Game& g) {
              const auto& t = g.things[5];
              return t.foundX >= 0.0f && t.foundX < 63000.0f && t.foundZ >= 0.0f && t.foundZ < 42000.0f
                     && t.foundHeading >= 0.0f && t.foundHeading < twoPi && t.foundDay >= 0.0f && t.foundDay < 1.0f;
          } },
        { "isle timer and fade", [] (Record& r) { r.isles[3].timer = -huge; r.isles[4].fade = huge; r.isles[5].fade = -huge; },
          [] (const Game& g) {
              return g.isleStates[3].timer >= 0.0f && g.isleStates[4].fade <= 1.0f && g.isleStates[5].fade >= 0.0f;
          } },
        { "moved isle", [] (Record& r) { r.things[5].isle = 7; r.thingIsles[5] = { huge, -huge, huge, 1 }; },
          [] (const Game& g) {
              const auto& isle = g.isles[7];
              return isle.x >= 0.0f && isle.x < 63000.0f && isle.z >= 0.0f && isle.z < 42000.0f && isle.phase <= 1000.0f;
          } },
        { "zone anchor", [] (Record& r) { r.zoneAnchorX = -1.0e300; r.zoneAnchorZ = 1.0e300; },
          [] (const Game& g) { return g.zoneAnchor[0] >= 0.0 && g.zoneAnchor[0] < 63000.0 && g.zoneAnchor[1] >= 0.0 && g.zoneAnchor[1] < 42000.0; } },
    };

    for (const auto& c : cases)
    {
        auto g = runningGame();
        tick (*g);

        auto r = std::make_unique<Record> (Record::makeDefault());
        r->homeThing = 3;
        c.set (*r);
        ASSERT_TRUE (r->isValid()) << c.name;
        g->stageWorld (*r);
        g->paused.store (1); // the tick adopts and publishes, and moves nothing itself
        tick (*g);

        ASSERT_EQ ((int) g->worldPending.load(), 0) << c.name;
        EXPECT_TRUE (c.holds (*g)) << c.name;
        EXPECT_TRUE (std::isfinite (g->altitude) && std::isfinite (g->tide) && std::isfinite (g->heading)) << c.name;
        EXPECT_TRUE (std::isfinite (g->x) && std::isfinite (g->z)) << c.name;
    }
}

TEST (Publish, AWorldInRangeIsAdoptedAsStored)
{
    // The bounds leave a running world's own numbers bit for bit: a published world staged
    // again republishes the same things, finds and places.
    auto g = runningGame();
    for (int i = 0; i < 30; ++i)
        tick (*g);

    auto saved = std::make_unique<skerrows::WorldRecord>();
    g->readPublishedWorld (*saved);
    auto other = runningGame();
    other->stageWorld (*saved);
    other->paused.store (1);
    tick (*other);

    auto again = std::make_unique<skerrows::WorldRecord>();
    other->readPublishedWorld (*again);
    EXPECT_EQ (std::memcmp (saved->things, again->things, sizeof (saved->things)), 0);
    EXPECT_EQ (std::memcmp (saved->finds, again->finds, sizeof (saved->finds)), 0);
    EXPECT_EQ (std::memcmp (saved->thingIsles, again->thingIsles, sizeof (saved->thingIsles)), 0);
    EXPECT_EQ (saved->x, again->x);
    EXPECT_EQ (saved->z, again->z);
    EXPECT_EQ (saved->heading, again->heading);
    EXPECT_EQ (saved->dayPhase, again->dayPhase);
    EXPECT_EQ (saved->yearPhase, again->yearPhase);
    EXPECT_EQ (saved->zoneAnchorX, again->zoneAnchorX);
    EXPECT_EQ (saved->zoneAnchorZ, again->zoneAnchorZ);
}
