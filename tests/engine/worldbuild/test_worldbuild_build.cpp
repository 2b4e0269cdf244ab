/*
 * Checks what world a seed gives and what a rebuild has to clear away. Each test starts from an
 * engine made by makeWorld; several then disturb that engine or store another seed in seedRequest
 * and call build() again, so that anything left of the earlier world shows up as a difference.
 * Expected values come from a text file of reference worlds, from the engine's constant tables,
 * from a newly constructed engine, or from a separate Terrain that measures the ground over the
 * base table. The test of pending notes goes through the control tick instead of calling build()
 * itself.
 */
#include "test_worldbuild_support.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/harmony/HarmonyTables.h"
#include "world/Terrain.h"

using skerrows::Game;
using namespace worldbuildtest;

namespace
{
    /** One seed's world as the reference script computed it. */
    struct Reference
    {
        std::int64_t seed = 0;
        // Each row holds the numbers that follow the key word of its line. The tests pass over
        // element 0 of these rows and read the values from element 1 on, unlike the single lines
        // below, which are read from element 0.
        std::vector<std::vector<double>> things, patches, birds;
        std::vector<double> home, legacy, start, whale;
    };

    // Reads the file line by line: the first word chooses where the numbers go, and a "seed" line
    // opens a new world that the lines after it fill. A missing file records a failure and returns
    // an empty list, which the caller's size check then stops on.
    std::vector<Reference> loadReferences()
    {
        std::ifstream in (std::string (VELTRANE_TEST_DATA) + "/worldbuild/worlds.txt");
        EXPECT_TRUE (in.good()) << "worlds.txt is missing";

        std::vector<Reference> out;
        std::string line;
        while (std::getline (in, line))
        {
            std::istringstream words (line);
            std::string key;
            words >> key;
            std::vector<double> v;
            // Words are taken as text and converted by strtod, which rounds a decimal with enough
            // digits back to the very same double; the exact comparisons below depend on that.
            for (std::string w; words >> w;)
                v.push_back (std::strtod (w.c_str(), nullptr));

            // A "seed" line has to come before the other known keys, because they write to
            // out.back(), which does not exist in an empty list. Blank lines and unknown keys
            // match no branch and are skipped.
            if (key == "seed") { out.emplace_back(); out.back().seed = (std::int64_t) v.at (0); }
            else if (key == "thing") out.back().things.push_back (v);
            else if (key == "patch") out.back().patches.push_back (v);
            else if (key == "bird") out.back().birds.push_back (v);
            else if (key == "home") out.back().home = v;
            else if (key == "legacy") out.back().legacy = v;
            else if (key == "start") out.back().start = v;
            else if (key == "whale") out.back().whale = v;
        }
        return out;
    }

    /** Height of the ground at a point of the base table, the village isle gone, tide 0. */
    float baseGround (double x, double z)
    {
        // Static, so the table outlives the Terrain that points to it and is not built anew at
        // each call. The single change made to it is the same every time, so calls do not affect
        // one another.
        static skerrows::IsleState states[skerrows::numIsles];
        states[skerrows::villageIsle].gone = 1;
        // Declared before the Terrain and kept to the end of the function, so the base table stays
        // bound through both pick() and height().
        const skerrows::SkerrowsBinding binding (skerrows::baseSkerrows());
        skerrows::Terrain t;
        t.states = states;
        t.pick (x, 0.0, z);
        return t.height (x, z);
    }
}

