/*
 * Readies a snapshot copy for drawing: holdCounts forces its counts into range, and buildIsleTable
 * lays the moved isles over the base table, clamping its own count so it does not depend on
 * holdCounts.
 */
#include "picture/frame/FrameInputs.h"

#include <algorithm>

#include "world/Skerrows.h"

namespace skerrows::frame
{

void holdCounts (Snapshot& s) noexcept
{
    s.thingIsleCount = std::clamp (s.thingIsleCount, 0, WorldRecord::numThings);
    s.birdCount = std::clamp (s.birdCount, 0, Snapshot::maxBirds);
    s.creatureCount = std::clamp (s.creatureCount, 0, Snapshot::maxCreatures);
    s.cloudCount = std::clamp (s.cloudCount, 0, Snapshot::maxClouds);
    s.padCount = std::clamp (s.padCount, 0, 6);
}

void buildIsleTable (const Snapshot& s, IsleTable& out) noexcept
{
    out = baseSkerrows();
    const int n = std::clamp (s.thingIsleCount, 0, WorldRecord::numThings);

    for (int i = 0; i < n; ++i)
    {
        const auto& moved = s.thingIsles[i];

        if (moved.isle >= numIsles)
            continue;

        auto& row = out[moved.isle];
        // Radius, height and type stay as in the base table; a later entry for the same isle wins.
        row.x = moved.x;
        row.z = moved.z;
        row.phase = moved.phase;
    }
}

} // namespace skerrows::frame
