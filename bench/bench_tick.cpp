/*
 * Times the game's control tick by itself, 3600 ticks in a row for each scene. runScene builds a
 * new Rig, whose constructor prepares a seeded Game and bends its state to the scene; on each tick
 * script() places the player and beginBlock() runs before the clock starts, so only controlTick()
 * is measured. The sorted samples become counters. The time the library prints for a row also
 * holds the building of the Rig and the scripting, so the counters are the figures to compare.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

// The whole control tick over scripted scenes, one tick timed at a time: p50, p99 and the
// maximum in microseconds per tick, and the notes sounded, as counters. The player is put on
// its path before each tick; the tick's own step moves it from there.

using namespace skerrows;

namespace
{

enum class Scene { openSea, pickStart, storm, village, deepWater, highGone };

constexpr int ticksPerRun = 60 * 60;   // one minute of play

// Members are destroyed in reverse order, so binding goes before game, whose isles it was made
// from.
struct Rig
{
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<SkerrowsBinding> binding;
    double baseX = 0.0, baseZ = 0.0;

    explicit Rig (Scene sceneKind)
    {
        game->seedRequest.store (2024);
        game->prepare (48000.0);
        binding = std::make_unique<SkerrowsBinding> (game->isles);
        game->birdRequest.store (game->mode);

        // Open sea: the first place with no isle in reach.
        Terrain t;
        t.states = game->isleStates;
        // Tries up to 90 points, from x = 500 to 62800 in steps of 700. If each has an isle in
        // reach, the base stays at (0, 0).
        for (double px = 500.0; px < 63000.0; px += 700.0)
        {
            t.pick (px, 0.0, 20000.0);
            if (t.count == 0)
            {
                baseX = px;
                baseZ = 20000.0;
                break;
            }
        }

        if (sceneKind != Scene::pickStart)
            game->pickState = 0;

        switch (sceneKind)
        {
            case Scene::storm:
            {
                // The path gets at most 648 from the base in x and 200 in z, less than the patch
                // size of 1000, and the drift is zero.
                auto& p = game->patches[0];
                p.x = baseX; p.z = baseZ; p.size = 1000.0f; p.life = 2.0e6f; p.age = 1.0e6f; p.kind = 2;
                p.driftX = p.driftZ = 0.0f;
                game->storm = game->rain = 1.0f;
                break;
            }
            case Scene::village:
            {
                game->isleStates[villageIsle].gone = 0;
                game->village = 1;
                game->makeVillage();
                baseX = game->isles[(size_t) villageIsle].x;
                baseZ = game->isles[(size_t) villageIsle].z;
                game->dayPhase = 0.0f;
                break;
            }
            case Scene::highGone:
            {
                // Marks the even rows gone. Row 10, whose centre becomes the base, is one of them.
                for (int i = 0; i < numAuthoredIsles; i += 2)
                    game->isleStates[i].gone = 1;
                game->dayPhase = 0.0f;
                baseX = game->isles[10].x;
                baseZ = game->isles[10].z;
                break;
            }
            case Scene::openSea:
            case Scene::pickStart:
            case Scene::deepWater:
                break;
        }

        // The member is unset until here, so the constructor goes by its parameter.
        scene = sceneKind;
    }

    /** Puts the player on its scripted path before tick t. */
    void script (int t)
    {
        // Nothing is placed here: each tick goes on from where the last one left the player.
        if (scene == Scene::pickStart)
            return;

        // At t = 600, s is 12, so x is 108 past the base and z is 200 * sin (0.6), about 113, past
        // it.
        const double s = 0.02 * t;
        game->x = wrapX (baseX + 9.0 * s);
        game->z = wrapZ (baseZ + 5.0 * std::sin (0.05 * s) * 40.0);
        game->heading = 1.0f;
        game->perched = 0;

        switch (scene)
        {
            case Scene::openSea:   game->altitude = 60.0; break;
            case Scene::storm:     game->altitude = 90.0; break;
            case Scene::deepWater: game->altitude = -280.0 - 20.0 * std::sin (0.01 * t); break;
            case Scene::highGone:  game->altitude = 1750.0; break;
            case Scene::village:
            {
                // Replaces the path set above by a circle of radius 40, closed about every 2094
                // ticks.
                const double a = 0.003 * t;
                game->x = wrapX (baseX + 40.0 * std::cos (a));
                game->z = wrapZ (baseZ + 40.0 * std::sin (a));
                game->altitude = 30.0;
                break;
            }
            case Scene::pickStart: break;
        }

        // Comes after the switch because underWater follows from the altitude; only deepWater,
        // between -260 and -300, goes below zero.
        game->onLand = false;
        game->underWater = game->altitude < 0.0;
    }

    Scene scene;
};

void runScene (benchmark::State& state, Scene scene)
{
    std::vector<double> micros;
    micros.reserve (ticksPerRun);
    double notes = 0.0;

    for (auto _ : state)
    {
        Rig rig (scene);
        // Only the last iteration's samples reach the counters.
        micros.clear();

        for (int t = 0; t < ticksPerRun; ++t)
        {
            rig.script (t);
            rig.game->beginBlock();
            const auto start = std::chrono::steady_clock::now();
            rig.game->controlTick (0);
            const auto end = std::chrono::steady_clock::now();
            micros.push_back (std::chrono::duration<double, std::micro> (end - start).count());
        }
        notes = (double) rig.game->playedCount.load();
        benchmark::DoNotOptimize (rig.game->time);
    }

    std::sort (micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    // With 3600 samples the index is 3564, which leaves 35 ticks above it.
    state.counters["p99_us"] = micros[(micros.size() * 99) / 100];
    state.counters["max_us"] = micros.back();
    state.counters["notes"] = notes;   // notes the scene sounded, to show it is not silent
}

} // namespace

static void BM_TickOpenSea (benchmark::State& s)   { runScene (s, Scene::openSea); }
static void BM_TickPickStart (benchmark::State& s) { runScene (s, Scene::pickStart); }
static void BM_TickStorm (benchmark::State& s)     { runScene (s, Scene::storm); }
static void BM_TickVillage (benchmark::State& s)   { runScene (s, Scene::village); }
static void BM_TickDeepWater (benchmark::State& s) { runScene (s, Scene::deepWater); }
static void BM_TickHighGone (benchmark::State& s)  { runScene (s, Scene::highGone); }

// One iteration already holds 3600 timed ticks, so the count is fixed instead of left to the
// library.
BENCHMARK (BM_TickOpenSea)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickPickStart)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickStorm)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickVillage)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickDeepWater)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickHighGone)->Iterations (1)->Unit (benchmark::kMillisecond);
