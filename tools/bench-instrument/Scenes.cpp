/*
 * Builds the repeatable starting conditions for the benchmark scenes by writing straight into the
 * game's state or into a copy of its published world. The sea scenes start from the spot that
 * findOpenSea returns, and the weather, player and sea-record helpers all take that spot, so they
 * agree on one place. The two record functions read the published world first and then override
 * only the fields their scene depends on.
 */
#include "Scenes.h"

#include <cmath>

#include "world/Skerrows.h"
#include "world/Terrain.h"

namespace bench
{

using skerrows::Game;
using skerrows::WorldRecord;

namespace
{
constexpr double worldWidth = 63000.0, worldDepth = 42000.0;

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one size: -500
// in a width of 63000 gives 62500.
double wrap (double v, double size) noexcept
{
    const double w = std::fmod (v, size);
    return w < 0.0 ? w + size : w;
}
} // namespace

const char* sceneName (SceneKind kind) noexcept
{
    switch (kind)
    {
        case SceneKind::calmSea:      return "calm_sea";
        case SceneKind::calmSeaSynth: return "calm_sea_synth";
        case SceneKind::storm:        return "storm";
        case SceneKind::village:      return "village";
        case SceneKind::deepWater:    return "deep_water";
        case SceneKind::newWorld:     return "new_world_tick";
        case SceneKind::adoption:     return "adoption_tick";
    }
    return "?";
}

bool isEventScene (SceneKind kind) noexcept
{
    return kind == SceneKind::newWorld || kind == SceneKind::adoption;
}

SeaSpot findOpenSea (Game& game) noexcept
{
    const skerrows::SkerrowsBinding binding (game.isles);
    skerrows::Terrain terrain;

    // x runs fastest, so the winner is the first match in the lowest matching z row. The floor
    // limit of -450 is what keeps the trench out.
    for (double z = 3000.0; z < worldDepth; z += 700.0)
        for (double x = 1500.0; x < worldWidth; x += 700.0)
        {
            terrain.pick (x, 0.0, z);
            const float floor = skerrows::Terrain::seaFloor ((float) x, (float) z);
            if (terrain.count == 0 && floor > -450.0f)
                return { x, z, floor };
        }

    return { 100.0, 100.0, -400.0f };
}

// Half a world is the farthest a patch can be on a wrapping axis: spot.x 40000 gives 71500, which
// wraps to 8500. This moves patch 0 too, so holdStorm has to come after it.
void clearSkies (Game& game, const SeaSpot& spot) noexcept
{
    for (auto& p : game.patches)
    {
        p.x = wrap (spot.x + 0.5 * worldWidth, worldWidth);
        p.z = wrap (spot.z + 0.5 * worldDepth, worldDepth);
        p.driftX = p.driftZ = 0.0f;
        p.age = 0.0f;
        p.life = 1.0e9f;
    }
    game.fog = game.rain = game.storm = 0.0f;
}

void holdStorm (Game& game, const SeaSpot& spot) noexcept
{
    auto& p = game.patches[0];
    p.x = spot.x;
    p.z = spot.z;
    p.kind = 2;
    p.size = 1000.0f;
    p.life = 1000.0f;
    p.age = 500.0f;
    p.driftX = p.driftZ = 0.0f;
}

void holdPlayer (Game& game, const SeaSpot& spot, double altitude) noexcept
{
    game.pickState = 0;
    game.zoom = 0.0f;
    game.x = spot.x;
    game.z = spot.z;
    game.altitude = altitude;
    game.climb = 0.0f;
    game.onLand = false;
    game.perched = 0;
    game.underWater = altitude < 0.0;
}

WorldRecord villageRecord (Game& game) noexcept
{
    WorldRecord r {};
    game.readPublishedWorld (r);

    for (int i = 0; i < WorldRecord::numThings; ++i)
    {
        r.things[i].found = 1;
        r.finds[i].x = r.things[i].x;
        r.finds[i].z = r.things[i].z;
        r.finds[i].isle = r.things[i].isle;
        // Order counts from 1, so the last find's order equals foundCount.
        r.finds[i].order = i + 1;
    }
    r.foundCount = WorldRecord::numThings;
    r.villageExists = 1;

    const auto& v = game.isles[(size_t) skerrows::villageIsle];
    r.x = v.x;
    r.z = v.z;
    r.onLand = 1;
    r.pickState = 0;
    return r;
}

WorldRecord seaRecord (Game& game, const SeaSpot& spot) noexcept
{
    WorldRecord r {};
    game.readPublishedWorld (r);
    r.x = spot.x;
    r.z = spot.z;
    r.y = 60.0;
    r.onLand = 0;
    r.pickState = 0;
    return r;
}

} // namespace bench
