#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Camera.h"
#include "world/Wrap.h"

// The pick-a-bird state of a new world: the player chooses which mode bird to become, by
// clicking it or through the mode menu.

namespace skerrows
{

bool Game::pickABirdStep() noexcept
{
    // The tick has already taken a mode-menu request into `mode`; a change since the last
    // running tick is such a request.
    const bool modeChosen = mode != pickSeenMode;
    pickSeenMode = mode;

    if (pickState == 0)
        return false;

    altitude = terrain.height (x, z);

    if (modeChosen)
    {
        const int count = std::min (std::max (modeBirdCount, 0), (int) numModeBirds);
        for (int b = 0; b < count; ++b)
            if (modeBirds[b].species == mode)
            {
                becomeBird (b);
                break;
            }
    }

    const int picks = pickClicks.load();
    if (picks != seenPick)
    {
        seenPick = picks;

        if (pickState != 0)
        {
            const int b = birdUnderPick();
            if (b >= 0)
                becomeBird (b);
        }
    }

    seenSing = singClicks.load();
    seenFly = flyClicks.load();

    const int home = homeClicks.load();
    if (home != seenHome)
    {
        seenHome = home;
        goHome();
    }

    return pickState != 0;
}

int Game::birdUnderPick() const noexcept
{
    const CameraPose pose = cameraFor (x, altitude, z, heading, 0.0f, 0.0f, true, 1.0f, terrain);

    const double px = (double) pickAspect.load() * (double) pickX.load();
    const double py = -(double) pickY.load();

    auto dot = [] (double ax, double ay, double az, const CameraPose::Direction& d)
    {
        return ax * (double) d.x + ay * (double) d.y + az * (double) d.z;
    };

    int best = -1;
    double bestError = 0.0;
    const int count = std::min (std::max (modeBirdCount, 0), (int) numModeBirds);

    for (int b = 0; b < count; ++b)
    {
        const BirdState& bird = modeBirds[b];
        const double dx = wrapDx (bird.x, pose.x);
        const double dy = (double) bird.altitude + 0.35 - pose.y;
        const double dz = wrapDz (bird.z, pose.z);

        const double depth = dot (dx, dy, dz, pose.forward);
        if (! (depth >= 0.5))
            continue;

        const double s = 2.5 / depth;
        const double qx = dot (dx, dy, dz, pose.right) / (0.85 * depth);
        const double qy = dot (dx, dy, dz, pose.up) / (0.85 * depth) + 0.3 * s;
        const double error = std::hypot (px - qx, py - qy);

        // A pointer that is not finite gives an error that is not finite, which never picks.
        if (! (error < 0.06 + 0.55 * s))
            continue;

        if (best < 0 || error < bestError)
        {
            best = b;
            bestError = error;
        }
    }

    return best;
}

void Game::becomeBird (int b) noexcept
{
    if (b < 0 || b >= numModeBirds)
        return;

    const BirdState& bird = modeBirds[b];

    mode = std::min (std::max (bird.species, 0), 6);
    birdRequest.store (mode);
    pickSeenMode = mode;

    // The view glides from where it watched the pick to the chosen bird.
    cameraOffset[0] = glideStart[0] = (float) wrapDx (x, bird.x);
    cameraOffset[1] = glideStart[1] = (float) wrapDz (z, bird.z);
    zoom = 1.0f;
    gliding = 1;
    glideTime = 0.0f;
    walkTime = 0.0f;

    x = wrapX (bird.x);
    z = wrapZ (bird.z);
    altitude = (double) bird.altitude;
    pickState = 0;
    onLand = true;
    stepCount = 0;
    clearChordName();

    // The others leave one after another, fanning out around the player's heading.
    const int count = std::min (std::max (modeBirdCount, 0), (int) numModeBirds);
    int c = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i == b)
            continue;

        BirdState& other = modeBirds[i];
        other.takeoffTimer = 0.5f + 0.3f * (float) c;
        other.heading = heading + 0.9f * ((float) c - 2.5f);
        other.walking = 0;
        ++c;
    }
}

} // namespace skerrows
