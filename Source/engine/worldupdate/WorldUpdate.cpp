#include "engine/Game.h"

#include <cmath>

#include "world/Wrap.h"

// The world's own step, once per running control tick, and what it publishes.

namespace skerrows
{

namespace
{
    constexpr double cloudReach = 3600.0;   // weather cells published around the player
}

void Game::world() noexcept
{
    clockStep();
    weatherStep();
    modeBirdsStep();
    whaleRoam();
    villageBirdsStep();

    // A waiting world sounds only its wind and sea.
    if (pickState != 0)
    {
        pickSoundStep();
        return;
    }

    weatherSoundStep();
    whaleSong();
    isleLife();
    fadeSoundsAndRings();

    if (! underWater)
        landmarksAndVillageMusic();

    if (currentVoicing.count > 0)
    {
        windGustStep();
        stars();
        comets();

        if (underWater)
            deepWater();
        if (altitude < -250.0)
            seaFloorGlow();
    }

    islandVoice();
    encounters();
}

void Game::newWorldUpdate() noexcept
{
    pickSoundCountdown = 0.4f;
}

void Game::publishWorldUpdate (Snapshot& s) const noexcept
{
    for (int i = 0; i < 3; ++i)
        s.sky[i] = sunDirection[i];
    s.sky[3] = daylight;
    s.sky2[0] = twilight;
    s.sky2[1] = fog;
    s.sky2[2] = rain;
    s.sky2[3] = storm;
    s.seasonPhase = seasonPhase;
    s.seasonBlend = seasonBlend;

    for (int i = 0; i < numRings; ++i)
        s.rings[i] = rings[i];

    // Weather cells near the player, in patch order; none below the sea.
    int clouds = 0;
    if (! underWater)
    {
        for (const auto& p : patches)
        {
            if (clouds >= Snapshot::maxClouds)
                break;

            const double dx = wrapDx (p.x, x), dz = wrapDz (p.z, z);
            if (! (std::fabs (dx) <= cloudReach && std::fabs (dz) <= cloudReach))
                continue;

            const double d = std::hypot (dx, dz);
            if (! (d <= cloudReach))
                continue;

            s.clouds[clouds++] = Snapshot::WeatherCell { (float) p.x, (float) p.z, p.radius, (float) d,
                                                         1.0f + 97.0f * p.phase, (std::uint8_t) p.kind };
        }
    }

    s.cloudCount = clouds;

    publishCreaturesAndLandmarks (s);
}

} // namespace skerrows
