/*
 * Measures the terrain queries pick, height and treeAt on a crowded authored isle, and the
 * building of the isle table. The terrain rows start from the point busiestIsle() finds; height
 * and treeAt need a pick() first, which is done once outside the timed loop. In those loops one
 * coordinate creeps forward and returns to zero, so that successive calls do not repeat one input.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "world/Skerrows.h"
#include "world/Terrain.h"

using namespace skerrows;

namespace
{

// A point on an authored isle with many neighbours, so that a pick fills all 12 places.
struct Place
{
    double x, z;
};

Place busiestIsle()
{
    const IsleTable& t = baseSkerrows();
    Place best { t[0].x, t[0].z };
    int most = -1;
    Terrain terrain;

    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        terrain.pick (t[(size_t) i].x, 0.0, t[(size_t) i].z);
        // Strictly greater, so the first of equally crowded isles is kept.
        if (terrain.count > most)
        {
            most = terrain.count;
            // For a radius of 100 the point lies 20 and 10 off the centre.
            best = { t[(size_t) i].x + 0.2 * t[(size_t) i].radius, t[(size_t) i].z + 0.1 * t[(size_t) i].radius };
        }
    }

    return best;
}

} // namespace

static void BM_TerrainPick (benchmark::State& state)
{
    const Place p = busiestIsle();
    Terrain terrain;
    double dx = 0.0;

    for (auto _ : state)
    {
        terrain.pick (p.x + dx, 0.0, p.z);
        benchmark::DoNotOptimize (terrain.count);
        dx = dx > 50.0 ? 0.0 : dx + 1.0;
    }
}
BENCHMARK (BM_TerrainPick);

// Height on land near the pick centre with 0, 1 or 12 isles in the list (the nearest first).
static void BM_TerrainHeight (benchmark::State& state)
{
    const Place p = busiestIsle();
    Terrain terrain;
    terrain.pick (p.x, 1000.0, p.z);   // wide reach: all 12 places taken
    // Asking for 12 leaves a shorter list as it is, so the counter shows the length really used.
    terrain.count = std::min (terrain.count, (std::int32_t) state.range (0));
    state.counters["isles"] = (double) terrain.count;

    double dz = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (terrain.height (p.x, p.z + dz));
        dz = dz > 20.0 ? 0.0 : dz + 0.37;
    }
}
BENCHMARK (BM_TerrainHeight)->Arg (0)->Arg (1)->Arg (12);

static void BM_TerrainTreeAt (benchmark::State& state)
{
    const Place p = busiestIsle();
    Terrain terrain;
    terrain.pick (p.x, 0.0, p.z);

    double dx = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (terrain.treeAt (p.x + dx, p.z));
        // Steps through 22 places, 0 to 60.9, before starting again.
        dx = dx > 60.0 ? 0.0 : dx + 2.9;
    }
}
BENCHMARK (BM_TerrainTreeAt);

static void BM_BuildTable (benchmark::State& state)
{
    auto table = std::make_unique<IsleTable>();

    for (auto _ : state)
    {
        // Builds into the same table each time, so its allocation stays out of the timing.
        buildSkerrows (kSkerrows, *table);
        benchmark::DoNotOptimize (table->data());
    }
}
BENCHMARK (BM_BuildTable)->Unit (benchmark::kMillisecond);