TEST (WorldBuild, SeedsBuildTheReferenceWorlds)
{
    const auto refs = loadReferences();
    // Without this floor an empty or shortened file would let the loop below pass with little or
    // nothing compared.
    ASSERT_GE (refs.size(), 8u);

    for (const auto& ref : refs)
    {
        SCOPED_TRACE ("seed " + std::to_string (ref.seed));
        auto game = makeWorld ((std::int32_t) ref.seed);
        const Game& g = *game;

        // The double cast follows a negative seed into its unsigned form: -5 is expected as
        // 4294967291.
        EXPECT_EQ (g.worldSeed, (std::uint32_t) (std::int32_t) ref.seed);
        ASSERT_EQ (ref.things.size(), 100u);
        for (int i = 0; i < 100; ++i)
        {
            // The comparison is exact, with no tolerance: the stored coordinate is widened to
            // double, so the reference has to hold the same rounded value and not a more precise
            // one.
            EXPECT_EQ ((double) g.things[i].x, ref.things[(size_t) i][1]) << "thing " << i;
            EXPECT_EQ ((double) g.things[i].z, ref.things[(size_t) i][2]) << "thing " << i;
            EXPECT_EQ (g.things[i].isle, (int) ref.things[(size_t) i][3]) << "thing " << i;
        }

        EXPECT_EQ (g.homeThing, (int) ref.home.at (0));
        EXPECT_EQ (g.zoneAnchor[0], ref.home.at (1));
        EXPECT_EQ (g.zoneAnchor[1], ref.home.at (2));
        EXPECT_EQ (g.legacyAnchor[0], ref.legacy.at (0));
        EXPECT_EQ (g.legacyAnchor[1], ref.legacy.at (1));
        EXPECT_EQ (g.x, ref.start.at (0));
        EXPECT_EQ (g.z, ref.start.at (1));

        ASSERT_EQ (ref.patches.size(), 161u);
        for (int p = 0; p < 161; ++p)
        {
            const auto& r = ref.patches[(size_t) p];
            const auto& w = g.patches[p];
            // The order of this list has to match the columns of a "patch" line, as the loop below
            // pairs got[k] with column k + 1: got[0], the kind, goes with column 1 and got[8], the
            // phase, with column 9.
            const double got[] = { (double) w.kind, w.x, w.z, w.size, w.driftX, w.driftZ, w.life, w.age, w.phase };
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ (got[k], r[(size_t) k + 1]) << "patch " << p << " field " << k;
            EXPECT_EQ (w.radius, 0.0f);
            // Strictly less: a patch on the far edge has to be stored as 0, so that each place has
            // one coordinate.
            EXPECT_LT (w.x, 63000.0);
            EXPECT_LT (w.z, 42000.0);
        }

        ASSERT_EQ (ref.birds.size(), 7u);
        EXPECT_EQ (g.modeBirdCount, 7);
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ (g.modeBirds[i].x, ref.birds[(size_t) i][1]) << "bird " << i;
            EXPECT_EQ (g.modeBirds[i].z, ref.birds[(size_t) i][2]) << "bird " << i;
            EXPECT_EQ ((double) g.modeBirds[i].heading, ref.birds[(size_t) i][3]) << "bird " << i;
        }

        EXPECT_EQ (g.whale.centreX, ref.whale.at (0));
        EXPECT_EQ (g.whale.centreZ, ref.whale.at (1));
    }
}

TEST (WorldBuild, ThePatchDrawThatRoundsToOneWrapsToTheSeam)
{
    // Seed 38020 draws a z of exactly 1 in single precision for patch 134.
    auto game = makeWorld (38020);
    // A fraction of 1 gives z 42000, the full length of the world and so the same place as 0. A
    // build that left out the wrap would store 42000 here.
    EXPECT_EQ (game->patches[134].z, 0.0);
}

TEST (WorldBuild, SameSeedSameWorldWhateverCameBefore)
{
    auto a = makeWorld (4711);
    auto b = makeWorld (99);

    // Disturb b's world, then build it again from a's seed.
    b->isles[12].x += 500.0f;
    b->isleStates[3].visited = 1;
    b->things[5].found = 1;
    // Set after makeWorld has done its own build, so the check at the end sees just what the
    // second build does to the shared source.
    b->rng.state = 12345u;
    b->seedRequest.store (4711);
    b->build();

    EXPECT_EQ (b->homeThing, a->homeThing);
    EXPECT_EQ (b->x, a->x);
    EXPECT_EQ (b->z, a->z);
    EXPECT_EQ (b->altitude, a->altitude);
    EXPECT_EQ (b->zoneAnchor[0], a->zoneAnchor[0]);
    EXPECT_EQ (b->zoneAnchor[1], a->zoneAnchor[1]);
    // memcmp looks at raw bytes, so it is stricter than comparing values: it would even tell -0.0
    // from 0.0. It also covers fields that no line here names.
    EXPECT_EQ (std::memcmp (b->patches, a->patches, sizeof (a->patches)), 0);
    EXPECT_EQ (std::memcmp (&b->isles, &a->isles, sizeof (a->isles)), 0);
    EXPECT_EQ (std::memcmp (b->isleStates, a->isleStates, sizeof (a->isleStates)), 0);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (b->things[i].x, a->things[i].x);
        EXPECT_EQ (b->things[i].z, a->things[i].z);
        EXPECT_EQ (b->things[i].isle, a->things[i].isle);
        EXPECT_EQ (b->things[i].found, 0);
    }
    EXPECT_EQ (b->rng.state, 12345u) << "build draws nothing from the shared source";
}

