/*
 * Checks the landmarks derived from isle rows: landmarksOf fills a caller's array for one row of
 * the currently bound table and returns the count, while homeLandmarks fills the village's fixed
 * set and homeLandmarkSet hands out one shared copy of it. A sweep over every row tests the
 * general rules, and a few chosen rows pin exact results. Arrays with a spare marked entry reveal
 * a write past the end. Distances are taken across the world's seams, since an isle near an edge
 * can have landmarks on the other side.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "world/Landmarks.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

using namespace skerrows;

namespace
{
    double distanceTo (const Landmark& lm, const Island& s)
    {
        return std::hypot (wrapDx (lm.x, s.x), wrapDz (lm.z, s.z));
    }

    // Relies on the special kinds being numbered in one run from lighthouse to wreck; a kind
    // inserted between them would count as special.
    bool isSpecial (const Landmark& lm) { return lm.kind >= landmarkLighthouse && lm.kind <= landmarkWreck; }
}

TEST (WorldLandmarks, CountsAndKindsOverEveryRow)
{
    const auto& table = baseSkerrows();
    int specials = 0, forestIslets = 0, empty = 0;

    for (int row = 0; row < numIsles; ++row)
    {
        const Island& s = table[(size_t) row];
        SCOPED_TRACE ("row " + std::to_string (row));

        Landmark out[maxIsleLandmarks + 2];
        out[maxIsleLandmarks].kind = -99;    // guard
        const int n = landmarksOf (row, out);
        EXPECT_EQ (out[maxIsleLandmarks].kind, -99) << "wrote past the room it was given";

        if (s.radius <= 0.0f)
        {
            EXPECT_EQ (n, 0);
            ++empty;
            continue;
        }

        int special = 0;
        for (int i = 0; i < n; ++i)
            special += isSpecial (out[i]) ? 1 : 0;
        ASSERT_LE (special, 1);
        if (special)
        {
            EXPECT_TRUE (isSpecial (out[n - 1])) << "the special comes last";
        }
        specials += special;
        // As a special comes last, the ordinary landmarks keep the indices from 0 to ordinary - 1,
        // which the kind rule below depends on.
        const int ordinary = n - special;

        if (row >= firstIslet)
        {
            EXPECT_EQ (special, 0) << "no islet has a special";
            if (s.kind() == IsleType::forest)
            {
                ++forestIslets;
                EXPECT_TRUE (ordinary == 3 || ordinary == 4) << ordinary;
            }
            else
            {
                EXPECT_TRUE (ordinary == 1 || ordinary == 2) << ordinary;
            }
        }
        else
        {
            EXPECT_GE (ordinary, 4);
            // The count grows by one for each full 60 of radius, plus a variable part of at most 3
            // on top of the base of 4. A radius of 120 thus allows 3 + 2 + 4 = 9, and the cap of
            // 13 is reached at 360.
            EXPECT_LE (ordinary, std::min (3 + (int) (s.radius / 60.0f) + 4, 13));
            if (s.kind() == IsleType::iceField)
            {
                EXPECT_EQ (special, 0) << "no ice field has a special";
            }
        }

        for (int i = 0; i < n; ++i)
        {
            const Landmark& lm = out[i];
            EXPECT_GE (lm.x, 0.0f); EXPECT_LT (lm.x, 63000.0f);
            EXPECT_GE (lm.z, 0.0f); EXPECT_LT (lm.z, 42000.0f);
            // The slack of 0.01 covers float rounding: near 63000 neighbouring floats are about
            // 0.004 apart.
            EXPECT_LE (distanceTo (lm, s), 0.8 * s.radius + 0.01);
            EXPECT_GE (lm.variant, 0); EXPECT_LE (lm.variant, 4);
            EXPECT_EQ (lm.index, 0);

            if (isSpecial (lm))
            {
                // A special carries its kind number as its size, so the size range for ordinary
                // landmarks does not apply.
                EXPECT_EQ (lm.size, (float) lm.kind);
                continue;
            }

            EXPECT_GE (lm.size, 3.5f); EXPECT_LT (lm.size, 8.5f);
            EXPECT_GE (lm.scale, 0.75f); EXPECT_LE (lm.scale, 1.35f);

            // Each isle type has its own kind, with rocks among trees, vents and driftwood.
            const int own[6] = { landmarkDriftwood, landmarkTree, landmarkRock, landmarkIce, landmarkVent, landmarkCoral };
            // On a sandbar every third landmark is a rock (indices 2, 5, 8), on a forest or
            // volcano every fourth (3, 7, 11). Elsewhere the isle's own kind is used throughout,
            // looked up by s.type, so the order of own must follow the numbering of IsleType.
            const bool rockAllowed = s.kind() == IsleType::sandbar ? i % 3 == 2
                                   : (s.kind() == IsleType::forest || s.kind() == IsleType::volcano) ? i % 4 == 3 : false;
            EXPECT_EQ (lm.kind, rockAllowed ? (int) landmarkRock : own[s.type]) << i;
        }
    }

    EXPECT_GT (specials, 30);
    EXPECT_GT (forestIslets, 10);
    EXPECT_LT (empty, 550);
}

TEST (WorldLandmarks, TellingRows)
{
    struct Case { int row; int count; int lastKind; };
    // The two rows with a stated radius fit 4 + floor(radius / 60) + floor(7 phase) mod 4: row 0
    // gives 4 + 2 + 3 = 9 and row 76 gives 4 + 3 + 0 = 7. A special adds one to the count and
    // becomes the last kind.
    const Case cases[] = {
        { 0, 9, landmarkIce },          // ice field, phase 0.5, radius 120
        { 1, 8, landmarkIce },
        { 76, 7, landmarkTree },        // forest of radius 206: floor(7 phase) mod 4 = 0
        { 90, 6, landmarkRock },
        { 135, 8, landmarkLighthouse }, // volcano: round(100 phase) mod 8 = 0
        { 194, 10, landmarkJetty },     // reef: round(100 phase) mod 8 = 2
        { villageIsle, 11, landmarkTree }, // round(220) mod 8 = 4: no special
    };

    for (const auto& c : cases)
    {
        Landmark out[maxIsleLandmarks];
        const int n = landmarksOf (c.row, out);
        EXPECT_EQ (n, c.count) << c.row;
        if (n > 0)
        {
            EXPECT_EQ (out[n - 1].kind, c.lastKind) << c.row;
        }
    }

    Landmark out[maxIsleLandmarks];
    EXPECT_EQ (landmarksOf (-1, out), 0);
    EXPECT_EQ (landmarksOf (numIsles, out), 0);
    EXPECT_EQ (landmarksOf (0, nullptr), 0);
}

TEST (WorldLandmarks, AMovedIsleTakesItsLandmarksAlong)
{
    auto table = std::make_unique<IsleTable> (baseSkerrows());
    const int row = 135;

    Landmark before[maxIsleLandmarks], after[maxIsleLandmarks];
    // Must run before the binding below, while this thread still reads the base table.
    const int n = landmarksOf (row, before);

    (*table)[row].x = 62990.0f;    // across the seam from its old place
    (*table)[row].z = 5.0f;
    const SkerrowsBinding binding (*table);
    ASSERT_EQ (landmarksOf (row, after), n);

    const Island& old = baseSkerrows()[row];
    const Island& moved = (*table)[row];
    for (int i = 0; i < n; ++i)
    {
        // Offsets from the isle are compared, not positions: a landmark 20 east of x = 62990 is
        // stored at x = 10, and wrapDx still gives 20.
        EXPECT_NEAR (wrapDx (after[i].x, moved.x), wrapDx (before[i].x, old.x), 0.01) << i;
        EXPECT_NEAR (wrapDz (after[i].z, moved.z), wrapDz (before[i].z, old.z), 0.01) << i;
        EXPECT_EQ (after[i].kind, before[i].kind);
        EXPECT_EQ (after[i].size, before[i].size);
        EXPECT_LT (after[i].x, 63000.0f);
    }

    // A row whose loaded values are not numbers has no landmarks.
    (*table)[row].phase = std::nanf ("");
    // The phase was changed after binding, so this also shows that landmarksOf reads the bound
    // table afresh on each call.
    EXPECT_EQ (landmarksOf (row, after), 0);
}

TEST (WorldLandmarks, TheVillageSet)
{
    std::vector<Landmark> set (numHomeLandmarks + 1);
    set.back().kind = -99;
    ASSERT_EQ (homeLandmarks (set.data()), 122);
    EXPECT_EQ (set.back().kind, -99);

    const Island& v = baseSkerrows()[villageIsle];
    int birdhouses = 0, houses = 0, kept = 0;
    for (int i = 0; i < numHomeLandmarks; ++i)
    {
        const Landmark& lm = set[(size_t) i];
        EXPECT_LE (distanceTo (lm, v), 0.66 * v.radius + 0.01) << i;

        if (i < 18)
        {
            EXPECT_EQ (lm.kind, landmarkBirdhouse);
            EXPECT_EQ (lm.index, i);
            EXPECT_EQ (lm.variant, i % 5);
            EXPECT_GE (distanceTo (lm, v), 0.2 * v.radius - 0.01);
            ++birdhouses;
        }
        else if (i < 22)
        {
            EXPECT_EQ (lm.kind, landmarkHouse);
            EXPECT_EQ (lm.index, i - 18);
            EXPECT_EQ (lm.size, (float) (6 + i - 18));
            EXPECT_NEAR (distanceTo (lm, v), 0.16 * v.radius, 0.01);
            ++houses;
        }
        else
        {
            EXPECT_EQ (lm.kind, landmarkKeptThing);
            EXPECT_EQ (lm.index, i - 22);
            EXPECT_EQ (lm.size, 9.0f);
            const int j = i - 22;
            // The square root makes the steps shrink outwards: j = 0 lies at 0.1 of the radius, j
            // = 25 at 0.38 and j = 99 at about 0.657, just inside the 0.66 limit above.
            EXPECT_NEAR (distanceTo (lm, v), v.radius * (0.1 + 0.56 * std::sqrt (j / 100.0)), 0.01) << j;
            ++kept;
        }
    }
    EXPECT_EQ (birdhouses, 18);
    EXPECT_EQ (houses, 4);
    EXPECT_EQ (kept, 100);

    // The shared copy is the same set, made once even when threads ask together.
    std::atomic<const Landmark*> seen[4] {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&seen, t] { seen[t] = homeLandmarkSet(); });
    // Joining before the comparison ensures that every slot of seen is filled, and that no thread
    // still refers to it when the test ends.
    for (auto& t : threads)
        t.join();

    const Landmark* shared = homeLandmarkSet();
    for (auto& s : seen)
        EXPECT_EQ (s.load(), shared);
    for (int i = 0; i < numHomeLandmarks; ++i)
    {
        EXPECT_EQ (shared[i].x, set[(size_t) i].x) << i;
        EXPECT_EQ (shared[i].z, set[(size_t) i].z) << i;
        EXPECT_EQ (shared[i].kind, set[(size_t) i].kind) << i;
    }
}
