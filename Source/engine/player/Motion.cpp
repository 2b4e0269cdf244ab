#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "engine/harmony/HarmonyTables.h"
#include "world/Wrap.h"

// The bird's motion: flight with its contacts (perch, ground or skim, float or dive, the sea
// floor), flapping and strokes; and the ground: standing, perching, walking and footsteps.

namespace skerrows
{

namespace
{

    constexpr float speedEase = 0.024690092f;     // 1 - e^(-1.5 / 60)
    constexpr float bankEase = 0.064493f;         // 1 - e^(-4 / 60)
    constexpr float climbEase = 0.040810525f;     // 1 - e^(-2.5 / 60)
    constexpr float flapRise = 0.11011823f;       // 1 - e^(-7 / 60)
    constexpr float flapFall = 0.036002576f;      // 1 - e^(-2.2 / 60)

    constexpr float ceiling = 2400.0f;            // no climbing above this
    constexpr float strokePeriod = 0.6667f;

    float clamp01 (float v) noexcept { return std::min (std::max (v, 0.0f), 1.0f); }

    float frac (double v) noexcept { return (float) (v - std::floor (v)); }
}

void Game::flightStep (float steerX, float steerY, bool held) noexcept
{
    const bool belowSea = underWater;
    const float alt = (float) altitude;

    const float water = belowSea ? 0.44f : 1.0f;
    const float dive = belowSea ? 0.0f : clamp01 (alt / 120.0f) * clamp01 (climb / -14.0f);

    heading = wrapAngle (heading + steerX * 0.95f / 60.0f);

    const float cruise = kBirds[std::min (std::max (mode, 0), numModes - 1)].size;
    const float wanted = cruise * (held ? 2.0f : 1.0f) * water * (1.0f + 0.35f * dive);
    speed += (wanted - speed) * speedEase;
    bank += (0.6f * steerX - bank) * bankEase;

    // Pointer above the centre climbs, below it sinks, faster the higher the bird flies.
    float target = steerY < 0.0f ? -0.9f * speed * steerY
                                 : -steerY * speed * (1.1f + 2.4f * clamp01 (alt / 500.0f));
    if (target > 0.0f)
        target *= clamp01 ((ceiling - alt) / 300.0f);
    climb += (target - climb) * climbEase;

    x = wrapX (x + (double) std::sin (heading) * (double) speed / 60.0);
    z = wrapZ (z + (double) std::cos (heading) * (double) speed / 60.0);
    altitude += (double) climb / 60.0;

    const float g = terrain.height (x, z);
    const float top = treeTop (x, z);

    // Contacts, first match.
    const bool belowAtContact = altitude < 0.0;
    bool floating = false;

    if (top > g + 1.0f && altitude > (double) (top - 2.5f) && altitude < (double) (top + 1.4f)
        && ! held && climb <= 0.5f)
    {
        onLand = true;
        perched = 1;
        altitude = (double) top;
        land();
    }
    else if (g > 0.4f && altitude < (double) (g + 1.4f))
    {
        if (held || climb > 0.5f)
        {
            altitude = (double) (g + 1.4f); // skimming
        }
        else
        {
            onLand = true;
            altitude = (double) g;
            land();
        }
    }
    else if (belowAtContact)
    {
        // Swimming: no contact.
    }
    else if (altitude < 0.6 && g <= 0.4f)
    {
        if (steerY <= 0.3f)
        {
            altitude = 0.6;
            climb = std::max (climb, 0.0f);
            floating = true;
        }
        else
        {
            altitude = -0.5; // dive
        }
    }

    // Sea floor.
    if (! floating && altitude < 0.0 && altitude < (double) (g + 1.0f))
        altitude = std::min ((double) (g + 1.0f), -0.2);

    // Flapping: 1 to 1.6 s of beats, then 3 to 6 s of gliding.
    flapTimer -= tickSeconds;
    if (flapTimer < -3.0f - 3.0f * frac (7.3 * time))
        flapTimer = 1.0f + 0.6f * frac (3.1 * time);

    float rate = 0.25f, flapTarget = 0.05f;
    if (held || (altitude >= 0.0 && climb > 2.5f))
    {
        rate = held ? 0.157f : 0.25f;
        flapTarget = held ? 0.62f : 0.5f;
    }
    else if (flapTimer > 0.0f || flapBoost > 0.0f)
    {
        flapTarget = 0.5f;
    }

    flapBoost = std::max (0.0f, flapBoost - tickSeconds);
    flap += (flapTarget - flap) * (flapTarget > flap ? flapRise : flapFall);
    wingPhase = wrapAngle (wingPhase + rate * (flap > 0.12f ? 1.0f : 0.3f));

    // Strong strokes of fast flight.
    if (altitude >= 0.0 && held)
    {
        strokeTimer -= tickSeconds;
        if (strokeTimer <= 0.0f)
        {
            strokeTimer += strokePeriod;
            wingPhase = 1.2f;
        }
    }
    else
    {
        strokeTimer = 0.0f;
    }
}

void Game::groundStep (float steerX) noexcept
{
    float ground = 0.0f;

    if (perched != 0)
    {
        const float top = treeTop (x, z);
        if (top <= -1.0e8f)
        {
            // The tree is gone (its isle moved away): the bird falls off.
            perched = 0;
            onLand = false;
            climb = -1.0f;
            speed = 4.0f;
            return;
        }
        ground = top;
    }
    else
    {
        ground = terrain.height (x, z);
    }

    altitude = (double) ground;
    climb = 0.0f;
    speed = 0.0f;

    if (perched == 0 && ground < 0.05f)
    {
        // The land sank into the sea: the bird takes off by itself.
        takeOff();
        return;
    }

    bank -= bank * 0.1f;

    if (foundBanner > 0.0f || longHold.load() == 0)
        return;

    heading = wrapAngle (heading + steerX * 1.6f / 60.0f);
    const double nx = x + (double) std::sin (heading) * 1.6 / 60.0;
    const double nz = z + (double) std::cos (heading) * 1.6 / 60.0;

    bool refused = false;
    if (perched == 0)
    {
        const Terrain::Tree tree = terrain.treeAt (nx, nz);
        const bool trunk = tree.found && wrappedDistance (nx, nz, tree.x, tree.z) < 0.55;
        refused = trunk || terrain.height (nx, nz) <= 0.25f;
    }

    if (! refused)
    {
        x = wrapX (nx);
        z = wrapZ (nz);
    }

    // Footsteps, whether or not the step was taken.
    gaitPhase = wrapAngle (gaitPhase + 0.13778949f);
    stepTimer -= tickSeconds;
    if (stepTimer <= 0.0f)
    {
        stepTimer = 0.38f;
        const Voicing w = voicing (zoneDeg (x, z), 0.0f, false, false, false);
        if (w.count > 0)
            on (kindSteps, w.notes[((stepCount % w.count) + w.count) % w.count], 0.45f, 1.6f, -1);
        ++stepCount;
    }
}

} // namespace skerrows
