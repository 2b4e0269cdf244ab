/*
 * Builds the isle tables and decides which one a thread reads. buildSkerrows copies the authored
 * rows, adds the village isle, then scatters islets over a jittered grid, keeping a candidate when
 * it is far enough from the isles already in the table. skerrowsNow answers with the thread's
 * bound table or falls back to the shared base table, and SkerrowsBinding swaps that thread-local
 * pointer for the length of a scope.
 */
#include "world/Skerrows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "world/Wrap.h"

namespace skerrows
{

namespace
{

thread_local const IsleTable* boundTable = nullptr;

// lowbias32, low 24 bits over 2^24: a float in [0, 1).
float unitHash (std::uint32_t v) noexcept
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    // 24 bits fit a float exactly, so the largest result stays below 1 instead of rounding up to
    // it.
    return (float) (v & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

// 45 by 30 cells of 1400 units cover the 63000 by 42000 world exactly.
constexpr int isletColumns = 45;
constexpr int isletCells = 45 * 30;
constexpr float isletCell = 1400.0f;

// Draws the islet's type, size and phase from hashes of c + 3 to c + 6; the caller has used c + 1
// and c + 2 for the position.
Island makeIslet (std::uint32_t c, float px, float pz) noexcept
{
    Island s;
    s.x = px;
    s.z = pz;
    s.phase = 0.5f + 6.0f * unitHash (c + 5u);

    const float u3 = unitHash (c + 3u);
    const float u4 = unitHash (c + 4u);
    const float u6 = unitHash (c + 6u);

    auto set = [&s] (IsleType type, float height, float radius)
    {
        s.type = (std::int32_t) type;
        s.height = height;
        s.radius = radius;
    };

    // The two ice bands are 5200 deep and meet across the z seam. Elsewhere u3 picks the branch,
    // so heights come from u6, which still spans [0, 1).
    if (pz < 5200.0f || pz > 36800.0f)  set (IsleType::iceField, 3.0f + 3.0f * u3, 45.0f + 55.0f * u4);
    else if (u3 < 0.3f)                 set (IsleType::rocks, 20.0f + 26.0f * u6, 35.0f + 40.0f * u4);
    else if (u3 < 0.5f)                 set (IsleType::rocks, 55.0f + 40.0f * u6, 20.0f + 14.0f * u4);
    else if (u3 < 0.75f)                set (IsleType::sandbar, 1.8f + 1.4f * u6, 60.0f + 70.0f * u4);
    else                                set (IsleType::forest, 14.0f + 14.0f * u6, 45.0f + 45.0f * u4);

    return s;
}

} // namespace

void buildSkerrows (const float (&authored)[numAuthoredIsles][5], IsleTable& out) noexcept
{
    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        const float* row = authored[i];
        // The clamp keeps type a valid index into the six height factors.
        const int type = std::min (std::max ((int) row[3], 0), 5);

        Island& s = out[(size_t) i];
        s.x = row[0];
        s.z = row[1];
        s.radius = row[2];
        s.phase = 0.37f * row[4] + 0.5f;
        // For example, radius 320 with type 4 gives 320 / 160 * 220 = 440.
        s.height = row[2] / 160.0f * kHeightFactor[type];
        s.type = type;
    }

    // Must be in place before the islets, because their clearance test reads this row.
    out[villageIsle] = { 4800.0f, 15900.0f, 270.0f, 2.2f, 20.0f, (std::int32_t) IsleType::forest };

    int placed = 0;

    for (std::uint32_t pass = 0; pass < 3 && placed < numIslets; ++pass)
    {
        for (int k = 0; k < isletCells && placed < numIslets; ++k)
        {
            // 7919 shares no factor with 1350, so b runs through a permutation: 13, 1182, 1001 and
            // so on.
            const int b = (7919 * k + 13) % isletCells;   // each pass visits every cell once
            // The pass enters the key, so a cell that failed earlier is tried again at another
            // spot.
            const std::uint32_t c = 977u * pass + 2654435761u * (std::uint32_t) b;

            // The jitter stays within 0.15 to 0.85 of the cell. Points in adjacent cells can still
            // be only 420 apart, hence the islet test below.
            const float px = ((float) (b % isletColumns) + 0.15f + 0.7f * unitHash (c + 1u)) * isletCell;
            const float pz = ((float) (b / isletColumns) + 0.15f + 0.7f * unitHash (c + 2u)) * isletCell;

            bool clear = true;

            for (int j = 0; j <= villageIsle && clear; ++j)
            {
                const Island& s = out[(size_t) j];
                const double margin = (double) s.radius + (j == villageIsle ? 900.0 : 620.0);
                clear = wrappedDistance (s.x, s.z, px, pz) > margin;
            }

            for (int j = firstIslet; j < firstIslet + placed && clear; ++j)
                clear = wrappedDistance (out[(size_t) j].x, out[(size_t) j].z, px, pz) > 520.0;

            if (clear)
                out[(size_t) (firstIslet + placed++)] = makeIslet (c, px, pz);
        }
    }

    for (int j = firstIslet + placed; j < numIsles; ++j)
        out[(size_t) j] = { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, (std::int32_t) IsleType::rocks };
}

const IsleTable& baseSkerrows() noexcept
{
    // A function-local static is built once even when several threads arrive together.
    static const IsleTable table = []
    {
        IsleTable t {};
        buildSkerrows (kSkerrows, t);
        return t;
    }();

    return table;
}

const IsleTable& skerrowsNow() noexcept
{
    return boundTable != nullptr ? *boundTable : baseSkerrows();
}

SkerrowsBinding::SkerrowsBinding (const IsleTable& table) noexcept
    : previous (boundTable)
{
    boundTable = &table;
}

// Destroying an outer binder before an inner one would let the inner one put the outer's table
// back after its scope.
SkerrowsBinding::~SkerrowsBinding()
{
    boundTable = previous;
}

} // namespace skerrows
