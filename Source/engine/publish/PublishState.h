#pragma once

#include <atomic>
#include <cstdint>

#include "engine/publish/Snapshot.h"
#include "engine/publish/WorldRecord.h"

namespace skerrows
{

/** What the game publishes and what it is handed: the snapshot and world record of the last
    tick, and a loaded world waiting for adoption, with the flags that guard them. */
struct PublishState
{
    /** Published at the end of every tick under snapshotLock; readers copy them whole. */
    Snapshot snapshot {};
    WorldRecord publishedWorld {};

    /** A loaded world waiting for adoption, under stagedLock with worldPending. */
    WorldRecord stagedWorld {};

    std::atomic<std::uint8_t> snapshotLock { 0 };
    std::atomic<std::uint8_t> stagedLock { 0 };
    std::atomic<std::uint8_t> worldPending { 0 };
};

} // namespace skerrows