TEST (WorldBuild, ShoreThingsLieOnTheirNearestLiveIsle)
{
    auto game = makeWorld (1);
    const auto& table = skerrows::baseSkerrows();

    int shore = 0;
    for (int i = 0; i < 100; ++i)
    {
        const auto& t = game->things[i];
        EXPECT_EQ (t.kind, skerrows::kThings[i].kind);
        EXPECT_EQ (t.found, 0);
        EXPECT_EQ (t.foundIsle, -1);
        EXPECT_EQ (t.foundOrder, 0);
        EXPECT_FLOAT_EQ (t.foundDay, 0.4f);

        if (t.kind != 0)
        {
            EXPECT_EQ (t.isle, -1);
            EXPECT_EQ (t.x, (float) skerrows::kThings[i].x);
            continue;
        }

        ++shore;
        ASSERT_GE (t.isle, 0);
        EXPECT_NE (t.isle, skerrows::villageIsle) << "the village isle is gone at build";
        EXPECT_LT (t.isle, skerrows::villageIsle);

        // No other row is strictly nearer the table point (ties go to the lower row).
        const auto& row = skerrows::kThings[i];
        // Measured from the table point and not from where the thing ended up. The isle is chosen
        // first and the thing then moved to its shore ring, from where another isle might be
        // nearer.
        const double mine = wrappedDistance (row.x, row.z, table[(size_t) t.isle].x, table[(size_t) t.isle].z);
        for (int j = 0; j < skerrows::villageIsle; ++j)
        {
            const double d = wrappedDistance (row.x, row.z, table[(size_t) j].x, table[(size_t) j].z);
            EXPECT_TRUE (d > mine - 1e-3 || (d >= mine - 1e-3 && j > t.isle)) << "thing " << i << " row " << j;
        }

        // On the shore ring of its isle at the fraction its type asks for.
        const auto& s = table[(size_t) t.isle];
        // The distance from the isle's centre is a share of its radius: a type 4 isle of radius
        // 200 puts the thing at 80. The tolerance of 0.01 leaves room for single-precision
        // coordinates, which near 60000 lie about 0.004 apart.
        const double o = s.type == 5 ? 0.62 : (s.type == 4 ? 0.4 : 0.28);
        EXPECT_NEAR (wrappedDistance (t.x, t.z, s.x, s.z), s.radius * o, 0.01) << "thing " << i;
    }

    // Also proves that the checks above ran: 68 of the 100 things took the shore path, and the
    // other 32 left the loop early.
    EXPECT_EQ (shore, 68);
}

TEST (WorldBuild, HomeIsAShoreThingOfASizeableRockyOrWoodedAuthoredIsle)
{
    auto zero = makeWorld (0);
    EXPECT_EQ (zero->homeThing, 0) << "seed 0 makes thing 0 the home thing";

    auto game = makeWorld (1);
    // One engine is rebuilt for every seed, so a home thing kept from the seed before would be
    // caught too. The list includes a negative seed.
    for (std::int32_t seed : { 1, 3, 5, 1001, 77777, 123456789, -5 })
    {
        game->seedRequest.store (seed);
        game->build();
        const auto& t = game->things[game->homeThing];
        ASSERT_EQ (t.kind, 0) << seed;
        ASSERT_LE (t.isle, 455) << seed;
        const auto& s = game->isles[(size_t) t.isle];
        EXPECT_NE (s.type, 0) << seed;
        EXPECT_NE (s.type, 5) << seed;
        EXPECT_GE (s.radius, 110.0f) << seed;
    }
}

TEST (WorldBuild, StartPlaceStandsOnTheGroundOrFliesAtForty)
{
    int landed = 0, flying = 0;
    auto game = makeWorld (1);
    for (std::int32_t seed = 1; seed < 120; seed += 2)
    {
        game->seedRequest.store (seed);
        game->build();
        // Measured by a Terrain of its own, so the expected height does not rest on what the
        // engine's terrain holds after the build.
        const float g = baseGround (game->x, game->z);
        EXPECT_EQ (game->onLand, g > 0.3f) << seed;
        // On land the altitude is exactly the ground height, so ground at 12.5 gives 12.5. Ground
        // at 0.2 is not above the 0.3 limit, so the player starts in the air at 40.
        EXPECT_EQ (game->altitude, game->onLand ? (double) g : 40.0) << seed;
        EXPECT_EQ (game->climb, 0.0f);
        (game->onLand ? landed : flying)++;
    }
    // At least one of the 60 odd seeds has to start on land, or the ground branch above would
    // never have been tried.
    EXPECT_GT (landed, 0);
    EXPECT_GT (flying + landed, 0);
}

