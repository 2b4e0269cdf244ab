/*
 * Finds what a diving player can hear and plays it, without keeping a list of creatures. Presence,
 * place, depth, kind and melody are worked out again from a hash of the wrapped cell and the game
 * time, so a cell gives the same creature on a later visit. deepWater walks the nearby cells of
 * the layers that deepLayers picks, then deepCooldownSlot tells it whether the creature it found
 * may sound yet. seaFloorGlow works the same way on a flat grid far down, with a plain table of
 * times instead of keyed slots.
 */
#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

// The deep water below the sea: creatures of the 70-unit cells of each depth layer near the
// player, with their shared cooldown table, and the glowing points of the sea floor. Audio
// thread, inside world(); nothing here allocates.

namespace skerrows
{

namespace
{
    constexpr double deepCell = 70.0, glowCell = 40.0, layerDepth = 60.0;
    constexpr int squidTone = 27, jellyfishTone = 28, filteredRoute = 256;

    // The world is a whole number of cells along both axes, so wrapped cells tile the torus.
    constexpr int deepCellsX = (int) (worldWidth / deepCell), deepCellsZ = (int) (worldDepth / deepCell);
    constexpr int glowCellsX = (int) (worldWidth / glowCell), glowCellsZ = (int) (worldDepth / glowCell);
    static_assert (deepCellsX * deepCell == worldWidth && deepCellsZ * deepCell == worldDepth, "whole cells");
    static_assert (glowCellsX * glowCell == worldWidth && glowCellsZ * glowCell == worldDepth, "whole cells");

    // The second modulo is needed because % keeps the sign of c: with 100 cells, -1 stays -1 at
    // first and then becomes 99, the neighbour across the world's edge.
    int wrapCell (long long c, int cells) noexcept
    {
        return (int) (((c % cells) + cells) % cells);
    }

    // Floor and not a bare cast, which rounds towards zero: -10 with size 70 must give cell -1,
    // not 0.
    long long cellOf (double v, double size) noexcept
    {
        return (long long) std::floor (v / size);
    }

