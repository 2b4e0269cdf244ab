#include "picture/painters/BirdPose.h"
#include "picture/painters/LifeFigures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace skerrows;

namespace
{
    constexpr float eps = 1.0e-4f;
}

// The find dance at worked points of the banner: rest, spin, flutter and hop.
TEST (FigurePoses, FindDanceFollowsTheBanner)
{
    struct Case
    {
        float banner;
        bool onGround;
        bool active, forceFlying, ownWings;
        float turn, shift, liftLeft, liftRight, wings, flap, wingPhase, raise;
    };
    const Case cases[] = {
        // No banner: no dance at all.
        { 0.0f, true, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
        { -1.0f, false, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
        // Just found (P = 0): the dance starts from rest.
        { 2.8f, true, true, false, false, 0, 0, 0, 0, 0, 0, 0, 0 },
        // u = 0.125: spin 1, Q = sin (pi / 8); the left foot lifts.
        { 2.8f * (1.0f - 0.0875f), true, true, false, false, 0.0765367f, 0.0382683f, 0.0229610f, 0, 0, 0, 0, 0 },
        // The same moment in the air: the flying pose beats at flap 0.5, phase 40 u.
        { 2.8f * (1.0f - 0.0875f), false, true, false, true, 0.0765367f, 0.0382683f, 0.0229610f, 0, 0, 0.5f, 5.0f, 0 },
        // u = 0.375: spin -1, Q = sin (3 pi / 8); the right foot lifts and the wings flutter.
        { 2.8f * (1.0f - 0.2625f), true, true, false, false, -0.184776f, -0.0923880f, 0, 0.0554328f, 0.900733f, 0, 0, 0 },
        // The hop from P = 0.7 on (here P = 5 / 7), peaking at v = 0.5; on the ground 0.25 higher.
        { 0.8f, false, true, true, true, 0, 0, 0, 0, 0, 0.62f, 1.190476f, 0.141591f },
        { 0.8f, true, true, true, true, 0, 0, 0, 0, 0, 0.62f, 1.190476f, 0.391591f },
        { 2.8f * 0.15f, true, true, true, true, 0, 0, 0, 0, 0, 0.62f, 12.5f, 1.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "banner " << c.banner << " ground " << c.onGround);
        const auto d = birdpose::findDance (c.banner, c.onGround);
        EXPECT_EQ (d.active, c.active);
        EXPECT_EQ (d.forceFlying, c.forceFlying);
        EXPECT_EQ (d.ownWings, c.ownWings);
        EXPECT_NEAR (d.turn, c.turn, eps);
        EXPECT_NEAR (d.shift, c.shift, eps);
        EXPECT_NEAR (d.liftLeft, c.liftLeft, eps);
        EXPECT_NEAR (d.liftRight, c.liftRight, eps);
        EXPECT_NEAR (d.wings, c.wings, 1.0e-3f);
        if (c.ownWings)
        {
            EXPECT_NEAR (d.flap, c.flap, eps);
            EXPECT_NEAR (d.wingPhase, c.wingPhase, 1.0e-3f);
        }
        EXPECT_NEAR (d.raise, c.raise, 1.0e-3f);
        EXPECT_EQ (d.noBank, c.forceFlying);
    }
}

// Level flight, gliding, climbing and diving, and saturation beyond +-1.
TEST (FigurePoses, FlyingPoseReactsToClimbAndFlap)
{
    // climb 0, flap 0: the level glide with the wings at their rest angles.
    const auto glide = birdpose::flyingPose (0.0f, 0.0f, 1.3f, 1.0f, 1.0f);
    EXPECT_EQ (glide.dive, 0.0f);
    EXPECT_EQ (glide.rise, 0.0f);
    EXPECT_NEAR (glide.inner, 0.1f, eps);
    EXPECT_NEAR (glide.outer, 0.02f, eps);
    EXPECT_NEAR (glide.bob, 0.0f, eps);
    EXPECT_FALSE (glide.steep);
    EXPECT_NEAR (glide.ya, 0.18f, eps);    // a wedge: sides at the body's length
    EXPECT_NEAR (glide.yc, 0.36f, eps);    // point at the tail's length
    EXPECT_NEAR (glide.elbowX, 0.564914f, eps);
    EXPECT_NEAR (glide.elbowY, -0.0716638f, eps);
    EXPECT_NEAR (glide.tipX, 1.197288f, eps);
    EXPECT_NEAR (glide.tipY, -0.0843132f, eps);
    EXPECT_NEAR (glide.headY, -0.2f, eps);
    EXPECT_NEAR (glide.headRadius, 0.088f, eps);

    // Wing factor scales the span, body factor the tail.
    const auto wide = birdpose::flyingPose (0.0f, 0.0f, 0.0f, 1.6f, 1.15f);
    EXPECT_NEAR (wide.span, 1.15f * 1.6f, eps);
    EXPECT_NEAR (wide.tailLength, 0.36f * 1.15f, eps);

    // Steep climb: a spread fork, stronger beat, head behind the wings.
    const auto climb = birdpose::flyingPose (1.0f, 0.6f, 1.5708f, 1.0f, 1.0f);
    EXPECT_TRUE (climb.steep);
    EXPECT_NEAR (climb.strength, 1.35f * 0.6f, eps);
    EXPECT_NEAR (climb.ya, climb.tailLength, eps);
    EXPECT_NEAR (climb.yc, climb.bodyLength, eps);
    EXPECT_NEAR (climb.width, 2.5f, eps);
    EXPECT_NEAR (climb.length, 0.7f, eps);

    // Steep dive: wings folded back, weak beat, shorter span.
    const auto dive = birdpose::flyingPose (-1.0f, 0.6f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE (dive.steep);
    EXPECT_NEAR (dive.strength, 0.15f * 0.6f, eps);
    EXPECT_NEAR (dive.span, 0.58f * 1.15f, eps);
    EXPECT_NEAR (dive.outer, -1.25f + 0.02f + 1.35f * 0.09f * std::sin (-0.95f), eps);

    // A gentle climb stays level.
    EXPECT_FALSE (birdpose::flyingPose (0.5f, 0.5f, 0.0f, 1.0f, 1.0f).steep);
    EXPECT_FALSE (birdpose::flyingPose (-0.3f, 0.5f, 0.0f, 1.0f, 1.0f).steep);

    // Beyond +-1 the pose saturates.
    for (float beyond : { 1.5f, 11.0f, 1.0e9f })
    {
        const auto a = birdpose::flyingPose (beyond, 0.4f, 0.7f, 1.0f, 1.0f);
        const auto b = birdpose::flyingPose (-beyond, 0.4f, 0.7f, 1.0f, 1.0f);
        EXPECT_EQ (a.tipX, birdpose::flyingPose (1.0f, 0.4f, 0.7f, 1.0f, 1.0f).tipX);
        EXPECT_EQ (b.tipY, birdpose::flyingPose (-1.0f, 0.4f, 0.7f, 1.0f, 1.0f).tipY);
    }
}

TEST (FigurePoses, GroundPoseWalksBreathesAndTurnsItsHead)
{
    struct Case
    {
        int species;
        float legs;
        float headY;   // standing still at tb = 0, kB = 1
    };
    const Case legs[] = { { 0, 0.1f, -0.6f }, { 5, 0.42f, -0.9f }, { 6, 0.1f, -0.6f },
                          { 7, 0.1f, -0.6f }, { -3, 0.1f, -0.6f }, { INT_MAX, 0.1f, -0.6f } };
    for (const auto& c : legs)
    {
        const auto p = birdpose::groundPose (c.species, false, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR (p.legs, c.legs, eps) << c.species;
        EXPECT_NEAR (p.headY, c.headY, eps) << c.species;
    }

    // Standing still: no tilt, no shift, feet down, breathing body.
    const auto still = birdpose::groundPose (1, false, 1.0f, 0.9240f, 1.0f);
    EXPECT_EQ (still.tilt, 0.0f);
    EXPECT_EQ (still.footLeft, 0.0f);
    EXPECT_EQ (still.footRight, 0.0f);
    EXPECT_NEAR (still.bodyRadiusY, 0.29f + 0.012f, 1.0e-3f);   // sin (1.7 x 0.924) = 1
    EXPECT_GT (still.headTurn, 0.0f);

    // Walking at step pi/2: tilted, shifted right, right foot lifted, head turn held still.
    const auto walk = birdpose::groundPose (1, true, 1.5708f, 0.9240f, 1.0f);
    EXPECT_NEAR (walk.tilt, 0.17f, eps);
    EXPECT_NEAR (walk.shiftX, 0.07f, eps);
    EXPECT_NEAR (walk.shiftY, 0.0f, eps);
    EXPECT_NEAR (walk.footRight, -0.05f, eps);
    EXPECT_NEAR (walk.footLeft, 0.0f, eps);
    EXPECT_EQ (walk.headTurn, 0.0f);
}

TEST (FigurePoses, StandingBirdRowsAndPose)
{
    // Rows are held within the table.
    EXPECT_EQ (&birdpose::standingRow (6), &birdpose::standingRow (7));
    EXPECT_EQ (&birdpose::standingRow (6), &birdpose::standingRow (INT_MAX));
    EXPECT_EQ (&birdpose::standingRow (0), &birdpose::standingRow (-1));
    EXPECT_EQ (&birdpose::standingRow (0), &birdpose::standingRow (INT_MIN));
    EXPECT_EQ (birdpose::standingRow (2).beakLength, 0.34f);
    EXPECT_EQ (birdpose::standingRow (5).legs, 0.42f);

    const auto& gull = birdpose::standingRow (1);
    // 0.9 t = pi / 2: the peck is at its deepest; the sway sin (1.7 t).
    const auto peck = birdpose::standingPose (gull, 1.745329f, 0);
    EXPECT_NEAR (peck.peck, 1.0f, eps);
    EXPECT_NEAR (peck.hip, -0.08f - 0.13f + 0.006f * std::sin (1.7f * 1.745329f), eps);
    // Half a turn later the peck is 0 (the max with 0 holds it there).
    EXPECT_NEAR (birdpose::standingPose (gull, 1.745329f + 3.490659f, 0).peck, 0.0f, eps);
    // The index shifts the phase by 5.1 per bird.
    EXPECT_NEAR (birdpose::standingPose (gull, 1.745329f - 5.1f / 0.9f, 1).peck, 1.0f, 1.0e-3f);

    const auto& heron = birdpose::standingRow (5);
    const auto h = birdpose::standingPose (heron, 0.0f, 0);
    EXPECT_NEAR (h.headX, 0.19f + 0.35f * 0.28f, eps);
    EXPECT_NEAR (h.headY, -0.12f - 0.28f, eps);
    EXPECT_NEAR (h.headRadius, 0.072f, eps);
    EXPECT_NEAR (birdpose::standingPose (birdpose::standingRow (2), 0.0f, 0).headRadius, 1.15f * 0.072f, eps);
}

TEST (FigurePoses, BlinksOfTheOctopusAndTheFigure)
{
    struct Case
    {
        float t, octopus, figure;
    };
    const Case cases[] = {
        { 0.0f, 0.15f, 0.024f }, { 0.11f, 0.15f, 0.024f }, { 0.13f, 0.15f, 0.12f }, { 0.16f, 1.0f, 0.12f },
        { 4.5f, 0.15f, 0.12f },  { 4.64f, 0.15f, 0.12f },  { 4.66f, 1.0f, 0.12f },  { 5.05f, 1.0f, 0.024f },
        { 9.05f, 0.15f, 0.12f }, { 10.1f, 1.0f, 0.024f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (life::octopusEyes (c.t), c.octopus) << c.t;
        EXPECT_EQ (life::figureEyes (c.t), c.figure) << c.t;
    }
}

// The generator, and a school that keeps every fish's size and colour from frame to frame
// while the fish move.
TEST (FigurePoses, SchoolIsStableFromFrameToFrame)
{
    life::ParkMiller random;
    EXPECT_FLOAT_EQ (random.next(), 117649.0f / 2147483648.0f);
    EXPECT_EQ (random.state, 117649);
    random.next();
    EXPECT_EQ (random.state, 1977326743);

    life::ParkMiller a, b;
    int moved = 0, second = 0;
    for (int i = 0; i < 90; ++i)
    {
        const auto early = life::schoolFish (a, i, 90, 6.5f, 0.0f);
        const auto late = life::schoolFish (b, i, 90, 6.5f, 3.7f);
        EXPECT_EQ (early.scale, late.scale) << i;
        EXPECT_EQ (early.second, late.second) << i;
        EXPECT_GE (early.scale, 0.85f);
        EXPECT_LE (early.scale, 1.25f);
        moved += std::hypot (early.x - late.x, early.y - late.y) > 0.1f ? 1 : 0;
        second += early.second ? 1 : 0;
    }
    EXPECT_EQ (moved, 90);
    EXPECT_GT (second, 10);    // about 30 % in the second colour
    EXPECT_LT (second, 50);

    // A new school starts from the same state: the same layout again.
    life::ParkMiller c, d;
    for (int i = 0; i < 90; ++i)
    {
        const auto x = life::schoolFish (c, i, 90, 10.4f, 1.0f), y = life::schoolFish (d, i, 90, 10.4f, 1.0f);
        EXPECT_EQ (x.x, y.x);
        EXPECT_EQ (x.turn, y.turn);
    }
}
