#include "engine/Game.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

// The player's step of the running control tick: steering, the found banner, singing,
// take-off, the learning hints, the camera glide, home requests, then flight or the ground,
// and surfacing.

namespace skerrows
{

namespace
{
    constexpr float deadZone = 0.06f;

    /** A pointer axis as a steering value: 0 inside the dead zone (no rescaling) or when not
        finite. */
    float steerAxis (float v) noexcept
    {
        if (! std::isfinite (v) || std::fabs (v) < deadZone)
            return 0.0f;
        return v;
    }
}

float Game::wrapAngle (float a) noexcept
{
    if (! std::isfinite (a))
        return 0.0f;

    if (a >= 0.0f && a < twoPiF)
        return a;

    a = std::fmod (a, twoPiF);
    if (a < 0.0f)
        a += twoPiF;

    // fmod of a value just below a multiple can round the sum up to 2 pi itself.
    return a >= twoPiF ? 0.0f : a;
}

int Game::placeNote (int note, int low) noexcept
{
    return low + (((note - low) % 12) + 12) % 12;
}

void Game::playerStep() noexcept
{
    const bool held = pointerDown.load() != 0;
    const bool hold = longHold.load() != 0;

    float steerX = 0.0f, steerY = 0.0f;
    if (held || pointerInside.load() != 0)
    {
        steerX = steerAxis (pointerX.load());
        steerY = steerAxis (pointerY.load());
    }

    // Found banner: the bird hangs still and clicks do not sing.
    if (foundBanner > 0.0f)
    {
        steerX = steerY = 0.0f;
        foundBanner = std::max (0.0f, foundBanner - tickSeconds);
        seenSing = singClicks.load();
    }

    const int sings = singClicks.load();
    if (foundBanner <= 0.0f && sings != seenSing)
    {
        seenSing = sings;
        sing();
    }

    const int flies = flyClicks.load();
    if (flies != seenFly)
    {
        seenFly = flies;

        if (foundBanner <= 0.0f && onLand)
        {
            takeOff();
            hintsSeen.fetch_or (4);
        }
    }

    if (foundBanner <= 0.0f && onLand && hold)
    {
        walkTime += tickSeconds;
        if (walkTime > 0.7f)
            hintsSeen.fetch_or (1);
    }

    if (! onLand && held)
    {
        holdTime += tickSeconds;
        if (holdTime > 0.7f)
            hintsSeen.fetch_or (8);
    }

    cameraStep();

    const int home = homeClicks.load();
    if (home != seenHome)
    {
        seenHome = home;
        goHome();
    }

    const bool wasBelowSea = underWater;

    if (! onLand)
    {
        if (foundBanner <= 0.0f)
            flightStep (steerX, steerY, held);
    }
    else
    {
        groundStep (steerX);
    }

    // Bursting out of the water.
    if (wasBelowSea && altitude >= 0.0 && ! onLand)
        climb = std::max (climb, 3.5f);

    underWater = altitude < 0.0;
}

void Game::cameraStep() noexcept
{
    if (gliding != 0 && onLand && walkTime <= 0.25f)
    {
        glideTime += tickSeconds;
        const float t = std::min (std::max (glideTime / 2.0f, 0.0f), 1.0f);
        const float u = t * t * (3.0f - 2.0f * t);
        zoom = 1.0f - 2.0f * u;
        cameraOffset[0] = glideStart[0] * (1.0f - u);
        cameraOffset[1] = glideStart[1] * (1.0f - u);
        return;
    }

    gliding = 0;

    constexpr float ease = 0.036002576f; // 1 - e^(-2.2 / 60)
    zoom -= zoom * ease;
    cameraOffset[0] -= cameraOffset[0] * ease;
    cameraOffset[1] -= cameraOffset[1] * ease;

    if (std::fabs (zoom) < 0.002f)
        zoom = 0.0f;
}

void Game::land() noexcept
{
    climb = 0.0f;
    stepCount = 0;

    if (terrain.count > 0)
    {
        const int isle = terrain.picked[0].isle;
        if (isle >= 0 && isle < numIsles)
            isleStates[isle].visited = 1;
    }
}

void Game::takeOff() noexcept
{
    perched = 0;
    onLand = false;
    altitude += 2.5;
    climb = 4.0f;
    flapBoost = 1.4f;
    takeOffCountdown = 3.2f;
}

float Game::treeTop (double px, double pz) const noexcept
{
    const Terrain::Tree tree = terrain.treeAt (px, pz);
    if (! tree.found)
        return -1.0e9f;

    const double d = wrappedDistance (px, pz, tree.x, tree.z);
    if (! (d < 1.05 * (double) tree.radius))
        return -1.0e9f;

    return tree.ground + 2.9f + 1.75f * tree.radius;
}

} // namespace skerrows
