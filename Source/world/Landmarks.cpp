/*
 * Derives landmarks from an isle's row by arithmetic on its phase, radius and type, so the same
 * row gives the same set without stored state. landmarksOf serves a chosen row, homeLandmarks lays
 * out the village in three fixed runs, and homeLandmarkSet caches one such village. Positions are
 * polar offsets from the isle centre, wrapped into the world.
 */
#include "world/Landmarks.h"

#include <algorithm>
#include <cmath>

#include "world/Island.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace skerrows
{

namespace
{
    float frac (float v) noexcept { return v - std::floor (v); }

    // The % operator keeps the sign of v, so a negative phase needs the correction: -1 modulo 4
    // gives 3.
    int floorMod (int v, int m) noexcept { return ((v % m) + m) % m; }

    /** A point at distance r and angle a from an isle centre, wrapped. */
    void placeAround (const Island& p, double r, double a, Landmark& out) noexcept
    {
        out.x = wrapXf ((double) p.x + r * std::cos (a));
        out.z = wrapZf ((double) p.z + r * std::sin (a));
    }

    bool usable (const Island& p) noexcept
    {
        // floor of a huge phase would not fit an int: no loaded value gets that far.
        return std::isfinite (p.x) && std::isfinite (p.z) && std::isfinite (p.phase)
            && std::fabs (p.phase) < 1.0e6f && p.radius > 0.0f && p.radius < 1.0e6f;
    }
}

int landmarksOf (int isle, Landmark* out) noexcept
{
    if (out == nullptr || isle < 0 || isle >= numIsles)
        return 0;

    const Island& p = skerrowsNow()[(size_t) isle];
    if (! usable (p))
        return 0;

    const float phi = p.phase;
    const float r = p.radius;
    const bool authored = isle <= villageIsle;
    const int turns = (int) std::floor (7.0f * phi);

    // A row up to the village isle with phase 1 and radius 120 gets 3 + 2 + 4 = 9. The cap of 13
    // leaves the last of the maxIsleLandmarks slots for the special.
    int n = authored ? std::min (floorMod (turns, 4) + (int) std::floor (r / 60.0f) + 4, 13)
                     : floorMod (turns, 2) + 1 + (p.kind() == IsleType::forest ? 2 : 0);

    for (int i = 0; i < n; ++i)
    {
        const float e = frac (phi + 0.37f * (float) i);
        // These defaults hold for a type value outside the enum, and g also for the cases that
        // leave it alone.
        int kind = landmarkRock;
        float g = 0.15f + 0.6f * e;

        switch (p.kind())
        {
            case IsleType::rocks:    kind = landmarkRock;  g = 0.15f + 0.45f * e; break;
            case IsleType::reef:     kind = landmarkCoral; g = 0.78f; break;
            case IsleType::volcano:  kind = i % 4 == 3 ? landmarkRock : landmarkVent;
                                     g = 0.45f + 0.25f * frac (0.37f * (float) i); break;
            case IsleType::forest:   kind = i % 4 == 3 ? landmarkRock : landmarkTree; break;
            case IsleType::sandbar:  kind = i % 3 == 2 ? landmarkRock : landmarkDriftwood; break;
            case IsleType::iceField: kind = landmarkIce; break;
        }

        // The base step of 2.4 radians is close to the golden angle, which keeps successive
        // landmarks from lining up.
        const float a = 3.0f * phi + 2.4f * (float) i + 0.9f * frac (0.618f * (float) i);

        Landmark& lm = out[i];
        placeAround (p, 0.8 * (double) g * (double) r, (double) a, lm);
        lm.size = std::fmod (5.0f * phi + 1.3f * (float) i, 5.0f) + 3.5f;
        lm.scale = 0.75f + 0.6f * frac (phi + 0.61f * (float) i);
        lm.angle = a;
        lm.variant = floorMod (i + (int) std::floor (3.0f * phi), 5);
        lm.kind = kind;
        lm.index = 0;
    }

    // One special on some isles of the main table, never on an ice field or an islet.
    const int s = floorMod ((int) std::lround (100.0f * phi), 8);
    // s picks the reach, size and kind together, so the four special kinds must stay consecutive.
    // Phase 0.5 gives 50 modulo 8 = 2: a jetty of size 8 at 0.776 of the radius.
    if (authored && p.kind() != IsleType::iceField && s <= 3)
    {
        static constexpr float reach[4] = { 0.3f, 0.5f, 0.97f, 0.9f };
        const float a = 5.0f * phi;

        Landmark& lm = out[n++];
        placeAround (p, 0.8 * (double) reach[s] * (double) r, (double) a, lm);
        lm.size = (float) (s + 6);
        lm.scale = 1.0f;
        lm.angle = a;
        lm.variant = 0;
        lm.kind = s + landmarkLighthouse;
        lm.index = 0;
    }

    return n;
}

int homeLandmarks (Landmark* out) noexcept
{
    if (out == nullptr)
        return 0;

    const Island& p = skerrowsNow()[villageIsle];
    const double r = p.radius;
    int n = 0;

    // Birdhouses lie between 0.2 and 0.62 of the radius, outside the houses at 0.16.
    for (int i = 0; i < 18; ++i)
    {
        Landmark& lm = out[n++];
        placeAround (p, r * (0.2 + 0.42 * (double) frac (0.37f * (float) i)), 0.9 * i + 0.3, lm);
        lm.size = std::fmod (1.3f * (float) i, 5.0f) + 4.0f;
        lm.scale = 0.9f + 0.3f * frac (0.61f * (float) i);
        lm.angle = 0.0f;
        lm.variant = i % 5;
        lm.kind = landmarkBirdhouse;
        lm.index = i;
    }

    for (int k = 0; k < 4; ++k)
    {
        Landmark& lm = out[n++];
        placeAround (p, 0.16 * r, 0.8 + 1.57 * k, lm);
        lm.size = (float) (6 + k);
        lm.scale = 1.1f;
        lm.angle = 0.0f;
        lm.variant = 0;
        lm.kind = landmarkHouse;
        lm.index = k;
    }

    // The kept things spiral out from the centre.
    for (int j = 0; j < 100; ++j)
    {
        Landmark& lm = out[n++];
        // The square root evens out the density over the area; j = 25 lies at 0.1 + 0.56 * 0.5 =
        // 0.38 of the radius.
        placeAround (p, r * (0.1 + 0.56 * std::sqrt (j / 100.0)), 0.42 * j, lm);
        lm.size = 9.0f;
        lm.scale = 1.0f;
        lm.angle = 0.0f;
        lm.variant = 0;
        lm.kind = landmarkKeptThing;
        lm.index = j;
    }

    // The three loops must add up to numHomeLandmarks, 18 + 4 + 100 = 122, because the cached set
    // has exactly that much room.
    return n;
}

const Landmark* homeLandmarkSet() noexcept
{
    struct Set
    {
        Landmark entries[numHomeLandmarks];

        Set() noexcept
        {
            // homeLandmarks reads the calling thread's current table, so the base table is bound
            // while it runs; otherwise the first caller's table would be kept for everyone.
            const SkerrowsBinding binding (baseSkerrows());
            homeLandmarks (entries);
        }
    };

    static const Set set;
    return set.entries;
}

} // namespace skerrows
