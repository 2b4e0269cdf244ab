#pragma once

#include "engine/publish/Snapshot.h"
#include "world/Island.h"

namespace skerrows::frame
{

/** Holds every count of a snapshot copy within its array (thing isles, birds, creatures,
    weather cells), so that nothing after the copy can index past an array. The snapshot may
    carry a loaded world file's values. */
void holdCounts (Snapshot& s) noexcept;

/** The frame's isle table: the base table with the snapshot's moved thing isles applied.
    Entries whose isle row lies outside the table are ignored. */
void buildIsleTable (const Snapshot& s, IsleTable& out) noexcept;

} // namespace skerrows::frame