TEST (WorldBuild, TideIsResetBeforeTheStartPlaceIsMeasured)
{
    // Find a seed that starts on land, then build it with a high tide left over.
    for (std::int32_t seed = 1; seed < 200; seed += 2)
    {
        auto game = makeWorld (seed);
        // A start in the air is at 40 whatever the tide, so just a start on land can show in which
        // order the build works.
        if (! game->onLand)
            continue;

        const double ground = game->altitude;
        // The game and its terrain each hold a tide, so both are raised. Getting the same altitude
        // again requires the terrain's tide to be back at 0 before the ground is measured.
        game->tide = 2.5f;
        game->terrain.tide = 2.5f;
        game->build();
        EXPECT_EQ (game->terrain.tide, 0.0f);
        EXPECT_EQ (game->tide, 0.0f);
        EXPECT_EQ (game->altitude, ground);
        return;
    }
    FAIL() << "no seed starts on land";
}

TEST (WorldBuild, BuildRestoresANewEnginesStateAndTheWorldsStartValues)
{
    // Never prepared, so it holds the values of a newly constructed engine, which the float fields
    // are compared with below.
    auto fresh = std::make_unique<Game>();
    auto game = makeWorld (3);

    // Disturb everything a build restores.
    game->time = 500.0; game->heading = 2.0f; game->climb = 3.0f; game->speed = 9.0f; game->bank = 0.4f;
    game->flapTimer = 1.0f; game->flap = 0.5f; game->flapBoost = 1.0f; game->wingPhase = 3.0f;
    game->strokeTimer = 0.2f; game->gaitPhase = 2.0f; game->stepTimer = 0.1f; game->stepCount = 7;
    game->singLevel = 1.0f; game->flash = 1.0f; game->foundBanner = 2.0f; game->foundCount = 40;
    game->waveTimer = 0.5f; game->throwTimer = 0.5f; game->walkTime = 3.0f; game->holdTime = 2.0f;
    game->zoom = -1.0f; game->cameraOffset[0] = 4.0f; game->glideStart[1] = 5.0f; game->glideTime = 1.0f;
    game->gliding = 1; game->perched = 1; game->underWater = true; game->village = 1; game->pickState = 0;
    game->takeOffCountdown = 2.0f; game->villageBirdCount = 14;
    game->dayPhase = 0.9f; game->yearPhase = 0.7f; game->clock = 100.0f;
    game->fog = 1.0f; game->rain = 1.0f; game->storm = 1.0f;
    game->rainAccumulator = 0.5f; game->rainThrowCountdown = 0.1f; game->thunderCountdown = 0.1f;
    game->gustCountdown = 0.1f;
    std::strcpy (game->chordName, "d major 9");
    // Puts one isle out of its start state, so that the loop over all rows at the end has
    // something to catch.
    game->isleStates[10] = { 1, 1, {}, 200.0f, 0.2f };

    game->build();

    // Pointers to members let one loop compare all these fields. A failure reports the position in
    // this list, counted from 0, so a new field is best added at the end.
    const float Game::*floats[] = { &Game::heading, &Game::climb, &Game::speed, &Game::bank, &Game::flapTimer,
                                    &Game::flap, &Game::flapBoost, &Game::wingPhase, &Game::strokeTimer,
                                    &Game::gaitPhase, &Game::stepTimer, &Game::singLevel, &Game::flash,
                                    &Game::foundBanner, &Game::waveTimer, &Game::throwTimer, &Game::walkTime,
                                    &Game::holdTime, &Game::zoom, &Game::glideTime, &Game::takeOffCountdown,
                                    &Game::dayPhase, &Game::yearPhase, &Game::clock, &Game::fog, &Game::rain,
                                    &Game::storm, &Game::tide, &Game::rainAccumulator,
                                    &Game::rainThrowCountdown, &Game::thunderCountdown, &Game::gustCountdown };
    for (size_t k = 0; k < std::size (floats); ++k)
        EXPECT_EQ (game.get()->*floats[k], fresh.get()->*floats[k]) << "float field " << k;

    // The loop above would still pass if a default and the build changed together; these fixed
    // numbers would not.
    EXPECT_FLOAT_EQ (game->heading, 0.6f);
    EXPECT_FLOAT_EQ (game->zoom, 1.0f);
    EXPECT_FLOAT_EQ (game->dayPhase, 0.34f);
    EXPECT_FLOAT_EQ (game->yearPhase, 0.3f);
    EXPECT_EQ (game->time, 0.0);
    EXPECT_EQ (game->stepCount, 0);
    EXPECT_EQ (game->foundCount, 0);
    EXPECT_EQ (game->cameraOffset[0], 0.0f);
    EXPECT_EQ (game->glideStart[1], 0.0f);
    EXPECT_EQ (game->gliding, 0);
    EXPECT_EQ (game->perched, 0);
    EXPECT_FALSE (game->underWater);
    EXPECT_EQ (game->village, 0);
    EXPECT_EQ (game->pickState, 1);
    EXPECT_EQ (game->villageBirdCount, 0);
    EXPECT_EQ (game->chordName[0], '\0');

    for (int i = 0; i < skerrows::numIsles; ++i)
    {
        const auto& s = game->isleStates[i];
        EXPECT_EQ (s.visited, 0);
        EXPECT_EQ (s.gone, i == skerrows::villageIsle ? 1 : 0) << i;
        EXPECT_EQ (s.timer, 0.0f);
        EXPECT_EQ (s.fade, 1.0f);
    }
}

