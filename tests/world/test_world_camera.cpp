/*
 * Pins down cameraFor, which places and aims a camera behind the player from position, heading,
 * climb, bank, land flag and zoom over a picked Terrain. Where no isle may interfere the tests
 * stand over open sea; a volcano's slope brings the ground limit into play, and the last test
 * feeds in random poses and values that are not numbers. The world wraps, so the eye's offset from
 * the player is measured with wrapDx and wrapDz.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "world/Camera.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "world/Wrap.h"

using namespace skerrows;

namespace
{
    Terrain pickedAt (double x, double z)
    {
        Terrain t;
        t.pick (x, 0.0, z);
        return t;
    }

    /** A point of open sea, out of reach of every isle: the ground there is the sea floor. */
    struct OpenSea
    {
        double x = -1.0, z = -1.0;

        OpenSea()
        {
            // Both loops also test x < 0, so the first hit ends the whole search, not just the
            // inner loop. Without a hit x stays at -1, which DistanceAndHeightByState asserts
            // against.
            for (double gx = 500.0; gx < 63000.0 && x < 0.0; gx += 500.0)
                for (double gz = 6000.0; gz < 36000.0 && x < 0.0; gz += 500.0)
                    if (pickedAt (gx, gz).count == 0)
                    {
                        x = gx;
                        z = gz;
                    }
        }
    };

    const OpenSea openSea;
    // Must stay below openSea: objects at namespace scope in one file are initialised in the order
    // they are declared.
    const double seaX = openSea.x, seaZ = openSea.z;

    float dot (const CameraPose::Direction& a, const CameraPose::Direction& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }

    CameraPose::Direction cross (const CameraPose::Direction& a, const CameraPose::Direction& b)
    {
        return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    }
}

TEST (WorldCamera, DistanceAndHeightByState)
{
    const Terrain sea = pickedAt (seaX, seaZ);
    ASSERT_GE (seaX, 0.0) << "no open sea found";
    ASSERT_EQ (sea.count, 0);

    struct Case { const char* name; double y; float climb; bool onLand; float zoom; double behind; double above; };
    // Climb lowers the eye by 0.12 per unit up to 12: 10 gives 1.2, and 40 stops at 1.44 instead
    // of 4.8. Zooming out blends towards 17 behind and 5 above, so 0.5 on land gives 7 + 0.5 * 10
    // = 12 and 2.2 + 0.5 * 2.8 = 3.6.
    const Case cases[] = {
        { "on land",            10.0,   0.0f, true,   0.0f,  7.0,          2.2 },
        { "on land, climbing",  10.0,  10.0f, true,   0.0f,  7.0,          2.2 - 1.2 },
        { "climb is clamped",   10.0,  40.0f, true,   0.0f,  7.0,          2.2 - 1.44 },
        { "in flight",          80.0,   0.0f, false,  0.0f, 12.0,          3.4 },
        { "picking a bird",     10.0,   0.0f, true,   1.0f, 17.0,          5.0 },
        { "zoomed out aloft",   80.0,   0.0f, false,  1.0f, 17.0,          5.0 },
        { "zoomed in",          10.0,   0.0f, true,  -1.0f,  7.0 * 0.64,   2.2 * 0.7 },
        { "zoomed in, flying",  80.0,   0.0f, false, -1.0f, 12.0 * 0.64,   3.4 * 0.7 },
        { "half zoomed out",    10.0,   0.0f, true,   0.5f, 12.0,          3.6 },
    };

    for (const auto& c : cases)
    {
        for (float heading : { 0.0f, 1.0f, -2.5f })
        {
            const auto pose = cameraFor (seaX, c.y, seaZ, heading, c.climb, 0.0f, c.onLand, c.zoom, sea);
            // The difference is player minus eye, hence positive along the heading when the eye is
            // behind.
            EXPECT_NEAR (wrapDx (seaX, pose.x), std::sin (heading) * c.behind, 1e-4) << c.name;
            EXPECT_NEAR (wrapDz (seaZ, pose.z), std::cos (heading) * c.behind, 1e-4) << c.name;
            EXPECT_NEAR (pose.y - c.y, c.above, 1e-4) << c.name;
        }
    }
}

