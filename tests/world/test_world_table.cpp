/*
 * Guards the world's fixed data: the isle table that buildSkerrows derives from kSkerrows and
 * baseSkerrows shares, and the kThings rows. The isle table holds the authored rows, then the
 * village, then the islets from firstIslet on, and the islets are placed by hashing cell numbers
 * and rejecting spots too near what already stands. The tests check the whole table by a byte
 * hash, each part by its own rule, and the first call under two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "world/Skerrows.h"
#include "world/Things.h"
#include "world/Wrap.h"

using namespace skerrows;

namespace
{

// Folds the bytes in memory order, xor before multiply, with unsigned wrap-around. The result
// depends on the layout of Island and on the start value, so changing either changes the recorded
// hash even when the isles are the same.
std::uint64_t fnv1a (const void* data, size_t size)
{
    std::uint64_t h = 1469598103934665603ull;

    for (size_t i = 0; i < size; ++i)
    {
        h ^= static_cast<const unsigned char*> (data)[i];
        h *= 1099511628211ull;
    }

    return h;
}

// Mixes the bits and keeps the low 24, which a float holds exactly, so the result lies in [0, 1):
// the largest is 16777215 / 16777216. An input of 0 gives 0.
float lowbias (std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return (float) (v & 0xFFFFFFu) / 16777216.0f;
}

// Takes the shorter way round on both axes, so isles at x 100 and 62900 are 200 apart.
double distance (double ax, double az, double bx, double bz)
{
    return std::hypot (wrapDx (ax, bx), wrapDz (az, bz));
}

} // namespace

TEST (WorldTable, BaseTableIsTheSameOnEveryRun)
{
    const IsleTable& t = baseSkerrows();

    // A change here is a change of the world every saved file and every thing layout depend on.
    EXPECT_EQ (fnv1a (t.data(), sizeof (Island) * t.size()), 0x7701d2bb892fed74ull);

    auto fresh = std::make_unique<IsleTable>();
    buildSkerrows (kSkerrows, *fresh);
    EXPECT_EQ (std::memcmp (fresh->data(), t.data(), sizeof (IsleTable)), 0);
}

TEST (WorldTable, BuiltOnceWhenTwoThreadsAskAtOnce)
{
    // Run alone (one test per process), so this is the table's first call.
    std::atomic<int> ready { 0 };
    const IsleTable* seen[2] {};

    auto ask = [&] (int k)
    {
        ready.fetch_add (1);
        // Each thread waits here until both have arrived, so the two calls start close together.
        // Without the wait one thread could finish building before the other begins.
        while (ready.load() < 2) {}
        seen[k] = &baseSkerrows();
    };

    std::thread a (ask, 0), b (ask, 1);
    a.join();
    b.join();

    ASSERT_EQ (seen[0], seen[1]);

    auto fresh = std::make_unique<IsleTable>();
    buildSkerrows (kSkerrows, *fresh);
    EXPECT_EQ (std::memcmp (fresh->data(), seen[0]->data(), sizeof (IsleTable)), 0);
}

TEST (WorldTable, AuthoredRowsVillageAndTellingRows)
{
    const IsleTable& t = baseSkerrows();

    for (int i = 0; i < numAuthoredIsles; ++i)
    {
        const float* row = kSkerrows[i];
        const Island& s = t[(size_t) i];
        ASSERT_EQ (s.x, row[0]);
        ASSERT_EQ (s.z, row[1]);
        ASSERT_EQ (s.radius, row[2]);
        ASSERT_EQ (s.type, (int) row[3]);
        // The last column repeats the row number modulo 97: row 455 holds 67, which makes its
        // phase 0.37 * 67 + 0.5 = 25.29.
        ASSERT_EQ ((int) row[4], i % 97) << i;
        ASSERT_EQ (s.phase, 0.37f * row[4] + 0.5f);
        // Height scales from a radius of 160, so row 0 with radius 120 gets three quarters of its
        // type's factor.
        ASSERT_EQ (s.height, row[2] / 160.0f * kHeightFactor[s.type]);
    }

    const Island& v = t[villageIsle];
    EXPECT_EQ (v.x, 4800.0f);
    EXPECT_EQ (v.z, 15900.0f);
    EXPECT_EQ (v.radius, 270.0f);
    EXPECT_EQ (v.phase, 2.2f);
    EXPECT_EQ (v.height, 20.0f);
    EXPECT_EQ (v.kind(), IsleType::forest);

    const float row0[] = { 1172, 2649, 120, 3, 0 };
    const float row1[] = { 2338, 1918, 167, 3, 1 };
    const float row455[] = { 55995, 41695, 208, 3, 67 };
    EXPECT_TRUE (std::equal (row0, row0 + 5, kSkerrows[0]));
    EXPECT_TRUE (std::equal (row1, row1 + 5, kSkerrows[1]));
    EXPECT_TRUE (std::equal (row455, row455 + 5, kSkerrows[455]));
    EXPECT_EQ (kSkerrows[65][3], 0.0f);
    for (int i = 0; i < 65; ++i)
        EXPECT_NE (kSkerrows[i][3], 0.0f);
}

TEST (WorldTable, IsletsFollowTheirPlacementRule)
{
    const IsleTable& t = baseSkerrows();
    int standing = 0;

    for (int j = firstIslet; j < numIsles; ++j)
    {
        const Island& s = t[(size_t) j];

        // A zero radius marks a slot with no islet; such a slot must still carry these defaults.
        if (s.radius == 0.0f)
        {
            EXPECT_EQ (s.phase, 1.0f);
            EXPECT_EQ (s.kind(), IsleType::rocks);
            continue;
        }

        ++standing;
        SCOPED_TRACE (j);

        // Inside the middle 70% of its 1400-unit cell on both axes.
        for (float p : { s.x, s.z })
        {
            const float inCell = std::fmod (p, 1400.0f) / 1400.0f;
            EXPECT_GE (inCell, 0.15f - 1e-4f);
            EXPECT_LE (inCell, 0.85f + 1e-4f);
        }

        EXPECT_GE (s.phase, 0.5f);
        EXPECT_LT (s.phase, 6.5f);

        // Both polar bands are 5200 deep, and the check works both ways: no ice field outside
        // them, no other type inside.
        const bool polar = s.z < 5200.0f || s.z > 36800.0f;
        EXPECT_EQ (polar, s.kind() == IsleType::iceField);

        switch (s.kind())
        {
            case IsleType::iceField: EXPECT_TRUE (s.height >= 3 && s.height < 6 && s.radius >= 45 && s.radius < 100); break;
            case IsleType::sandbar:  EXPECT_TRUE (s.height >= 1.8f && s.height < 3.2f && s.radius >= 60 && s.radius < 130); break;
            case IsleType::forest:   EXPECT_TRUE (s.height >= 14 && s.height < 28 && s.radius >= 45 && s.radius < 90); break;
            case IsleType::rocks:
                // Height and radius go in pairs, low and broad or tall and narrow; a rock 60 high
                // with radius 60 fails.
                EXPECT_TRUE ((s.height >= 20 && s.height < 46 && s.radius >= 35 && s.radius < 75)
                             || (s.height >= 55 && s.height < 95 && s.radius >= 20 && s.radius < 34));
                break;
            case IsleType::volcano:
            case IsleType::reef:     ADD_FAILURE() << "no islet is a volcano or a reef"; break;
        }

        for (int i = 0; i <= villageIsle; ++i)
            ASSERT_GT (distance (t[(size_t) i].x, t[(size_t) i].z, s.x, s.z), t[(size_t) i].radius + (i == villageIsle ? 900.0 : 620.0));

        for (int i = firstIslet; i < j; ++i)
            ASSERT_GT (distance (t[(size_t) i].x, t[(size_t) i].z, s.x, s.z), 520.0);
    }

    // Empty slots are passed over above, so this count is what catches a build that placed too
    // few.
    EXPECT_EQ (standing, numIslets);

    // The first islet is the first candidate of the first pass that clears the authored isles
    // and the village. Cell indices and hash inputs are unsigned 32-bit.
    for (int k = 0; k < 1350; ++k)
    {
        // 7919 shares no factor with 1350, so the walk visits every cell of the 45 by 30 grid
        // once. It starts at cell 13 (column 13, row 0), then goes to 1182 (column 12, row 26).
        const std::uint32_t b = (std::uint32_t) ((7919 * k + 13) % 1350);
        const std::uint32_t c = (std::uint32_t) ((2654435761ull * b) & 0xFFFFFFFFull);
        // Cell 13 gives an x from 18410 up to 19390. The offsets added to c give each property its
        // own draw.
        const float px = ((float) (b % 45) + 0.15f + 0.7f * lowbias (c + 1)) * 1400.0f;
        const float pz = ((float) (b / 45) + 0.15f + 0.7f * lowbias (c + 2)) * 1400.0f;

        bool clear = true;
        for (int i = 0; i <= villageIsle; ++i)
            clear = clear && distance (t[(size_t) i].x, t[(size_t) i].z, px, pz) > t[(size_t) i].radius + (i == villageIsle ? 900.0 : 620.0);

        if (! clear)
            continue;

        // Exact equality holds only while the builder does these float operations in the same
        // order.
        EXPECT_EQ (t[firstIslet].x, px);
        EXPECT_EQ (t[firstIslet].z, pz);
        EXPECT_EQ (t[firstIslet].phase, 0.5f + 6.0f * lowbias (c + 5));
        break;
    }
}

TEST (WorldTable, ThingRowsByKind)
{
    int expectedKind[numThings];

    for (int i = 0; i < numThings; ++i)
        expectedKind[i] = 0;
    for (int i = 80; i <= 85; ++i) expectedKind[i] = 1;
    for (int i = 86; i <= 89; ++i) expectedKind[i] = 2;
    for (int i = 90; i <= 91; ++i) expectedKind[i] = 3;
    for (int i : { 54, 56, 58 }) expectedKind[i] = 4;
    for (int i = 63; i <= 73; ++i) expectedKind[i] = 4;
    for (int i = 74; i <= 79; ++i) expectedKind[i] = 5;

    int shore = 0;
    for (int i = 0; i < numThings; ++i)
    {
        EXPECT_EQ (kThings[i].kind, expectedKind[i]) << i;
        EXPECT_TRUE (kThings[i].x >= 0 && kThings[i].x < 63000 && kThings[i].z >= 0 && kThings[i].z < 42000) << i;
        shore += kThings[i].kind == 0;
    }

    // The ranges above claim 32 rows, so 68 of kind 0 account for all 100.
    EXPECT_EQ (shore, 68);
    EXPECT_EQ (kThings[0].x, 11375);
    EXPECT_EQ (kThings[0].z, 28734);
    EXPECT_EQ (kThings[54].x, 42520);
    EXPECT_EQ (kThings[91].z, 15784);
    EXPECT_EQ (kThings[99].x, 57980);
    EXPECT_EQ (kThings[99].z, 22013);
}
