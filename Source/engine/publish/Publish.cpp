/*
 * Moves world state between the running tick and other threads, guarded by two one-byte locks.
 * publish() copies the game's state into the snapshot and the world record, and readSnapshot() and
 * readPublishedWorld() hand out whole copies. In the other direction stageWorld() parks a record
 * and raises worldPending, and adoptStaged() checks it, brings it into range and rebuilds the
 * running world from it. Adoption depends on its order: isles before the things that move them,
 * found flags before the village, and the tide before landing.
 */
#include "engine/Game.h"
#include "world/Skerrows.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "world/Wrap.h"

namespace skerrows
{

namespace
{
    // Holds a flag for the length of a scope. The acquire exchange pairs with the release store in
    // the destructor, so a holder sees everything the previous holder wrote. A waiter spins
    // without sleeping, so work done under the lock has to stay short.
    struct SpinLock
    {
        explicit SpinLock (std::atomic<std::uint8_t>& f) noexcept : flag (f)
        {
            while (flag.exchange (1, std::memory_order_acquire) != 0)
                std::atomic_signal_fence (std::memory_order_seq_cst);
        }

        ~SpinLock() { flag.store (0, std::memory_order_release); }

        std::atomic<std::uint8_t>& flag;
    };

    float clampTo (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

    // The fractional part in [0, 1); v is finite.
    float unitPhase (float v) noexcept
    {
        const float f = v - std::floor (v);
        // For a tiny negative v such as -1e-9 the subtraction rounds to exactly 1, which would lie
        // outside the range, so it becomes 0.
        return f < 1.0f ? f : 0.0f;
    }

    // Wrapped only when outside [0, w): a value in range is kept bit for bit.
    double inWorld (double v, double w) noexcept { return v >= 0.0 && v < w ? v : detail::wrapInto (v, w); }
    float inWorldX (float v) noexcept { return v >= 0.0f && v < (float) worldWidth ? v : wrapXf (v); }
    float inWorldZ (float v) noexcept { return v >= 0.0f && v < (float) worldDepth ? v : wrapZf (v); }

    constexpr double highestAltitude = 3000.0;   // above the flight ceiling of 2400
    constexpr double lowestAltitude = -1200.0;   // below the deepest sea floor of -1000
    constexpr float longestIsleAbsence = 300.0f; // an isle away this long moves anyway
    constexpr float largestIslePhase = 1000.0f;  // authored phases reach 169

    // Every number adoption takes from a checked record (all finite), brought into what the
    // running world holds: places and angles wrapped, the rest clamped. Values a running
    // world can have are left as they are.
    void bringIntoRange (WorldRecord& w) noexcept
    {
        w.x = inWorld (w.x, worldWidth);
        w.z = inWorld (w.z, worldDepth);
        w.y = std::clamp (w.y, lowestAltitude, highestAltitude);
        w.heading = Game::wrapAngle (w.heading);
        w.dayPhase = unitPhase (w.dayPhase);
        w.yearPhase = unitPhase (w.yearPhase);
        // The clock runs in a 600 second cycle: 1250 becomes 50, and -30 becomes 570, because fmod
        // keeps the sign of its input.
        const double clock = std::fmod ((double) w.clock, 600.0);
        w.clock = (float) (clock < 0.0 ? clock + 600.0 : clock);

        for (auto& isle : w.isles)
        {
            isle.timer = clampTo (isle.timer, 0.0f, longestIsleAbsence);
            isle.fade = clampTo (isle.fade, 0.0f, 1.0f);
        }

        for (int i = 0; i < WorldRecord::numThings; ++i)
        {
            auto& t = w.things[i];
            t.x = inWorldX (t.x);
            t.z = inWorldZ (t.z);

            auto& f = w.finds[i];
            f.x = inWorldX (f.x);
            f.z = inWorldZ (f.z);
            f.heading = Game::wrapAngle (f.heading);
            f.dayPhase = unitPhase (f.dayPhase);

            auto& ti = w.thingIsles[i];
            ti.x = inWorldX (ti.x);
            ti.z = inWorldZ (ti.z);
            ti.phase = clampTo (ti.phase, 0.0f, largestIslePhase);
        }

        w.zoneAnchorX = inWorld (w.zoneAnchorX, worldWidth);
        w.zoneAnchorZ = inWorld (w.zoneAnchorZ, worldDepth);
    }
}

void Game::readSnapshot (Snapshot& out) noexcept
{
    // Readers wait for the lock, while publish() gives up at once if it is taken, so only the
    // reading side can be delayed.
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
    // Raised while the lock is still held, so the flag never announces a half-copied record.
    // Staging again before adoption replaces the earlier record.
    worldPending.store (1);
}

void Game::publish (bool pausedNow) noexcept
{
    // One attempt only: the tick must not wait for a reader. If the lock is taken, this tick is
    // not published and readers keep the previous state until a later tick succeeds.
    if (snapshotLock.exchange (1, std::memory_order_acquire) != 0)
        return;

    auto& s = snapshot;
    s.x = x;
    s.y = altitude;
    s.z = z;
    s.time = time;
    s.heading = heading;
    s.climb = climb;
    s.bank = bank;
    s.flap = flap;
    s.wingPhase = wingPhase;
    s.wingAux = gaitPhase;
    s.singLevel = singLevel;
    s.flash = flash;
    s.foundBanner = foundBanner;
    s.onLand = onLand ? 1 : 0;
    s.walking = (onLand && longHold.load() != 0 && foundBanner <= 0.0f) ? 1 : 0;
    s.underwater = underWater ? 1 : 0;
    s.pausedTick = pausedNow ? 1 : 0;
    s.villageExists = village;
    s.pickState = pickState;
    s.mode = mode;
    s.tonic = tonic;
    s.foundCount = foundCount;
    s.yearPhase = yearPhase;
    s.season = season();
    s.snowy = snowy() ? 1 : 0;
    s.tide = terrain.tide;
    s.space = spaceTarget;

    std::memcpy (s.chordName, chordName, sizeof (s.chordName));
    s.chordName[sizeof (s.chordName) - 1] = 0;
    // An empty chord name means no pad chord is shown, so the count is 0 even if currentVoicing
    // still holds notes. Otherwise at most 6 notes fit padNotes, each limited to 0 to 127.
    if (s.chordName[0] != 0)
    {
        s.padCount = std::min<std::int32_t> (currentVoicing.count, 6);
        for (int i = 0; i < s.padCount; ++i)
            s.padNotes[i] = (std::uint8_t) std::min (std::max (currentVoicing.notes[i], 0), 127);
    }
    else
    {
        s.padCount = 0;
    }

    // While a bird is being picked the camera is reported fully zoomed and centred, whatever the
    // glide values hold.
    s.zoom = pickState ? 1.0f : zoom;
    s.camOffsetX = pickState ? 0.0f : cameraOffset[0];
    s.camOffsetZ = pickState ? 0.0f : cameraOffset[1];
    s.hintsSeen = hintsSeen.load();
    s.hintIndex = hintIndexNow (pausedNow, s.hintsSeen);

    // The two arrays have separate types and are copied as raw bytes. Equal size is checked here;
    // the order of the members has to be kept equal by hand.
    static_assert (sizeof (s.isleStates) == sizeof (isleStates), "isle states share their layout");
    std::memcpy (s.isleStates, isleStates, sizeof (s.isleStates));

    // Entries are packed without gaps, and each thing adds at most one, so the array of numThings
    // cannot overflow.
    s.thingIsleCount = 0;
    for (int i = 0; i < numThings; ++i)
    {
        const auto& t = things[i];
        auto& out = s.things[i];
        out.x = t.x;
        out.z = t.z;
        out.found = t.found;
        out.kind = (std::uint8_t) t.kind;
        out.order = (std::uint8_t) std::min (std::max (t.foundOrder, 0), 255);
        out.height = 0.0f;

        const double dx = wrapDx (t.x, x), dz = wrapDz (t.z, z);
        // The height is worked out only for unfound things within 600 of the player, as the
        // terrain answers only nearby. The others keep 0.
        if (! t.found && dx * dx + dz * dz < 600.0 * 600.0)
            out.height = thingY (i);

        // An isle of -1, or one beyond the authored isles, adds no entry; the test also guards the
        // index into isles.
        if (t.isle >= 0 && t.isle < numAuthoredIsles)
        {
            auto& ti = s.thingIsles[s.thingIsleCount++];
            ti.isle = (std::uint16_t) t.isle;
            ti.zero = 0;
            ti.x = isles[(size_t) t.isle].x;
            ti.z = isles[(size_t) t.isle].z;
            ti.phase = isles[(size_t) t.isle].phase;
        }
    }

    s.birdCount = 0;
    for (int i = 0; i < modeBirdCount && s.birdCount < Snapshot::maxBirds; ++i)
    {
        const auto& b = modeBirds[i];
        // The bird of the current mode is left out except during picking. Skipped birds take no
        // slot, so the index in s.birds differs from the one in modeBirds.
        if (b.species == mode && ! pickState)
            continue;
        // The values follow the member order of Snapshot::Bird, so a reordered struct would need
        // both initialisers changed.
        s.birds[s.birdCount++] = { (float) b.x, b.altitude, (float) b.z, b.heading, b.flap, b.wingPhase,
                                   b.gaitPhase, b.grounded, b.walking, (std::uint8_t) b.species };
    }
    // Village birds take the slots left under the shared limit of maxBirds. They are reported as
    // grounded, with a fixed flap and wing phase.
    if (village)
        for (int i = 0; i < villageBirdCount && s.birdCount < Snapshot::maxBirds; ++i)
        {
            const auto& b = villageBirds[i];
            s.birds[s.birdCount++] = { (float) b.x, b.altitude, (float) b.z, b.heading, 0.05f, 0.0f,
                                       b.gaitPhase, 1, b.walking, (std::uint8_t) b.species };
        }

    publishWorldUpdate (s);

    // Filled under the same lock as the snapshot, so both describe the same tick.
    auto& w = publishedWorld;
    w.version = WorldRecord::currentVersion;
    w.x = x;
    w.y = altitude;
    w.z = z;
    w.heading = heading;
    w.dayPhase = dayPhase;
    w.yearPhase = yearPhase;
    w.clock = clock;
    w.mode = mode;
    w.tonic = tonic;
    w.onLand = onLand ? 1 : 0;
    w.foundCount = foundCount;
    w.villageExists = village ? 1 : 0;
    std::memcpy (w.isles, isleStates, sizeof (w.isles));
    for (int i = 0; i < numThings; ++i)
    {
        const auto& t = things[i];
        w.things[i] = { t.x, t.z, t.isle, (std::uint8_t) (t.found ? 1 : 0), { 0, 0, 0 } };
        w.finds[i] = { t.foundX, t.foundZ, t.foundHeading, t.foundDay, t.foundIsle, t.foundOrder };
        // Unlike the packed list in the snapshot, this array is indexed by thing, and the last
        // member marks whether the entry holds an isle's place.
        if (t.isle >= 0 && t.isle < numAuthoredIsles)
            w.thingIsles[i] = { isles[(size_t) t.isle].x, isles[(size_t) t.isle].z, isles[(size_t) t.isle].phase, 1 };
        else
            w.thingIsles[i] = { 0.0f, 0.0f, 0.0f, 0 };
    }
    w.pickState = pickState ? 1 : 0;
    w.zoneAnchorX = zoneAnchor[0];
    w.zoneAnchorZ = zoneAnchor[1];
    w.seed = worldSeed;
    w.homeThing = homeThing;

    // The release store makes all the writes above visible to the next reader that takes the lock.
    snapshotLock.store (0, std::memory_order_release);
}

// Picks the hint to show, or -1 for none. On land the bits 1, 2 and 4 are tested in that order, in
// the air only bit 8. With seen at 7 there is no hint on land, but hint 3 in flight.
std::int32_t Game::hintIndexNow (bool pausedNow, std::int32_t seen) const noexcept
{
    // During a glide zoom runs from 1 to -1, so a hint waits until the camera has nearly arrived
    // at -0.9.
    if (pausedNow || pickState || zoom > 0.2f || (zoom > -0.9f && gliding) || foundBanner > 0.0f)
        return -1;

    if (onLand)
    {
        if ((seen & 1) == 0) return 0;
        if ((seen & 2) == 0) return 1;
        if ((seen & 4) == 0) return 2;
        return -1;
    }

    return (seen & 8) == 0 ? 3 : -1;
}

// Takes no lock itself, yet reads and rewrites stagedWorld, so the caller has to hold stagedLock
// throughout. A record that fails the check leaves the running world untouched.
void Game::adoptStaged() noexcept
{
    const auto& s = stagedWorld;
    if (s.magic != WorldRecord::magicValue || s.version != WorldRecord::currentVersion || ! s.isValid())
        return;

    // s refers to stagedWorld, so everything below reads the corrected values. The finite check
    // has to come first, since wrapping and clamping cannot repair a NaN.
    bringIntoRange (stagedWorld);

    setPadOff();

    // Isles back to the base table, then the saved states.
    isles = baseSkerrows();
    std::memcpy (isleStates, s.isles, sizeof (isleStates));

    // Things and their finds; moved isles follow their things.
    for (int i = 0; i < numThings; ++i)
    {
        auto& t = things[i];
        t.x = s.things[i].x;
        t.z = s.things[i].z;
        t.isle = s.things[i].isle;
        t.found = s.things[i].found != 0 ? 1 : 0;
        t.foundX = s.finds[i].x;
        t.foundZ = s.finds[i].z;
        t.foundHeading = s.finds[i].heading;
        t.foundDay = s.finds[i].dayPhase;
        t.foundIsle = s.finds[i].isle;
        t.foundOrder = s.finds[i].order;

        const auto& ti = s.thingIsles[i];
        // isValid() accepts isles up to numIsles - 1, but only authored ones take a saved place.
        if (ti.valid != 0 && t.isle >= 0 && t.isle < numAuthoredIsles)
        {
            auto& row = isles[(size_t) t.isle];
            row.x = wrapXf (ti.x);
            row.z = wrapZf (ti.z);
            row.phase = ti.phase;
        }
    }

    // A homeThing of -1 marks a record converted from version 2, which carries no seed or anchor.
    // It gets seed 0, home thing 0 and the legacy anchor.
    if (s.homeThing >= 0)
    {
        worldSeed = s.seed;
        homeThing = s.homeThing;
        zoneAnchor[0] = s.zoneAnchorX;
        zoneAnchor[1] = s.zoneAnchorZ;
    }
    else
    {
        worldSeed = 0;
        homeThing = 0;
        zoneAnchor[0] = legacyAnchor[0];
        zoneAnchor[1] = legacyAnchor[1];
    }
    applyDensity();

    // Counted again from the flags, so the record's own foundCount and villageExists cannot
    // contradict the things.
    foundCount = 0;
    for (const auto& t : things)
        foundCount += t.found ? 1 : 0;

    if (foundCount == numThings)
    {
        village = 1;
        // The saved state of the village isle is overruled in both branches, so the isle is
        // present exactly when all things are found.
        isleStates[villageIsle].gone = 0;
        makeVillage();
    }
    else
    {
        village = 0;
        isleStates[villageIsle].gone = 1;
        villageBirdCount = 0;
    }

    dayPhase = s.dayPhase;
    yearPhase = s.yearPhase;
    clock = s.clock;

    // The sea level follows the adopted clock before the ground is measured below.
    {
        const double c = std::fmod ((double) clock, 600.0);
        tideClock = c < 0.0 ? c + 600.0 : c;
        // The position within the current quarter of the year: 0.3 gives 1.2 and so 0.2. The range
        // is then about 1.96, and a clock of 150, a quarter of the cycle, puts the tide at that
        // height.
        seasonPhase = yearPhase * 4.0f - std::floor (yearPhase * 4.0f);
        const float range = 1.5f + 1.5f * std::fabs (std::cos (6.2832f * seasonPhase));
        tide = range * (float) std::sin ((double) 6.2832f * tideClock / 600.0);
        terrain.tide = tide;
    }

    // isValid() does not check mode or tonic, so they are limited here: mode to 0 to 6, tonic into
    // one octave, where -1 becomes 11.
    mode = s.mode < 0 ? 0 : (s.mode > 6 ? 6 : s.mode);
    tonic = ((s.tonic % 12) + 12) % 12;
    birdRequest.store (mode);
    tonicRequest.store (tonic);
    pickSeenMode = mode; // an adopted mode is not a request to pick that bird

    // Landing comes first in every case; a record saved in flight then clears onLand and takes
    // back its own altitude.
    landAt (wrapX (s.x), wrapZ (s.z));
    if (s.onLand == 0)
    {
        onLand = false;
        altitude = s.y;
    }

    heading = s.heading;
    foundBanner = 0.0f;

    pickState = s.pickState != 0 ? 1 : 0;
    zoom = pickState ? 1.0f : 0.0f;
    cameraOffset[0] = cameraOffset[1] = 0.0f;
    gliding = 0;
    clearChordName();

    // Spreads the birds around the player on a widening spiral, about 51 degrees apart, at
    // distances 350, 440, 530 and so on.
    if (! pickState)
        for (int i = 0; i < modeBirdCount; ++i)
        {
            auto& b = modeBirds[i];
            const double a = 0.4 + 6.283 * i / 7.0;
            const double r = 350.0 + 90.0 * i;
            // The inner fmod can be negative, so a width is added and fmod applied again: -250
            // becomes 62750, and a positive value is brought back below 63000.
            b.x = std::fmod (std::fmod (x + r * std::sin (a), 63000.0) + 63000.0, 63000.0);
            b.z = std::fmod (std::fmod (z + r * std::cos (a), 42000.0) + 42000.0, 42000.0);
            b.altitude = b.cruise;
            b.grounded = 0;
            b.walking = 0;
        }

    isleSoundsOff();
}

} // namespace skerrows
