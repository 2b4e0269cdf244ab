#pragma once

#include <array>
#include <cstdint>

namespace skerrows
{

/** The kinds of isle, as stored in Island::type. */
enum class IsleType : std::int32_t
{
    sandbar = 0,
    forest = 1,
    rocks = 2,
    iceField = 3,
    volcano = 4,
    reef = 5
};

/** One row of the isle table. A radius of 0 marks an empty row that no query picks. */
struct Island
{
    float x = 0.0f;         // centre, 0..63000
    float z = 0.0f;         // centre, 0..42000
    float radius = 0.0f;    // mean shore radius
    float phase = 0.0f;     // turns the shore lobes and the surface undulation
    float height = 0.0f;    // peak height scale
    std::int32_t type = 0;  // an IsleType

    IsleType kind() const noexcept { return static_cast<IsleType> (type); }
};

static_assert (sizeof (Island) == 24, "Island is six 32-bit fields");

/** Per-row state kept by the owner of an isle table. Terrain reads only the gone flag. */
struct IsleState
{
    std::uint8_t visited = 0;
    std::uint8_t gone = 0;
    std::uint8_t unused[2] {};
    float timer = 0.0f;
    float fade = 1.0f;
};

static_assert (sizeof (IsleState) == 12, "IsleState is a 12-byte record");

constexpr int numIsles = 1007;
constexpr int numAuthoredIsles = 456;   // rows 0..455
constexpr int villageIsle = 456;
constexpr int firstIslet = 457;
constexpr int numIslets = numIsles - firstIslet;

using IsleTable = std::array<Island, numIsles>;

} // namespace skerrows
