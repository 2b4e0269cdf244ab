#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Game.h"
#include "world/Skerrows.h"

using namespace skerrows;

namespace
{

constexpr int movingIsle = 100;

/** A world in which every authored row could host the moving isle, none carries a thing, and
    a huge last row blocks every place: each of the 240 tries draws three times and tests the
    new centre against every row before it fails. */
std::unique_ptr<Game> worstCaseWorld()
{
    auto game = std::make_unique<Game>();
    game->seedRequest.store (1);
    game->prepare (48000.0);

    for (int j = 0; j < numAuthoredIsles; ++j)
        game->isles[(size_t) j].type = game->isles[movingIsle].type;
    for (auto& t : game->things)
        t.isle = -1;

    game->isles[numIsles - 1].radius = 1.0e6f;
    game->isleStates[numIsles - 1].gone = 0;
    game->altitude = 0.0;
    return game;
}

void relocateWorstCase (benchmark::State& state)
{
    auto game = worstCaseWorld();
    bool moved = false;

    for (auto _ : state)
    {
        game->rng.state = Random::startState;
        moved = game->relocate (movingIsle, 0);
        benchmark::DoNotOptimize (moved);
    }

    // Shows that the case is the worst: no move, and nearly three draws for every try.
    Random replay;
    int draws = 0;
    while (replay.state != game->rng.state && draws < 1000)
    {
        replay.nextBits();
        ++draws;
    }
    state.counters["moved"] = moved ? 1 : 0;
    state.counters["draws"] = draws;
}

BENCHMARK (relocateWorstCase)->Unit (benchmark::kMicrosecond);

void relocateInABuiltWorld (benchmark::State& state)
{
    auto game = std::make_unique<Game>();
    game->seedRequest.store (1);
    game->prepare (48000.0);
    const Island saved = game->isles[movingIsle];
    std::uint32_t seed = 1;

    for (auto _ : state)
    {
        game->isles[movingIsle] = saved;
        game->rng.state = seed;
        seed = seed * 1664525u + 1013904223u;
        benchmark::DoNotOptimize (game->relocate (movingIsle, 0));
    }
}

BENCHMARK (relocateInABuiltWorld)->Unit (benchmark::kMicrosecond);

void buildAWorld (benchmark::State& state)
{
    auto game = std::make_unique<Game>();
    game->prepare (48000.0);
    std::int32_t seed = 1;

    for (auto _ : state)
    {
        game->seedRequest.store (seed += 2);
        game->build();
        benchmark::DoNotOptimize (game->homeThing);
    }
}

BENCHMARK (buildAWorld)->Unit (benchmark::kMicrosecond);

} // namespace
