/*
 * Builds, checks and loads the saved world record. fromFileBytes() uses the size to choose between
 * the current layout and the older one, fills a local record, and passes it through isValid()
 * before the caller's copy is touched. An older file is laid over makeDefault(), so fields it
 * lacks keep usable values.
 */
#include "engine/publish/WorldRecord.h"

#include <cmath>
#include <cstring>

namespace skerrows
{

namespace
{
    bool finite (float v) noexcept { return std::isfinite (v); }
    bool finite (double v) noexcept { return std::isfinite (v); }

    // Assembles the value byte by byte, so neither the alignment of the buffer nor the byte order
    // of the machine matters.
    std::uint32_t readU32 (const unsigned char* p) noexcept
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }
}

WorldRecord WorldRecord::makeDefault() noexcept
{
    WorldRecord r;
    // Clears the filler bytes too, so equal records are equal byte for byte.
    std::memset (&r, 0, sizeof (r));
    r.magic = magicValue;
    r.version = currentVersion;
    r.dayPhase = 0.34f;
    r.yearPhase = 0.3f;
    r.mode = 1;
    r.tonic = 2;
    r.onLand = 1;
    for (auto& isle : r.isles)
        isle.fade = 1.0f;
    return r;
}

bool WorldRecord::isValid() const noexcept
{
    if (magic != magicValue || version != currentVersion)
        return false;

    // Positions may lie anywhere finite (they are wrapped on adoption); altitude is bounded.
    if (! finite (x) || ! finite (z) || ! finite (y) || std::abs (y) > 1.0e6)
        return false;
    if (! finite (heading) || ! finite (dayPhase) || ! finite (yearPhase) || ! finite (clock))
        return false;
    if (! finite (zoneAnchorX) || ! finite (zoneAnchorZ))
        return false;
    // -1 is allowed because it marks a converted version-2 record.
    if (homeThing < -1 || homeThing >= numThings)
        return false;
    // Flags count as set when non-zero; only indices and numbers can do harm.
    for (const auto& isle : isles)
        if (! finite (isle.timer) || ! finite (isle.fade))
            return false;

    for (int i = 0; i < numThings; ++i)
    {
        const auto& t = things[i];
        if (! finite (t.x) || ! finite (t.z) || t.isle < -1 || t.isle >= numIsles)
            return false;

        const auto& f = finds[i];
        if (! finite (f.x) || ! finite (f.z) || ! finite (f.heading) || ! finite (f.dayPhase))
            return false;
        // Orders count from 1, with 0 for not found, so numThings itself is valid.
        if (f.isle < -1 || f.isle >= numIsles || f.order < 0 || f.order > numThings)
            return false;

        const auto& ti = thingIsles[i];
        if (! finite (ti.x) || ! finite (ti.z) || ! finite (ti.phase))
            return false;
    }

    return true;
}

bool WorldRecord::fromFileBytes (const void* data, std::size_t size, WorldRecord& out) noexcept
{
    // The two header words need 8 bytes before anything else can be judged.
    if (data == nullptr || size < 8)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const std::uint32_t fileMagic = readU32 (bytes);
    const std::uint32_t fileVersion = readU32 (bytes + 4);

    if (fileMagic != magicValue)
        return false;

    WorldRecord r;

    if (size == sizeof (WorldRecord))
    {
        if (fileVersion != currentVersion)
            return false;
        std::memcpy (&r, bytes, sizeof (r));
    }
    else if (size == legacySize)
    {
        if (fileVersion != 2)
            return false;

        r = makeDefault();
        // Bytes 8 to 67, from x to villageExists, lie at the same offsets in both versions. The
        // header is skipped, so r keeps the current version.
        std::memcpy (reinterpret_cast<unsigned char*> (&r) + 8, bytes + 8, 60);
        // Only the first byte of each 12-byte row is carried over; timer stays 0 and fade 1. The
        // rows end at 68 + 457 * 12 = 5552, where the things begin.
        for (int i = 0; i < numLegacyIsles; ++i)
            r.isles[i].fading = bytes[68 + 12 * i] != 0 ? 1 : 0;
        std::memcpy (r.things, bytes + 5552, sizeof (r.things));
        std::memcpy (r.finds, bytes + 7152, sizeof (r.finds));
        std::int32_t pick;
        std::memcpy (&pick, bytes + 9552, 4);
        r.pickState = pick;
        r.zoneAnchorX = r.zoneAnchorZ = 0.0;
        r.seed = 0;
        // Tells adoptStaged() to use the legacy anchor.
        r.homeThing = -1;
    }
    else
    {
        return false;
    }

    if (! r.isValid())
        return false;

    out = r;
    return true;
}

} // namespace skerrows
