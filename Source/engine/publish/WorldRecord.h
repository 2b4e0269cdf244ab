#pragma once

#include <cstddef>
#include <cstdint>

namespace skerrows
{

/** The world state as one little-endian plain record: the file format of ".skerrows" files and
    the layout of the published, autosaved and staged copies. Version 3, 17,784 bytes. */
struct WorldRecord
{
    static constexpr std::uint32_t magicValue = 0x736B7231u; // "skr1"; on disk 31 72 6B 73
    static constexpr std::uint32_t currentVersion = 3;
    static constexpr int numIsles = 1007;
    static constexpr int numLegacyIsles = 457;
    static constexpr int numThings = 100;
    static constexpr std::size_t legacySize = 9560;

    struct IsleState
    {
        std::uint8_t fading, gone, zero[2];
        float timer, fade;
    };

    struct SavedThing
    {
        float x, z;
        std::int32_t isle;
        std::uint8_t found, zero[3];
    };

    struct FindRecord
    {
        float x, z, heading, dayPhase;
        std::int32_t isle, order;
    };

    struct SavedThingIsle
    {
        float x, z, phase;
        std::int32_t valid;
    };

    std::uint32_t magic;
    std::uint32_t version;
    double x, y, z;
    float heading, dayPhase, yearPhase, clock;
    std::int32_t mode, tonic, onLand, foundCount, villageExists;
    IsleState isles[numIsles];
    SavedThing things[numThings];
    FindRecord finds[numThings];
    std::int32_t pickState;
    std::uint8_t zero[4];
    SavedThingIsle thingIsles[numThings];
    double zoneAnchorX, zoneAnchorZ;
    std::uint32_t seed;
    std::int32_t homeThing;

    /** The record a loader starts from: magic, version 3, day 0.34, year 0.3, mode 1, tonic 2,
        on land, every isle {0, 0, 0, fade 1}, home thing 0, everything else 0. */
    static WorldRecord makeDefault() noexcept;

    /** Reads a file's bytes: a version-3 record, or a version-2 record converted. Returns false
        (and leaves out untouched) for any other size, magic or version, or for content that
        fails isValid(). */
    static bool fromFileBytes (const void* data, std::size_t size, WorldRecord& out) noexcept;

    /** Magic and version right, every index in range and every number finite. */
    bool isValid() const noexcept;
};

static_assert (sizeof (WorldRecord::IsleState) == 12, "IsleState is 12 bytes");
static_assert (sizeof (WorldRecord::SavedThing) == 16, "SavedThing is 16 bytes");
static_assert (sizeof (WorldRecord::FindRecord) == 24, "FindRecord is 24 bytes");
static_assert (sizeof (WorldRecord::SavedThingIsle) == 16, "SavedThingIsle is 16 bytes");
static_assert (offsetof (WorldRecord, x) == 8, "layout");
static_assert (offsetof (WorldRecord, heading) == 32, "layout");
static_assert (offsetof (WorldRecord, mode) == 48, "layout");
static_assert (offsetof (WorldRecord, villageExists) == 64, "layout");
static_assert (offsetof (WorldRecord, isles) == 68, "layout");
static_assert (offsetof (WorldRecord, things) == 12152, "layout");
static_assert (offsetof (WorldRecord, finds) == 13752, "layout");
static_assert (offsetof (WorldRecord, pickState) == 16152, "layout");
static_assert (offsetof (WorldRecord, thingIsles) == 16160, "layout");
static_assert (offsetof (WorldRecord, zoneAnchorX) == 17760, "layout");
static_assert (offsetof (WorldRecord, seed) == 17776, "layout");
static_assert (offsetof (WorldRecord, homeThing) == 17780, "layout");
static_assert (sizeof (WorldRecord) == 17784, "WorldRecord is 17,784 bytes");

} // namespace skerrows