TEST (WorldCamera, LooksAtAPointEighteenAheadUnlessZoomedIn)
{
    const Terrain sea = pickedAt (seaX, seaZ);
    for (bool onLand : { true, false })
    {
        const float heading = 0.7f;
        const double y = 50.0;
        const auto pose = cameraFor (seaX, y, seaZ, heading, 0.0f, 0.0f, onLand, 0.0f, sea);

        // The target: 18 ahead of the player, k above it.
        const double k = onLand ? 0.6 : 1.2;
        // Measured from the eye that cameraFor returned, so only the aim is tested here. On land
        // the target is 7 + 18 = 25 ahead of the eye and 2.2 - 0.6 = 1.6 below it, which makes
        // forward.y about -0.064.
        const double tx = wrapDx (seaX + std::sin (heading) * 18.0, pose.x);
        const double ty = y + k - pose.y;
        const double tz = wrapDz (seaZ + std::cos (heading) * 18.0, pose.z);
        const double len = std::sqrt (tx * tx + ty * ty + tz * tz);
        EXPECT_NEAR (pose.forward.x, tx / len, 1e-5);
        EXPECT_NEAR (pose.forward.y, ty / len, 1e-5);
        EXPECT_NEAR (pose.forward.z, tz / len, 1e-5);
    }
}

TEST (WorldCamera, StaysAboveTheGroundAndBelowTheSurface)
{
    // A high isle: the eye behind a player standing at its centre is lifted over the slope.
    const auto& table = baseSkerrows();
    int row = -1;
    for (int j = 0; j < numAuthoredIsles && row < 0; ++j)
        if (table[(size_t) j].kind() == IsleType::volcano)
            row = j;
    ASSERT_GE (row, 0);

    const Island& s = table[(size_t) row];
    const double px = s.x + 0.45 * s.radius, pz = s.z;   // on the crater rim's slope
    const Terrain land = pickedAt (px, pz);
    // Facing the centre the eye sits downhill, facing away it sits uphill.
    int clamped = 0;
    for (float h : { -1.5707964f, 1.5707964f })
    {
        const auto pose = cameraFor (px, 0.0, pz, h, 0.0f, 0.0f, true, 0.0f, land);
        const double ex = px - std::sin (h) * 7.0, ez = pz - std::cos (h) * 7.0;
        const double ground = land.height (ex, ez);
        // With the player at height 0 the eye would sit at 2.2, so the limit of 1.2 above the
        // ground takes over once the ground there is higher than 1. The count below proves that
        // this happened for both headings.
        EXPECT_NEAR (pose.y, std::max (2.2, std::max (ground, 0.0) + 1.2), 1e-4) << h;
        EXPECT_GE (pose.y, std::max (ground, 0.0) + 1.2 - 1e-4);
        clamped += ground + 1.2 > 2.2 ? 1 : 0;
    }
    EXPECT_EQ (clamped, 2) << "the slope must lift the eye both ways";

    const Terrain sea = pickedAt (seaX, seaZ);
    struct Under { double y; double eye; };
    // The usual 2.2 above the player holds at depth: -50 gives -47.8. From -1 it would give 1.2,
    // above the water, so the eye stops at -0.4.
    for (const auto& c : { Under { -50.0, -47.8 }, Under { -1.0, -0.4 }, Under { -0.01, -0.4 }, Under { -300.0, -297.8 } })
    {
        const auto pose = cameraFor (seaX, c.y, seaZ, 0.3f, 0.0f, 0.0f, true, 0.0f, sea);
        EXPECT_NEAR (pose.y, c.eye, 1e-4) << c.y;
        EXPECT_LE (pose.y, -0.4);
    }
}

