/*
 * Drives a Game by hand, with no audio device, and compares what it publishes, the snapshot and
 * the world record, with the game's own fields. The tests build a game with runningGame, then
 * either step it with tick or set fields and call publish directly, and look at the snapshot or at
 * copies taken through readSnapshot and readPublishedWorld. A record given to stageWorld takes
 * effect in a later process call, so the tests of loaded worlds tick once before they check. One
 * test runs readers and a loader on their own threads against process; the others stay on one
 * thread, which is why they may write the game's fields directly.
 */
#include <gtest/gtest.h>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using skerrows::Game;

namespace
{
    // The seed request is stored before prepare, so it is already waiting when the game is set up.
    // Games from separate calls start from the same seed and rate, and share nothing else.
    std::unique_ptr<Game> runningGame()
    {
        auto g = std::make_unique<Game>();
        g->seedRequest.store (4321);
        g->prepare (48000.0);
        return g;
    }

    // At 48 kHz, 800 frames last 800 / 48000 = 1/60 s, the amount by which the snapshot's time
    // grows per tick. The rendered sound is thrown away; what matters is the state the call leaves
    // behind.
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

    // Setting the lock by hand plays a reader caught in the middle of its copy. process has to
    // give up rather than wait, because nobody else would release the lock and this single thread
    // would hang.
    g->snapshotLock.store (1);
    tick (*g);
    EXPECT_EQ (g->snapshot.time, before) << "the held tick published nothing";
    g->snapshotLock.store (0);

    tick (*g);
    EXPECT_GT (g->snapshot.time, before) << "the next tick publishes normally";
    // Two ticks have run since `before` was read, the held one and this one, so the difference is
    // 2/60 s, about 0.0333. Skipping a publish loses a copy, not game time.
    EXPECT_NEAR (g->snapshot.time - before, 2.0 / 60.0, 1e-6);
}

TEST (Publish, PausedTickPublishesItsFlagAndNoHint)
{
    auto g = runningGame();
    tick (*g);
    g->paused.store (1);
    // A paused tick still publishes, otherwise readers would not learn of the pause.
    tick (*g);
    EXPECT_EQ (g->snapshot.pausedTick, 1);
    // An index of -1 means that no hint is shown.
    EXPECT_EQ (g->snapshot.hintIndex, -1);
    g->paused.store (0);
    // The flag describes the tick that published it, so one running tick is enough to clear it.
    tick (*g);
    EXPECT_EQ (g->snapshot.pausedTick, 0);
}

TEST (Publish, ChordNameIsAlwaysTerminated)
{
    auto g = runningGame();
    // Fills the last byte as well, leaving no terminator in the source. A plain copy of the array
    // would then publish a string without an end.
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
        // A new game for each phase keeps the season and perch of one case from reaching the next.
        auto g = runningGame();
        tick (*g);

        auto r = std::make_unique<skerrows::WorldRecord> (skerrows::WorldRecord::makeDefault());
        // The value 1.0e30 is far beyond what an int can hold, and converting it directly would be
        // undefined in C++. The phase has to be brought into range before a season is taken from
        // it.
        r->yearPhase = yearPhase;
        // Set after the first tick, so that the tick which adopts the record is the one that has
        // to clear it.
        g->perched = 1;
        g->stageWorld (*r);
        tick (*g);

        EXPECT_EQ (g->perched, 0) << yearPhase;
        auto s = std::make_unique<skerrows::Snapshot>();
        g->readSnapshot (*s);
        EXPECT_GE (s->season, 0) << yearPhase;
        EXPECT_LE (s->season, 3) << yearPhase;
        // The range alone would accept a wrong season, so the published one is also compared with
        // what the game computes from its adopted phase.
        EXPECT_EQ (s->season, g->season()) << yearPhase;
    }
}

