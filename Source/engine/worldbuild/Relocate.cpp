#include "engine/Game.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/Skerrows.h"
#include "world/Wrap.h"

// Visited isles that keep an unfound thing fade while the player is away and move out of
// sight; an isle that found no new place is gone and tries again every tick.

namespace skerrows
{

namespace
{
    constexpr int relocateTries = 240;
    constexpr float stayWhole = 300.0f;         // seconds of absence before the isle moves
    constexpr float fadeTime = 60.0f;

    bool finiteRow (const Island& s) noexcept
    {
        return std::isfinite (s.x) && std::isfinite (s.z) && std::isfinite (s.radius);
    }

    /** |a - b| across a seam of width w for a and b in [0, w), in single precision: within a
        few thousandths of the exact wrapped difference. */
    float seamGap (float a, float b, float w) noexcept
    {
        const float d = std::fabs (a - b);
        return d > 0.5f * w ? w - d : d;
    }

    bool inWorld (float v, float w) noexcept { return v >= 0.0f && v < w; }
}

int Game::gatherBlockers (int a) noexcept
{
    const float ra = isles[(size_t) a].radius;
    int n = 0;

    for (int j = 0; j < numIsles; ++j)
    {
        const Island& other = isles[(size_t) j];
        if (j == a || ! finiteRow (other))
            continue;

        // The village isle keeps its distance even while it is gone.
        if (j != villageIsle && (isleStates[j].gone || ! (other.radius > 0.0f)))
            continue;

        RelocateBlocker& b = relocateBlockers[n++];
        b.row = j;
        b.x = other.x;
        b.z = other.z;

        // A row outside the world's range (a loaded one) always gets the exact test.
        const bool ranged = inWorld (other.x, (float) worldWidth) && inWorld (other.z, (float) worldDepth);
        b.rough = ranged ? ra + other.radius + (j == villageIsle ? 900.0f : 300.0f) + 1.0f
                         : std::numeric_limits<float>::infinity();
    }

    return n;
}

bool Game::relocate (int a, int b) noexcept
{
    if (a < 0 || a >= numAuthoredIsles || b < 0 || b >= numThings)
        return false;

    const Island& moving = isles[(size_t) a];
    if (! std::isfinite (moving.radius))
        return false;

    bool carries[numIsles] {};
    for (const auto& t : things)
        if (t.isle >= 0 && t.isle < numIsles)
            carries[t.isle] = true;

    // The new place must lie out of sight of the player, who sees further from higher up.
    const double lift = std::isfinite (altitude) ? std::max (altitude, 0.0) : 0.0;
    const double sight = 3200.0 + 2.2 * lift;

    int numBlockers = -1;   // gathered when the first try gets that far

    for (int attempt = 0; attempt < relocateTries; ++attempt)
    {
        // The exact product: in single precision a draw just under a row's boundary rounds up
        // into the next row.
        const int h = (int) std::floor ((double) rng.draw() * 456.0) % numAuthoredIsles;
        const Island& next = isles[(size_t) h];

        if (h == a || next.type != moving.type || isleStates[h].gone || carries[h])
            continue;

        const float angle = rng.draw() * 6.2832f;
        const float distance = next.radius + moving.radius + 320.0f + 1500.0f * rng.draw();
        const float nx = wrapXf ((double) next.x + std::cos ((double) angle) * (double) distance);
        const float nz = wrapZf ((double) next.z + std::sin ((double) angle) * (double) distance);

        // Written as "not at least as far" so that a position that is not finite never passes.
        const double px = wrapDx (nx, x), pz = wrapDz (nz, z);
        if (! (std::sqrt (px * px + pz * pz) >= sight))
            continue;

        if (numBlockers < 0)
            numBlockers = gatherBlockers (a);

        bool clear = true;

        for (int k = 0; k < numBlockers && clear; ++k)
        {
            const RelocateBlocker& other = relocateBlockers[k];

            // A row further off than its clearance along one axis is clear without the exact
            // test; the unit of slack in `rough` covers the single-precision differences.
            if (seamGap (nx, other.x, (float) worldWidth) > other.rough
                || seamGap (nz, other.z, (float) worldDepth) > other.rough)
                continue;

            const Island& row = isles[(size_t) other.row];
            const double margin = other.row == villageIsle ? 900.0 : 300.0;
            const double dx = wrapDx (nx, row.x), dz = wrapDz (nz, row.z);
            clear = std::sqrt (dx * dx + dz * dz) - (double) moving.radius - (double) row.radius > margin;
        }

        if (! clear)
            continue;

        Island& row = isles[(size_t) a];
        row.x = nx;
        row.z = nz;
        row.phase = 0.5f + 6.0f * rng.draw();
        isleStates[a] = IsleState();
        clearIsleLife (a);

        // Every thing on the isle goes with it, found or not.
        placeOnShore (b, a);
        for (int t = 0; t < numThings; ++t)
            if (t != b && things[t].isle == a)
                placeOnShore (t, a);

        return true;
    }

    return false;
}

void Game::fadeIsles() noexcept
{
    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        IsleState& s = isleStates[i];
        if (! s.visited && ! s.gone)
            continue;

        int thing = -1;
        for (int t = 0; t < numThings && thing < 0; ++t)
            if (! things[t].found && things[t].isle == i)
                thing = t;

        if (thing < 0)
        {
            if (s.gone)
                s = IsleState();
            else
            {
                s.timer = 0.0f;
                s.fade = 1.0f;
            }
            continue;
        }

        if (s.gone)
        {
            relocate (i, thing);
            continue;
        }

        const Island& isle = isles[(size_t) i];
        if (wrappedDistanceF (x, z, isle.x, isle.z) < 1000.0f)
            continue;

        // A timer from a loaded world that is not a count of seconds starts over.
        if (! std::isfinite (s.timer) || s.timer < 0.0f)
            s.timer = 0.0f;

        s.timer += tickSeconds;
        s.fade = std::min (std::max ((stayWhole - s.timer) / fadeTime, 0.0f), 1.0f);

        if (s.timer >= stayWhole && ! relocate (i, thing))
            s.gone = 1;
    }
}

} // namespace skerrows
