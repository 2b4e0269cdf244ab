#include "engine/Game.h"

#include <cmath>

#include "world/Skerrows.h"
#include "world/Wrap.h"

// The two jumps: back to where a kept thing was found, and home to the village.

namespace skerrows
{

namespace
{
    constexpr float landHeight = 0.3f;      // ground above this counts as land
    constexpr double airHeight = 40.0;      // altitude of a jump that ends over water

    /** The pad stops, the pick state ends, the camera closes in, and the bird lands at the
        wrapped point (px, pz) of the engine's own world. */
    void jump (Game& g, double px, double pz) noexcept
    {
        const SkerrowsBinding binding (g.isles);
        g.terrain.states = g.isleStates;

        g.setPadOff();
        g.pickState = 0;
        g.zoom = 0.0f;
        g.cameraOffset[0] = g.cameraOffset[1] = 0.0f;
        g.gliding = 0;
        g.landAt (px, pz);
    }
}

void Game::landAt (double px, double pz) noexcept
{
    x = px;
    z = pz;
    terrain.pick (x, 0.0, z);

    const float ground = terrain.height (x, z);
    onLand = ground > landHeight;
    altitude = onLand ? (double) ground : airHeight;
    climb = 0.0f;

    // The bird stands on the ground here, never in a tree of the place it left.
    perched = 0;
}

void Game::goBack (int thing) noexcept
{
    if (thing < 0 || thing >= numThings || ! things[thing].found)
        return;

    const ThingState& t = things[thing];

    // Find records come from world files: a place that is not finite is no place to go.
    if (! std::isfinite (t.foundX) || ! std::isfinite (t.foundZ))
        return;

    if (t.foundIsle >= 0 && t.foundIsle < numIsles)
    {
        IsleState& s = isleStates[t.foundIsle];
        s.gone = 0;
        s.timer = 0.0f;
        s.fade = 1.0f;
    }

    if (std::isfinite (t.foundHeading))
        heading = t.foundHeading;

    if (t.foundDay >= 0.0f && t.foundDay <= 1.0f)
        dayPhase = t.foundDay;

    jump (*this, wrapX (t.foundX), wrapZ (t.foundZ));
}

void Game::goHome() noexcept
{
    if (! village)
        return;

    const Island& v = isles[villageIsle];
    if (! std::isfinite (v.x) || ! std::isfinite (v.z))
        return;

    jump (*this, wrapX ((double) v.x + 60.0), wrapZ ((double) v.z + 40.0));
}

} // namespace skerrows