    double distance3 (double ax, double ay, double az, double bx, double by, double bz) noexcept
    {
        const double dx = wrapDx (ax, bx), dy = ay - by, dz = wrapDz (az, bz);
        return std::sqrt (dx * dx + dy * dy + dz * dz);
    }
}

std::uint32_t Game::deepCellHash (int cx, int cz, int layer) noexcept
{
    // Wrapped before hashing, so a cell reached across the seam hashes like the same cell reached
    // directly.
    const auto wx = (std::uint32_t) wrapCell (cx, deepCellsX), wz = (std::uint32_t) wrapCell (cz, deepCellsZ);
    std::uint32_t h = ((wx * 73856093u) ^ (wz * 19349663u)) * 0x9E3779B1u;
    // Layer 0 keeps the plain cell hash; deeper layers mix in their number, so the creatures of
    // one column differ from layer to layer.
    if (layer > 0)
        h = (h ^ ((std::uint32_t) layer * 83492791u)) * 0x85EBCA77u;
    return h;
}

std::uint32_t Game::glowCellHash (int cx, int cz) noexcept
{
    const auto wx = (std::uint32_t) wrapCell (cx, glowCellsX), wz = (std::uint32_t) wrapCell (cz, glowCellsZ);
    return (wx * 73856093u) ^ (wz * 19349663u);
}

// Gives the player's layer with its neighbours above and below, cut off at layer 0. At altitude
// -200 the index is floor(192 / 60) = 3, so layers 2 to 4; at -5 it is -1, which gives 0 and 1.
void Game::deepLayers (double altitude, int& first, int& last) noexcept
{
    // Layers below about 1000 hold nothing (the sea floor is higher), so the layer index is
    // held to a range whose cooldown keys stay apart; an altitude that is not finite counts as 0.
    const double index = std::isfinite (altitude) ? std::floor ((-altitude - 8.0) / layerDepth) : -1.0;
    const int L = (int) std::min (std::max (index, -1.0), 64.0);
    first = std::max (L, 1) - 1;
    last = std::max (L, 0) + 1;
}

// Searches up to 12 slots from the key's home and stops at the first that holds the key or has run
// out. A slot taken here is left at 0, which counts as run out, so the caller must set its time
// when it plays.
int Game::deepCooldownSlot (std::uint32_t key, bool& sounds) noexcept
{
    // The top 8 bits give a home of 0 to 255, which fits the table of 256; another table size
    // needs another shift, and the mask below needs a power of two.
    const int home = (int) ((key * 0x9E3779B1u) >> 24);
    const auto k = (std::int32_t) key;

    for (int i = 0; i < 12; ++i)
    {
        const int s = (home + i) & (numDeepCooldowns - 1);
        DeepCooldown& slot = deepCooldowns[s];

        if (slot.key == k)
        {
            sounds = time >= (double) slot.until;
            return s;
        }

        if (time >= (double) slot.until)
        {
            slot.key = k;
            slot.until = 0.0f;
            sounds = true;
            return s;
        }
    }

    // Every slot is busy: the home slot is taken over.
    deepCooldowns[home].key = k;
    // The creature that held the slot loses the rest of its wait.
    deepCooldowns[home].until = 0.0f;
    sounds = true;
    return home;
}

void Game::deepWater() noexcept
{
    if (! underWater || currentVoicing.count <= 0 || ! std::isfinite (altitude) || ! std::isfinite (x)
        || ! std::isfinite (z))
        return;

    int firstLayer = 0, lastLayer = 0;
    deepLayers (altitude, firstLayer, lastLayer);

    const long long pcx = cellOf (wrapX (x), deepCell), pcz = cellOf (wrapZ (z), deepCell);

    for (int n = firstLayer; n <= lastLayer; ++n)
    {
        // A creature drifts at most 20 along each axis from its cell's centre, so it stays 15 or
        // more inside the 70-unit cell. One within 20 of the player is therefore in the player's
        // cell or a direct neighbour.
        for (int i = -1; i <= 1; ++i)
        {
            for (int j = -1; j <= 1; ++j)
            {
                const int cx = wrapCell (pcx + i, deepCellsX), cz = wrapCell (pcz + j, deepCellsZ);
                const std::uint32_t h = deepCellHash (cx, cz, n);
                if ((h >> 4) % 3u == 0u)
                    continue;

                const double q = (double) ((h >> 8) % 628u) * 0.01;
                const double px = wrapX ((cx + 0.5) * deepCell + 20.0 * std::sin (0.05 * time + q));
                const double pz = wrapZ ((cz + 0.5) * deepCell + 20.0 * std::cos (0.04 * time + 1.7 * q));

                // Only a creature within 20 can sound; the rest need no ground question.
                if (wrappedDistance (px, pz, x, z) > 20.0)
                    continue;

                // Layer n covers depths 8 + 60n to 57 + 60n: in layer 2 a remainder of 30 gives
                // 158.
                const double depth = 8.0 + layerDepth * n + (double) ((h >> 14) % 50u);
                const double ground = (double) terrain.height (px, pz);
                if (ground > -6.0)
                    continue;

                double py = -depth;
                // Near the surface a creature is lifted to 3 above a high floor, which is still
                // under water because the ground is at -6 or lower. In deeper layers it is left
                // out instead, so it never rises out of its layer.
                if (n == 0)
                    py = std::max (ground + 3.0, -depth);
                else if (ground + 3.0 > -depth)
                    continue;

                if (! (distance3 (px, py, pz, x, altitude, z) <= 20.0))
                    continue;

                // The added 1 keeps the key off 0, the key of an unused slot. If it carries into
                // the next layer's range, it lands on that layer's one unused value, so layers
                // never share a key.
                const std::uint32_t key = ((std::uint32_t) n << 24) + 1u + (h >> 8);
                bool sounds = false;
                // Asked last, since the lookup can take a slot from another creature.
                const int slot = deepCooldownSlot (key, sounds);
                if (! sounds)
                    continue;

                deepCooldowns[slot].until = (float) (time + 9.0 + 7.0 * (double) rng.draw());
                leaveRing ((float) px, (float) py, (float) pz, 1.0f, 1.0f);

                const int m = (int) ((h >> 8) % 90u);
                switch ((h >> 9) % 5u)
                {
                    case 3:
                    {
                        const Motif squid = mkMotif (m + 1, false, 4);
                        motifPlay (kindCreature, &squid, nullptr, 55, 0.52f, 0.0f, 0.7f,
                                   toneProgram (squidTone) + filteredRoute);
                        break;
                    }
                    case 4:
                    {
                        const Motif jelly = mkMotif (m + 1, true, 3);
                        motifPlay (kindCreature, &jelly, nullptr, 79, 0.45f, 0.0f, 0.45f,
                                   toneProgram (jellyfishTone) + filteredRoute);
                        break;
                    }
                    default:
                    {
                        const Motif a = mkMotif (m + 1, false), b = mkMotif (m + 10, false);
                        motifPlay (kindFish, &a, &b, 74, 0.5f, 0.0f, 0.42f, -1);
                        break;
                    }
                }
            }
        }
    }
}

void Game::seaFloorGlow() noexcept
{
    // Role of a glowing point: root, third, fifth, seventh, extension.
    static constexpr std::int32_t role[5] = { 0, 2, 1, 4, 3 };

    // The negated comparison also turns away an altitude that is not a number.
    if (! (altitude < -250.0) || currentVoicing.count <= 0 || ! std::isfinite (x) || ! std::isfinite (z))
        return;

    const long long pcx = cellOf (wrapX (x), glowCell), pcz = cellOf (wrapZ (z), glowCell);

    for (int i = -3; i <= 3; ++i)
    {
        for (int j = -3; j <= 3; ++j)
        {
            const int cx = wrapCell (pcx + i, glowCellsX), cz = wrapCell (pcz + j, glowCellsZ);
            const std::uint32_t w = glowCellHash (cx, cz);
            if (w % 3u != 0u)
                continue;

            // The offsets keep the point 8 to 32 units into its 40-unit cell, away from the edges.
            const double px = wrapX ((cx + 0.2 + (double) (w % 61u) / 100.0) * glowCell);
            const double pz = wrapZ ((cz + 0.2 + (double) (w % 53u) / 90.0) * glowCell);

            if (wrappedDistance (px, pz, x, z) >= 32.0)
                continue;

            const double py = (double) terrain.height (px, pz) + 2.0;
            // Points with the same remainder share one time, so a point that sounds also silences
            // the others on its slot for 6 seconds.
            float& cooldown = glowCooldowns[w % (std::uint32_t) numGlowCooldowns];

            if (distance3 (px, py, pz, x, altitude, z) < 32.0 && time > (double) cooldown)
            {
                cooldown = (float) (time + 6.0);
                const Chord chord = chordFor (mode, tonic, zoneDeg (x, z));
                on (kindGlow, nearestNote (chordTone (chord, role[w % 5u]), 72), 0.32f, 2.6f, -1);
            }
        }
    }
}

} // namespace skerrows