TEST (Publish, ReadersAndALoaderAgainstTheAudioThreadSeeConsistentCopies)
{
    auto g = runningGame();
    std::atomic<bool> stop { false };
    // Both readers add to these counters, hence atomics. `compared` counts the rounds in which the
    // cross-check really ran, so the test cannot pass by never reaching it.
    std::atomic<int> inconsistent { 0 }, copies { 0 }, compared { 0 };

    // The published world and the snapshot are written together: their positions must agree.
    auto reader = [&] {
        // Each reader thread owns its three buffers and reuses them on every round, so the game is
        // the only thing the threads share besides the counters and the stop flag.
        auto s = std::make_unique<skerrows::Snapshot>();
        auto w = std::make_unique<skerrows::WorldRecord>();
        auto after = std::make_unique<skerrows::Snapshot>();
        while (! stop.load())
        {
            g->readSnapshot (*s);
            if (s->birdCount < 0 || s->birdCount > skerrows::Snapshot::maxBirds || s->padCount > 6)
                ++inconsistent;
            // The world is read between the two snapshot reads on purpose. Equal snapshots on both
            // sides are what allow the world in the middle to be compared with them.
            g->readPublishedWorld (*w);
            if (w->magic != skerrows::WorldRecord::magicValue)
                ++inconsistent;
            g->readSnapshot (*after);

            // When no tick published between the two snapshot copies, the world copied
            // between them is of the same tick and stands where the snapshot does.
            if (after->time == s->time && after->x == s->x && after->y == s->y && after->z == s->z)
            {
                ++compared;
                // Mode is included because the loader keeps changing it: a world from one adoption
                // paired with a snapshot from another would show up here even at the same place.
                if (w->x != s->x || w->y != s->y || w->z != s->z || w->mode != s->mode || w->tonic != s->tonic)
                    ++inconsistent;
            }
            ++copies;
        }
    };

    auto loader = [&] {
        auto r = std::make_unique<skerrows::WorldRecord> (skerrows::WorldRecord::makeDefault());
        int k = 0;
        while (! stop.load())
        {
            // Steps the mode through 0 to 6 and round again, so that successive records differ in
            // a field the readers compare.
            r->mode = k++ % 7;
            g->stageWorld (*r);
            std::this_thread::yield();
        }
    };

    std::thread a (reader), b (reader), c (loader);
    std::vector<float> l (256), rr (256);
    // The test's own thread plays the audio thread. 3000 blocks of 256 frames are 768000 frames,
    // or 16 s of game time; a block is shorter than the 800 frames of a tick, so many calls end
    // between ticks.
    for (int block = 0; block < 3000; ++block)
        g->process (l.data(), rr.data(), 256);
    // The threads hold references to this function's locals, so they must be stopped and joined
    // before it returns. Joining first also makes the counters below final.
    stop.store (true);
    a.join();
    b.join();
    c.join();

    EXPECT_EQ (inconsistent.load(), 0);
    EXPECT_GT (copies.load(), 0);
    // Without this, a run in which a publish fell between every pair of snapshot reads would
    // report no inconsistency while checking nothing.
    EXPECT_GT (compared.load(), 0);
}

TEST (Publish, AbsurdFiniteValuesOfAnAdoptedWorldAreWrappedOrClamped)
{
    // Each case sets numbers a checked file may hold (finite, so the file is taken) far outside
    // what a running world has; after adoption the game holds them in range and the place and
    // the sea stay finite.
    constexpr float huge = 3.0e38f;
    // Kept as double on purpose: the float nearest to two pi is about 6.2831855, slightly above
    // this value, so a heading rounded up to a full turn fails the `< twoPi` checks. Being
    // constexpr, it can be read by lambdas that capture nothing.
    constexpr double twoPi = 6.283185307179586;
    using Record = skerrows::WorldRecord;
    // `set` spoils a default record and `holds` judges the game after adoption. Both are plain
    // function pointers, so the lambdas in the table must not capture anything.
    struct Case
    {
        const char* name;
        void (*set) (Record&);
        bool (*holds) (const Game&);
    };
    // Wrapped values are checked against half-open ranges, such as 0 to 63000 for x and 0 to 42000
    // for z, where the upper end is the same place as 0. Clamped values, such as altitude from
    // -1200 to 3000, may sit on their bound.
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
              // The record keeps finds in an array of their own, while the game keeps them inside
              // the things, under the same index: finds[5] arrives in things[5].
              const auto& t = g.things[5];
              return t.foundX >= 0.0f && t.foundX < 63000.0f && t.foundZ >= 0.0f && t.foundZ < 42000.0f
                     && t.foundHeading >= 0.0f && t.foundHeading < twoPi && t.foundDay >= 0.0f && t.foundDay < 1.0f;
          } },
        { "isle timer and fade", [] (Record& r) { r.isles[3].timer = -huge; r.isles[4].fade = huge; r.isles[5].fade = -huge; },
          [] (const Game& g) {
              // The timer only has to be non-negative. The two fades are pushed in opposite
              // directions, so between them both ends of 0 to 1 are covered.
              return g.isleStates[3].timer >= 0.0f && g.isleStates[4].fade <= 1.0f && g.isleStates[5].fade >= 0.0f;
          } },
        { "moved isle", [] (Record& r) { r.things[5].isle = 7; r.thingIsles[5] = { huge, -huge, huge, 1 }; },
          [] (const Game& g) {
              // thingIsles is indexed by thing, not by isle. Thing 5 is put on isle 7, so entry 5
              // of the record has to move isles[7].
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
        // The record must pass its own check first; if it were refused, the checks below would
        // look at a world that was never loaded.
        ASSERT_TRUE (r->isValid()) << c.name;
        g->stageWorld (*r);
        g->paused.store (1); // the tick adopts and publishes, and moves nothing itself
        tick (*g);

        // A pending count of 0 shows that the tick took the staged record. If it had not, `holds`
        // would be judging the old world, which is in range anyway.
        ASSERT_EQ ((int) g->worldPending.load(), 0) << c.name;
        EXPECT_TRUE (c.holds (*g)) << c.name;
        // Several cases test one side only, and `altitude <= 3000.0` would accept minus infinity.
        // These checks close that gap and also cover the tide, which no case tests by itself.
        EXPECT_TRUE (std::isfinite (g->altitude) && std::isfinite (g->tide) && std::isfinite (g->heading)) << c.name;
        EXPECT_TRUE (std::isfinite (g->x) && std::isfinite (g->z)) << c.name;
    }
}