TEST (WorldBuild, NewWorldEndsEveryPendingNoteAndTheRumble)
{
    auto game = makeWorld (5);
    tick (*game);
    game->beginBlock();

    // Two short notes with pending note-offs, a scheduled note-on and a held rumble.
    const std::int64_t first = game->playedCount.load();
    // The three on() calls take consecutive record indices from first, which is how the loops
    // below find them again.
    game->on (skerrows::kindSteps, 60, 0.8f, 2.0f, -1);
    game->on (skerrows::kindRain, 72, 0.8f, 1.0f, -1);
    game->thunderRumble = game->on (skerrows::kindThunder, 38, 0.42f, 900.0f, -1);
    Game::Event later;
    later.time = game->time + 5.0;
    later.type = 1;
    later.kind = skerrows::kindSteps;
    later.note = 64;
    later.velocity = 0.5f;
    later.duration = 1.0f;
    game->events.push_back (later);

    ASSERT_EQ (game->playedCount.load(), first + 3);
    // The handle has to be in use at this point, or finding it empty after the rebuild would prove
    // nothing.
    ASSERT_FALSE (game->thunderRumble.isEmpty());

    // The request is just a raised counter; the tick that follows has to notice it and change
    // worlds.
    game->newWorldClicks.fetch_add (1);
    tick (*game);

    EXPECT_TRUE (game->thunderRumble.isEmpty());

    for (std::int64_t i = first; i < first + 3; ++i)
    {
        skerrows::PlayedNoteCopy rec;
        ASSERT_TRUE (game->readPlayed (i, rec));
        // A note still sounding has a negative end, so 0 or more means that it was closed.
        EXPECT_GE (rec.end, 0.0) << "note " << i << " was left open";

        bool off = false;
        // In a MIDI status byte the high half is the message and the low half the channel, so 0x81
        // is a note-off on channel index 1. Channel and note both have to match, as the three
        // notes may share the queue with others.
        for (const auto& m : game->midiOutQueue)
            off = off || ((m.status & 0xF0) == 0x80 && (m.status & 0x0F) == rec.channel && m.data1 == rec.note);
        EXPECT_TRUE (off) << "note " << i << " got no note-off";
    }

    // The old world's scheduled footstep never plays in the new one.
    const std::int64_t after = game->playedCount.load();
    // 600 ticks of 800 samples at 48 kHz are 10 seconds, well past the 5 seconds after which the
    // scheduled step was due.
    for (int t = 0; t < 600; ++t)
        tick (*game);
    for (std::int64_t i = after; i < game->playedCount.load(); ++i)
    {
        skerrows::PlayedNoteCopy rec;
        if (game->readPlayed (i, rec))
        {
            // Note 64 alone would not be enough, since another voice of the new world may play it;
            // the channel narrows it to the footstep.
            EXPECT_FALSE (rec.channel == 1 && rec.note == 64) << "note " << i;
        }
    }
}

