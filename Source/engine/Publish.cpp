/*
 * Passes game state out through two published records and takes a saved world back in through a
 * staged one. publish() fills the snapshot and the world record under one lock, so the two readers
 * cannot catch it halfway. stageWorld() stores a record and raises worldPending, and adoptStaged()
 * turns that record into live state.
 */
#include "engine/Game.h"

#include <cmath>
#include <cstring>

namespace skerrows
{

namespace
{
    struct SpinLock
    {
        explicit SpinLock (std::atomic<std::uint8_t>& f) noexcept : flag (f)
        {
            // exchange() returns the old value, so reading 0 means the flag was free and is now
            // held here.
            while (flag.exchange (1, std::memory_order_acquire) != 0)
                std::atomic_signal_fence (std::memory_order_seq_cst);
        }

        ~SpinLock() { flag.store (0, std::memory_order_release); }

        std::atomic<std::uint8_t>& flag;
    };
}

void Game::readSnapshot (Snapshot& out) noexcept
{
    SpinLock lock (snapshotLock);
    std::memcpy (&out, &snapshot, sizeof (Snapshot));
}

void Game::readPublishedWorld (WorldRecord& out) noexcept
{
    SpinLock lock (snapshotLock);
    std::memcpy (&out, &publishedWorld, sizeof (WorldRecord));
}

void Game::stageWorld (const WorldRecord& record) noexcept
{
    SpinLock lock (stagedLock);
    std::memcpy (&stagedWorld, &record, sizeof (WorldRecord));
    worldPending.store (1);
}

void Game::publish (bool pausedNow) noexcept
{
    // One try instead of a spin: if a reader holds the lock, this publish is skipped and the
    // earlier values stay.
    if (snapshotLock.exchange (1, std::memory_order_acquire) != 0)
        return;

    auto& s = snapshot;
    s.x = x;
    s.y = altitude;
    s.z = z;
    s.time = time;
    s.onLand = onLand ? 1 : 0;
    s.underwater = underWater ? 1 : 0;
    s.pausedTick = pausedNow ? 1 : 0;
    s.mode = mode;
    s.tonic = tonic;
    s.yearPhase = yearPhase;
    // Phase 0.6 gives 2; phase -0.1 floors to -1 and wraps to 3.
    s.season = ((int) std::floor (yearPhase * 4.0f) % 4 + 4) % 4;
    s.space = spaceTarget;
    s.hintsSeen = hintsSeen.load();
    s.hintIndex = -1;
    s.chordName[sizeof (s.chordName) - 1] = 0;

    auto& w = publishedWorld;
    w.version = WorldRecord::currentVersion;
    w.x = x;
    w.y = altitude;
    w.z = z;
    w.mode = mode;
    w.tonic = tonic;
    w.onLand = onLand ? 1 : 0;

    snapshotLock.store (0, std::memory_order_release);
}

void Game::adoptStaged() noexcept
{
    const auto& s = stagedWorld;
    if (s.magic != WorldRecord::magicValue || s.version != WorldRecord::currentVersion)
        return;

    setPadOff();

    mode = s.mode < 0 ? 0 : (s.mode > 6 ? 6 : s.mode);
    tonic = ((s.tonic % 12) + 12) % 12;
    birdRequest.store (mode);
    tonicRequest.store (tonic);

    if (std::isfinite (s.x) && std::isfinite (s.z))
    {
        // -10 becomes 62990; the outer fmod folds 63010 back to 10.
        x = std::fmod (std::fmod (s.x, 63000.0) + 63000.0, 63000.0);
        z = std::fmod (std::fmod (s.z, 42000.0) + 42000.0, 42000.0);
    }
    onLand = s.onLand != 0;
    if (! onLand && std::isfinite (s.y))
        altitude = s.y;
}

} // namespace skerrows