TEST (Publish, AWorldInRangeIsAdoptedAsStored)
{
    // The bounds leave a running world's own numbers bit for bit: a published world staged
    // again republishes the same things, finds and places.
    auto g = runningGame();
    // 30 ticks are half a second of play, so the saved record comes from a world in motion and not
    // from its first moment.
    for (int i = 0; i < 30; ++i)
        tick (*g);

    auto saved = std::make_unique<skerrows::WorldRecord>();
    g->readPublishedWorld (*saved);
    auto other = runningGame();
    other->stageWorld (*saved);
    // Pausing keeps the adopting tick from moving anything. Otherwise the day phase, for one,
    // could advance by a tick and the exact comparisons would fail.
    other->paused.store (1);
    tick (*other);

    auto again = std::make_unique<skerrows::WorldRecord>();
    other->readPublishedWorld (*again);
    // memcmp is stricter than comparing numbers: it tells -0.0 from 0.0 and accepts no rounding.
    // Wrapping that recomputed a value already in range could change its last bit and fail here.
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

//==============================================================================
// The gesture hint: none while paused, picking, zoomed out, gliding in or under the found
// banner; then on land the first of walk, sing and fly not yet seen, in the air fly faster.
TEST (Publish, HintTable)
{
    // `seen` is a bit mask: 1 walk, 2 sing, 4 fly, 8 fly faster. `hint` is an index: 0 walk, 1
    // sing, 2 fly, 3 fly faster, -1 none. With seen 5 = 1 + 4 on land, the first missing bit is 2,
    // so the hint is 1.
    struct Row { const char* what; bool paused, pick; float zoom; bool gliding; float banner; bool land; int seen, hint; };
    // The rows fix the edge when zooming out: 0.2 still shows and 0.21 hides. When gliding in they
    // only show that -0.5 hides and -0.95 shows, so the switch lies somewhere between.
    const Row rows[] = {
        { "paused", true, false, 0.0f, false, 0.0f, true, 0, -1 },
        { "picking", false, true, 0.0f, false, 0.0f, true, 0, -1 },
        { "zoomed out", false, false, 0.21f, false, 0.0f, true, 0, -1 },
        { "zoom 0.2 still shows", false, false, 0.2f, false, 0.0f, true, 0, 0 },
        { "gliding in", false, false, -0.5f, true, 0.0f, true, 0, -1 },
        { "glide nearly done", false, false, -0.95f, true, 0.0f, true, 0, 0 },
        { "zoomed in, not gliding", false, false, -0.5f, false, 0.0f, true, 0, 0 },
        { "found banner", false, false, 0.0f, false, 0.1f, true, 0, -1 },
        { "land: walk first", false, false, 0.0f, false, 0.0f, true, 0, 0 },
        { "land: walk missing with sing and fly seen", false, false, 0.0f, false, 0.0f, true, 6, 0 },
        { "land: sing next", false, false, 0.0f, false, 0.0f, true, 1, 1 },
        { "land: sing missing with fly seen", false, false, 0.0f, false, 0.0f, true, 5, 1 },
        { "land: fly next", false, false, 0.0f, false, 0.0f, true, 3, 2 },
        { "land: all seen", false, false, 0.0f, false, 0.0f, true, 7, -1 },
        { "land: fly faster does not count", false, false, 0.0f, false, 0.0f, true, 8, 0 },
        { "air: fly faster", false, false, 0.0f, false, 0.0f, false, 0, 3 },
        { "air: the land bits do not count", false, false, 0.0f, false, 0.0f, false, 7, 3 },
        { "air: seen", false, false, 0.0f, false, 0.0f, false, 8, -1 },
    };

    // One game serves all rows, so each row has to set every input of the table; one left out
    // would keep its value from the row before.
    auto g = runningGame();
    for (const auto& r : rows)
    {
        g->pickState = r.pick ? 1 : 0;
        g->zoom = r.zoom;
        g->gliding = r.gliding ? 1 : 0;
        g->foundBanner = r.banner;
        g->onLand = r.land;
        g->hintsSeen.store (r.seen);
        // publish is called without a tick, so nothing in process can alter the fields just set
        // before the hint is chosen.
        g->publish (r.paused);
        skerrows::Snapshot s;
        g->readSnapshot (s);
        EXPECT_EQ (s.hintIndex, r.hint) << r.what;
        EXPECT_EQ (s.hintsSeen, r.seen) << r.what;
    }
}

// The mode birds are listed except the player's own mode (unless picking), then the
// village birds grounded with folded wings, never more than 24.
TEST (Publish, BirdListLeavesThePlayerOut)
{
    auto g = runningGame();
    g->mode = 2;
    g->modeBirdCount = 3;
    // The player's mode is 2, so the first and last bird match it and both must go, leaving only
    // species 5.
    const int species[] = { 2, 5, 2 };
    for (int i = 0; i < 3; ++i)
    {
        g->modeBirds[i].species = species[i];
        g->modeBirds[i].x = 100.0 + i;
        // Non-zero wings on the mode birds make the contrast with the fixed wings expected of the
        // village birds further down.
        g->modeBirds[i].flap = 0.7f;
        g->modeBirds[i].wingPhase = 1.5f;
    }
    g->village = 0;

    skerrows::Snapshot s;
    g->pickState = 0;
    g->publish (false);
    g->readSnapshot (s);
    ASSERT_EQ (s.birdCount, 1);
    EXPECT_EQ (s.birds[0].species, 5);
    // An x of 101 identifies the bird at index 1. It is published in slot 0, so the list closes up
    // over birds left out.
    EXPECT_FLOAT_EQ (s.birds[0].x, 101.0f);

    g->pickState = 1;
    g->publish (false);
    g->readSnapshot (s);
    ASSERT_EQ (s.birdCount, 3) << "while picking every bird can be chosen";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (s.birds[i].species, species[i]);

    g->pickState = 0;
    g->village = 1;
    g->villageBirdCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        g->villageBirds[i].species = 2; // the player's species too: village birds stay
        g->villageBirds[i].x = 200.0 + i;
    }
    g->publish (false);
    g->readSnapshot (s);
    ASSERT_EQ (s.birdCount, 3);
    for (int i = 1; i < 3; ++i)
    {
        // Slot 0 holds the one remaining mode bird, so slot i holds village bird i - 1, whose x is
        // 200 + (i - 1) = 199 + i.
        EXPECT_FLOAT_EQ (s.birds[i].x, 199.0f + (float) i);
        EXPECT_FLOAT_EQ (s.birds[i].flap, 0.05f);
        EXPECT_FLOAT_EQ (s.birds[i].wingPhase, 0.0f);
        EXPECT_EQ (s.birds[i].grounded, 1);
    }

    // Picking together with a full village gives the longest list this setup can make, and no bird
    // may be cut from it.
    g->villageBirdCount = skerrows::Game::numVillageBirds;
    g->pickState = 1;
    g->publish (false);
    g->readSnapshot (s);
    EXPECT_EQ (s.birdCount, 3 + skerrows::Game::numVillageBirds);
}