TEST (WorldBuild, ModeBirdsStandInTheirRingWithTheirSongs)
{
    // Steps and beats of the seven phrases, species 0..6.
    const std::vector<std::vector<int>> steps = { { 0, 2, 1, -3, -3 }, { 0, -1, 1 }, { 0, -2, 2, 2 },
                                                  { 0, -3, -1, 1, 1 }, { 0, 3, -3 }, { 0, 1, 1, -2 },
                                                  { 0, -1, 1, 1, 1 } };
    const std::vector<std::vector<float>> beats = { { .24f, .32f, .32f, .16f, .32f }, { .24f, .16f, .4f },
                                                    { .24f, .24f, .16f, .32f }, { .24f, .4f, .16f, .24f, .32f },
                                                    { .24f, .16f, .24f }, { .24f, .32f, .32f, .4f },
                                                    { .24f, .4f, .4f, .32f, .32f } };
    auto game = makeWorld (11);

    for (int i = 0; i < 7; ++i)
    {
        const auto& b = game->modeBirds[i];
        SCOPED_TRACE ("bird " + std::to_string (i));
        EXPECT_EQ (b.species, i);
        EXPECT_EQ (b.seed, i + 1);
        EXPECT_EQ (b.grounded, 1);
        EXPECT_EQ (b.walking, 0);
        EXPECT_EQ (b.altitude, 0.0f);
        // The countdowns are staggered from 1.0 for bird 0 to 4.6 for bird 6, and the cruise
        // heights below likewise from 45 to 99.
        EXPECT_FLOAT_EQ (b.countdown, 1.0f + 0.6f * (float) i);
        EXPECT_FLOAT_EQ (b.cruise, 45.0f + 9.0f * (float) i);
        EXPECT_EQ (b.takeoffTimer, 0.0f);
        const double r = wrappedDistance (b.x, b.z, game->x, game->z);
        // The distance from the player runs from 4 to 8: bird 1 gives 37, whose remainder by 5 is
        // 2, so it stands at 6; bird 2 gives 74, remainder 4, so 8.
        EXPECT_NEAR (r, ((37 * i) % 256) % 5 + 4, 1e-6);

        // An ASSERT, because the loop below uses this count to index the expected lists and would
        // run past their end if it were larger.
        ASSERT_EQ (b.song.count, (int) steps[(size_t) i].size());
        for (int k = 0; k < b.song.count; ++k)
        {
            EXPECT_EQ (b.song.step[k], steps[(size_t) i][(size_t) k]) << k;
            EXPECT_NEAR (b.song.dur[k], beats[(size_t) i][(size_t) k], 1e-6) << k;
        }
    }

    const auto& w = game->whale;
    EXPECT_EQ (w.song.count, 5);
    const int wsteps[] = { 0, -2, -3, 1, -3 };
    const float wbeats[] = { 2.4f, 1.8f, 2.4f, 2.7f, 2.1f };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (w.song.step[k], wsteps[k]);
        EXPECT_EQ (w.song.dur[k], wbeats[k]);
    }
    EXPECT_EQ (w.angle, 0.0f);
    EXPECT_EQ (w.nextMove, 0.0f);
    EXPECT_EQ (w.glow, 0.0f);
}

TEST (WorldBuild, CloudNearTheStartAndZonesAnchoredAtHome)
{
    auto game = makeWorld (21);
    const auto& cloud = game->patches[160];
    EXPECT_EQ (cloud.kind, 0);
    EXPECT_EQ (cloud.size, 650.0f);
    EXPECT_EQ (cloud.life, 800.0f);
    EXPECT_EQ (cloud.age, 250.0f);
    EXPECT_EQ (cloud.driftX, 0.0f);
    // The two offsets make a distance of 1500, as their squares, about 717347.5 and 1532652.5, add
    // up to 2250000. Only the distance is checked here, not the direction.
    EXPECT_NEAR (wrappedDistance (cloud.x, cloud.z, game->x, game->z), std::hypot (846.963710092553, 1238.0034223645175), 1e-6);

    // The home zone has degree 0 at every density.
    for (int d = 0; d < 8; ++d)
    {
        // Both the density in use and the chosen one are set, so the build meets the same value
        // whichever of them it reads.
        game->density = d;
        game->densityChoice.store (d);
        game->build();
        EXPECT_EQ (game->zoneDeg (game->things[game->homeThing].x, game->things[game->homeThing].z), 0) << d;
        // Zones shrink as the table value grows: an entry of 2 would give zones of 750.
        EXPECT_DOUBLE_EQ (game->zoneSize, 1500.0 / skerrows::kDensity[d]);
    }
}
