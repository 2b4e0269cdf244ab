#include "engine/Game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/harmony/HarmonyTables.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace skerrows
{

namespace
{
    int floorMod (int v, int m) noexcept { return ((v % m) + m) % m; }

    double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    /** v brought into [0, extent). fmod is exact, and the extent is added only to a negative
        remainder, so a point just below the seam stays there instead of rounding over to 0. */
    double wrapInto (double v, double extent) noexcept
    {
        double r = std::fmod (v, extent);
        if (r < 0.0)
            r += extent;
        return r >= extent ? r - extent : r;
    }

    /** The cell of a wrapped coordinate w in [0, extent). The world holds a whole number of
        cells; a quotient that rounds up to that number just below the seam is kept in the
        last cell, so no sliver of the next zone appears before the wrap. */
    std::int32_t cellOf (double w, double size, double extent) noexcept
    {
        const double cells = std::round (extent / size);
        const double c = std::floor (w / size);
        return (std::int32_t) std::min (std::max (c, 0.0), cells - 1.0);
    }
}

void Game::applyDensity() noexcept
{
    zoneSize = zoneBaseSize / (double) kDensity[std::min (std::max ((int) density, 0), numDensities - 1)];

    for (auto& a : zoneAnchor)
        a = finiteOrZero (a);

    // The anchor is wrapped like any position; a whole number of zones spans the world, so
    // a wrapped anchor gives the same degrees as the unwrapped one.
    anchorCell[0] = cellOf (wrapInto (zoneAnchor[0], worldWidth), zoneSize, worldWidth);
    anchorCell[1] = cellOf (wrapInto (zoneAnchor[1], worldDepth), zoneSize, worldDepth);
}

void Game::clearChordName() noexcept
{
    chordName[0] = '\0';
}

int Game::zoneDeg (double px, double pz) const noexcept
{
    px = finiteOrZero (px);
    pz = finiteOrZero (pz);

    if (village != 0)
    {
        const Island& v = skerrowsNow()[(size_t) villageIsle];
        if (wrappedDistance (px, pz, v.x, v.z) < (double) v.radius + 220.0)
            return villageDegrees[floorMod (villageProgression, 4)];
    }

    const double size = (std::isfinite (zoneSize) && zoneSize > 0.0) ? zoneSize : zoneBaseSize;
    const int cx = cellOf (wrapInto (px, worldWidth), size, worldWidth);
    const int cz = cellOf (wrapInto (pz, worldDepth), size, worldDepth);
    return floorMod ((cx - anchorCell[0]) * 4 + (cz - anchorCell[1]) * 2, 7);
}

void Game::zoneChordStep() noexcept
{
    const bool belowSea = altitude < 0.0;
    Voicing v = voicing (zoneDeg (x, z), (float) std::max (altitude, 0.0), belowSea, storm > 0.5f,
                         altitude < -300.0);

    // Fog closes the pad into one octave around middle c.
    if (fog > 0.5f && ! belowSea && storm < 0.5f)
    {
        Voicing closed;
        std::memcpy (closed.name, v.name, sizeof (closed.name));
        for (int i = 0; i < v.count; ++i)
            closed.add (nearestNote (floorMod (v.notes[i], 12), 60));
        v = closed;
    }

    currentVoicing = v;

    if (std::strncmp (v.name, chordName, sizeof (chordName)) != 0)
    {
        if (chordName[0] != '\0')
        {
            const float u = rng.draw();
            if (u < 0.5f * spaceTarget)
            {
                const float w = rng.draw();
                if (spaceTarget >= 0.05f && pausedTick == 0)
                    chordChangeThrow (w);
            }
        }

        std::memcpy (chordName, v.name, sizeof (chordName));
        chordName[sizeof (chordName) - 1] = '\0';
    }

    setPad (onLand ? nullptr : &currentVoicing);
}

} // namespace skerrows