// Pad notes follow the voicing (at most six, each clamped to 0..127) only while a chord
// is named.
TEST (Publish, PadNotesOnlyWithAChordName)
{
    auto g = runningGame();
    std::strcpy (g->chordName, "d maj");
    g->currentVoicing.count = 6;
    const int notes[6] = { -5, 0, 62, 127, 130, 66 };
    // Only -5 and 130 change, to 0 and 127. The stored 0 and 127 already lie on the bounds and
    // pass through.
    const int published[6] = { 0, 0, 62, 127, 127, 66 };
    std::copy (std::begin (notes), std::end (notes), g->currentVoicing.notes);

    skerrows::Snapshot s;
    g->publish (false);
    g->readSnapshot (s);
    ASSERT_EQ (s.padCount, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (s.padNotes[i], published[i]) << i;

    g->currentVoicing.count = 3;
    g->publish (false);
    g->readSnapshot (s);
    EXPECT_EQ (s.padCount, 3);

    // Only the name is emptied; the voicing still counts 3 notes. The zero count below therefore
    // comes from the missing name.
    g->chordName[0] = '\0';
    g->publish (false);
    g->readSnapshot (s);
    EXPECT_EQ (s.padCount, 0);
    EXPECT_EQ (s.chordName[0], '\0');
}

// A thing shows its height only while unfound and nearer than 600; a thing on a moved
// isle carries the isle's new place into the snapshot and the world record.
TEST (Publish, ThingHeightsAndMovedIsles)
{
    auto g = runningGame();
    // A named local, so that it lasts to the end of the test; an unnamed temporary would be gone
    // before the terrain calls below.
    const skerrows::SkerrowsBinding binding (g->isles);

    // Takes the first thing that fits and then stops, as t is no longer negative. The isle range
    // is tested because the index is later used on g->isles.
    int t = -1;
    for (int i = 0; i < skerrows::numThings && t < 0; ++i)
        if (g->things[i].isle >= 0 && g->things[i].isle < skerrows::numAuthoredIsles && g->things[i].kind == 0)
            t = i;
    ASSERT_GE (t, 0) << "a ground thing on an authored isle";
    auto& thing = g->things[t];
    thing.found = 0;

    struct Row { double distance; bool found; bool shown; };
    // The limit itself is excluded: 599 shows and 600 does not. The found row is well within reach
    // at 100, so only its found state can hide the height.
    const Row rows[] = { { 0.0, false, true }, { 599.0, false, true }, { 600.0, false, false }, { 100.0, true, false } };
    for (const auto& r : rows)
    {
        thing.found = r.found ? 1 : 0;
        // The player stands to one side along x only, which makes the distance exactly the row's
        // number. Wrapping keeps the place valid near the edge: 62900 + 599 becomes 499, and the
        // distance must still count as 599.
        g->x = skerrows::wrapX (thing.x + r.distance);
        g->z = thing.z;
        g->terrain.pick (thing.x, 0.0, thing.z);
        const float ground = g->terrain.height (thing.x, thing.z);
        g->publish (false);
        skerrows::Snapshot s;
        g->readSnapshot (s);
        // A shown height is the ground under the thing, not under the player, plus 0.3; a hidden
        // one is published as 0.
        EXPECT_FLOAT_EQ (s.things[t].height, r.shown ? ground + 0.3f : 0.0f) << r.distance << (r.found ? " found" : "");
    }

    // Move the thing's isle; both published copies follow it.
    const int row = thing.isle;
    g->isles[(size_t) row].x = skerrows::wrapXf (g->isles[(size_t) row].x + 321.0f);
    g->isles[(size_t) row].z = skerrows::wrapZf (g->isles[(size_t) row].z - 123.0f);
    g->isles[(size_t) row].phase = 2.5f;
    g->publish (false);

    skerrows::Snapshot s;
    g->readSnapshot (s);
    bool listed = false;
    // The snapshot's isle list is compact and names its isle in each entry, so the isle has to be
    // searched for.
    for (int k = 0; k < s.thingIsleCount; ++k)
        if (s.thingIsles[k].isle == row)
        {
            listed = true;
            EXPECT_FLOAT_EQ (s.thingIsles[k].x, g->isles[(size_t) row].x);
            EXPECT_FLOAT_EQ (s.thingIsles[k].z, g->isles[(size_t) row].z);
            EXPECT_FLOAT_EQ (s.thingIsles[k].phase, 2.5f);
        }
    // The checks in the loop do not run when the isle is missing, so its presence is tested
    // separately.
    EXPECT_TRUE (listed);

    auto w = std::make_unique<skerrows::WorldRecord>();
    g->readPublishedWorld (*w);
    // The world record has one entry per thing, so it is read at t and not at the isle's row.
    EXPECT_EQ (w->thingIsles[t].valid, 1);
    EXPECT_FLOAT_EQ (w->thingIsles[t].x, g->isles[(size_t) row].x);
    EXPECT_FLOAT_EQ (w->thingIsles[t].z, g->isles[(size_t) row].z);
    EXPECT_FLOAT_EQ (w->thingIsles[t].phase, 2.5f);
}