TEST (WorldCamera, BankRollsOnlyInFlight)
{
    const Terrain sea = pickedAt (seaX, seaZ);
    const auto level = cameraFor (seaX, 80.0, seaZ, 0.4f, 0.0f, 0.0f, false, 0.0f, sea);
    const auto banked = cameraFor (seaX, 80.0, seaZ, 0.4f, 0.0f, 0.5f, false, 0.0f, sea);
    const auto walking = cameraFor (seaX, 80.0, seaZ, 0.4f, 0.0f, 0.5f, true, 0.0f, sea);

    EXPECT_EQ (level.right.y, 0.0f);
    EXPECT_EQ (walking.right.y, 0.0f) << "no roll near the ground";
    // The roll is 0.35 of the bank, here 0.175 radians. The arc cosine loses the direction, so the
    // sign of right.y is checked separately below.
    EXPECT_NEAR (std::acos (dot (banked.right, level.right)), 0.35 * 0.5, 1e-4);
    EXPECT_NEAR (dot (banked.forward, level.forward), 1.0f, 1e-6) << "rolling keeps the look direction";
    EXPECT_GT (banked.right.y, 0.0f);
}

TEST (WorldCamera, BasisIsOrthonormalForAnyPose)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const auto& table = baseSkerrows();

    for (int i = 0; i < 2000; ++i)
    {
        const Island& s = table[(size_t) (random() % numAuthoredIsles)];
        const double x = wrapX (s.x + 300.0 * unit (random)), z = wrapZ (s.z + 300.0 * unit (random));
        // Every fifth pose is under water, down to -400; the others range up to 1500.
        const double y = i % 5 == 0 ? -400.0 * (0.5 + 0.5 * unit (random)) : 1500.0 * (0.5 + 0.5 * unit (random));
        const Terrain t = pickedAt (x, z);
        const auto pose = cameraFor (x, y, z, 10.0f * unit (random), 60.0f * unit (random), unit (random),
                                     i % 2 == 0, 2.0f * unit (random), t);

        SCOPED_TRACE (i);
        EXPECT_NEAR (dot (pose.forward, pose.forward), 1.0f, 1e-5f);
        EXPECT_NEAR (dot (pose.right, pose.right), 1.0f, 1e-5f);
        EXPECT_NEAR (dot (pose.up, pose.up), 1.0f, 1e-5f);
        EXPECT_NEAR (dot (pose.forward, pose.right), 0.0f, 1e-5f);
        EXPECT_NEAR (dot (pose.forward, pose.up), 0.0f, 1e-5f);
        EXPECT_NEAR (dot (pose.right, pose.up), 0.0f, 1e-5f);

        // Unit lengths and right angles would also hold for a mirrored basis; the cross product
        // fixes its handedness.
        const auto fr = cross (pose.forward, pose.right);
        EXPECT_NEAR (fr.x, pose.up.x, 1e-5f);
        EXPECT_NEAR (fr.y, pose.up.y, 1e-5f);
        EXPECT_NEAR (fr.z, pose.up.z, 1e-5f);
        EXPECT_GT (pose.up.y, 0.0f) << "the camera never turns over";

        EXPECT_GE (pose.x, 0.0); EXPECT_LT (pose.x, 63000.0);
        EXPECT_GE (pose.z, 0.0); EXPECT_LT (pose.z, 42000.0);
    }

    // Values that are not numbers give a usable camera, not a poisoned one.
    const Terrain sea = pickedAt (seaX, seaZ);
    // A NaN left in the sums would spread into the results, and EXPECT_NEAR fails on NaN, so the
    // length check covers all of forward.
    const auto pose = cameraFor (seaX, std::nan (""), seaZ, std::nanf (""), INFINITY, std::nanf (""), false, std::nanf (""), sea);
    EXPECT_TRUE (std::isfinite (pose.y));
    EXPECT_NEAR (dot (pose.forward, pose.forward), 1.0f, 1e-5f);
}
