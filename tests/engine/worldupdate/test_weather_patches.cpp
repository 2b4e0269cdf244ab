/*
 * Checks the weather that round patches bring to the player: how strongly a patch is felt at a
 * distance, how the fog, rain and storm levels ease towards that strength, and how patches age,
 * drift and form anew. Most tests write patches and levels straight into the game, call
 * weatherStep() and compare the outcome with values worked out by hand. Random choices are checked
 * by copying the generator before the step and repeating its draws on the copy.
 */
#include "test_weather_support.h"

#include <cmath>

using namespace weathertest;

using WeatherPatches = WorldTest;

namespace
{
    // The share of the gap to its target that a level closes in one tick, 1 - e^(-0.8 / 60). From
    // zero, one step therefore leaves a level at ease times the strength felt.
    constexpr float ease = 0.013244867f;
    enum { rainKind = 0, fogKind = 1, stormKind = 2 };
}

//==============================================================================
TEST (WeatherStrength, EdgeToCore)
{
    struct Row { float radius; double d; float strength; };
    // Between 0.65 and 1 of the radius the strength falls in a straight line, (1 - d / radius) /
    // 0.35: at 0.825 that is 0.175 / 0.35 = 0.5.
    const Row rows[] = {
        { 800.0f, 0.0, 1.0f },
        { 800.0f, 0.65 * 800.0, 1.0f },      // full strength from 0.65 of the radius inwards
        { 800.0f, 0.825 * 800.0, 0.5f },
        { 800.0f, 799.999, 0.0f },           // next to nothing at the edge
        { 800.0f, 800.0, 0.0f },
        { 800.0f, 5000.0, 0.0f },
        { 0.0f, 0.0, 0.0f },                 // a patch of no size is felt nowhere
    };

    for (const auto& row : rows)
        EXPECT_NEAR (Game::patchStrength (row.radius, row.d), row.strength, 1.0e-5) << row.radius << " " << row.d;
}

//==============================================================================
TEST_F (WeatherPatches, EachKindRaisesItsLevelsAtThePlayer)
{
    struct Row
    {
        int kind;
        double fractionOfRadius;
        double altitude;
        float fog, rain, storm;   // strengths felt
    };

    const Row rows[] = {
        { rainKind, 0.65, 100.0, 0.0f, 1.0f, 0.0f },
        { fogKind, 0.65, 100.0, 1.0f, 0.0f, 0.0f },
        { stormKind, 0.65, 100.0, 0.0f, 1.0f, 1.0f },   // a storm rains too
        { stormKind, 0.825, 100.0, 0.0f, 0.5f, 0.5f },
        { rainKind, 1.0001, 100.0, 0.0f, 0.0f, 0.0f },  // just outside the edge
        { rainKind, 0.0, 519.0, 0.0f, 1.0f, 0.0f },
        { rainKind, 0.0, 520.0, 0.0f, 0.0f, 0.0f },     // nothing is felt from 520 up
        { stormKind, 0.0, 2000.0, 0.0f, 0.0f, 0.0f },
        { fogKind, 0.3, -50.0, 1.0f, 0.0f, 0.0f },      // fog reaches below the sea
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.kind << " " << row.fractionOfRadius << " " << row.altitude);
        parkPatches();
        game->wind[0] = game->wind[1] = 0.0f;
        game->altitude = row.altitude;
        // Each row has to start from zero, or the level after one step would not be simply ease
        // times the strength.
        game->fog = game->rain = game->storm = 0.0f;

        // A patch at mid-life has its full size as radius.
        patchOverPlayer (3, row.kind, 800.0f);
        // Wrapping keeps the patch at a valid position when the offset takes it past the seam.
        game->patches[3].x = skerrows::wrapX (game->x + row.fractionOfRadius * 800.0);

        game->weatherStep();

        EXPECT_NEAR (game->patches[3].radius, 800.0f, 1.0e-3);
        EXPECT_NEAR (game->fog, ease * row.fog, 1.0e-6);
        EXPECT_NEAR (game->rain, ease * row.rain, 1.0e-6);
        EXPECT_NEAR (game->storm, ease * row.storm, 1.0e-6);
    }
}

// The rain level follows the larger of 0.5 from the rain patch and 0.3 from the storm, not their
// sum of 0.8. The storm level takes nothing from the rain patch.
TEST_F (WeatherPatches, TheStrongestPatchSetsTheTarget)
{
    game->wind[0] = game->wind[1] = 0.0f;
    patchOverPlayer (10, rainKind, 800.0f);
    game->patches[10].x = skerrows::wrapX (game->x + 0.825 * 800.0);   // 0.5
    patchOverPlayer (20, stormKind, 800.0f);
    game->patches[20].z = skerrows::wrapZ (game->z - 0.895 * 800.0);   // 0.3

    game->weatherStep();

    EXPECT_NEAR (game->rain, ease * 0.5f, 1.0e-6);
    EXPECT_NEAR (game->storm, ease * 0.3f, 1.0e-6);
}

TEST_F (WeatherPatches, LevelsEaseWithATimeConstantOfOneAndAQuarterSeconds)
{
    game->wind[0] = game->wind[1] = 0.0f;
    patchOverPlayer (0, stormKind);
    game->fog = 0.8f;

    // 75 ticks of 1 - e^(-0.8 / 60) take 1 - 1/e of the way.
    for (int i = 0; i < 75; ++i)
        game->weatherStep();

    EXPECT_NEAR (game->rain, 1.0 - std::exp (-1.0), 1.0e-4);
    EXPECT_NEAR (game->storm, 1.0 - std::exp (-1.0), 1.0e-4);
    // No patch brings fog here, so its target is 0 and it decays from 0.8 to about 0.294.
    EXPECT_NEAR (game->fog, 0.8 * std::exp (-1.0), 1.0e-4);
}

TEST_F (WeatherPatches, APatchSwellsToMidLifeAndDriftsWithTheWind)
{
    auto& p = game->patches[7];
    p.x = 1000.0;
    p.z = 41990.0;
    p.size = 600.0f;
    p.life = 600.0f;
    // One tick short of a quarter of its life, so the step brings the age to 150 and the radius to
    // 600 * (0.35 + 0.65 * 0.7071), about 485.8.
    p.age = 150.0f - tickSeconds;
    p.driftX = 1.5f;
    p.driftZ = -0.5f;
    game->wind[0] = 3.0f;
    game->wind[1] = 4.0f;

    game->weatherStep();

    EXPECT_NEAR (p.age, 150.0f, 1.0e-4);
    EXPECT_NEAR (p.radius, 600.0f * (0.35f + 0.65f * std::sin (3.14159265 * 0.25)), 1.0e-2);
    // The patch's own drift adds to the wind: 3 + 1.5 = 4.5 units a second in x and 4 - 0.5 = 3.5
    // in z.
    EXPECT_NEAR (p.x, 1000.0 + 4.5 / 60.0, 1.0e-6);
    EXPECT_NEAR (p.z, 41990.0 + 3.5 / 60.0, 1.0e-6);

    // It wraps across the seam.
    for (int i = 0; i < 60 * 200; ++i)
        game->weatherStep();
    // 200 s at 3.5 units a second carry it 700 further, to about 690 beyond the seam at 42000. Its
    // age is then 350 of 600, so it has not formed anew somewhere else.
    EXPECT_GE (p.z, 0.0);
    EXPECT_LT (p.z, 10.0 + 3.5 * 201.0);
}

TEST_F (WeatherPatches, AnOldPatchFormsAnewElsewhereWithSixDraws)
{
    auto& p = game->patches[42];
    p.life = 700.0f;
    p.age = 700.0f;   // one more tick and it has lived out its life
    p.driftX = 0.7f;
    p.driftZ = -1.1f;
    game->wind[0] = game->wind[1] = 0.0f;

    skerrows::Random replica = game->rng;
    const std::uint32_t before = game->rng.state;

    // Only this patch draws: every other one lives for ever.
    game->weatherStep();

    EXPECT_EQ (drawsBetween (before, game->rng.state), 6);

    // These draws must stand in the order the step makes them: life, x, z, size, phase, kind.
    // Swapping two would still count six but give other values.
    const float life = 500.0f + 500.0f * replica.draw();
    // The new position already drifts in the tick that made it, hence the sixtieth of the drift
    // speed.
    const double px = 63000.0 * (double) replica.draw() + 0.7 / 60.0;
    const double pz = 42000.0 * (double) replica.draw() - 1.1 / 60.0;
    const float size = 500.0f + 500.0f * replica.draw();
    const float phase = replica.draw();
    const float k = replica.draw();
    const int kind = k < 0.5f ? rainKind : (k < 0.8f ? fogKind : stormKind);

    // The age is exactly 0 because ageing comes before re-forming within the step.
    EXPECT_EQ (p.age, 0.0f);
    EXPECT_EQ (p.life, life);
    EXPECT_NEAR (p.x, skerrows::wrapX (px), 1.0e-9);
    EXPECT_NEAR (p.z, skerrows::wrapZ (pz), 1.0e-9);
    EXPECT_EQ (p.size, size);
    EXPECT_EQ (p.phase, phase);
    EXPECT_EQ (p.kind, kind);
    EXPECT_FLOAT_EQ (p.radius, 0.35f * size);
    EXPECT_EQ (p.driftX, 0.7f);
    EXPECT_EQ (p.driftZ, -1.1f);
}

TEST_F (WeatherPatches, PatchesKeepReformingWithinTheirRanges)
{
    // Straight from a build: the patches age, die and form anew for an hour of world time.
    game->build();
    int reformed = 0;
    int kinds[3] = {};

    for (int t = 0; t < 60 * 3600; ++t)
    {
        game->time += tickSeconds;
        game->clockStep();
        // Read after clockStep(), so the difference counts the draws of weatherStep() alone. All
        // patches re-forming in one tick would take 6 * 161 = 966 draws, the limit passed below.
        const std::uint32_t before = game->rng.state;
        game->weatherStep();
        reformed += drawsBetween (before, game->rng.state, 6 * Game::numPatches) / 6;
    }

    for (const auto& p : game->patches)
    {
        ASSERT_GE (p.x, 0.0);
        ASSERT_LT (p.x, 63000.0);
        ASSERT_GE (p.z, 0.0);
        ASSERT_LT (p.z, 42000.0);
        ASSERT_GE (p.size, 500.0f);
        ASSERT_LE (p.size, 1000.0f);
        ASSERT_GE (p.radius, 0.35f * p.size - 1.0e-3f);
        ASSERT_LE (p.radius, p.size + 1.0e-3f);
        ASSERT_LE (p.age, p.life);
        // ASSERT leaves the test before a bad kind can index past the end of kinds; EXPECT would
        // carry on.
        ASSERT_GE (p.kind, 0);
        ASSERT_LE (p.kind, 2);
        ++kinds[p.kind];
    }

    // Lives of 500..1000 s: every one of the 161 re-formed at least twice in the hour.
    EXPECT_GE (reformed, 2 * Game::numPatches);
    // The shortest life, 500 s, fits 7.2 times into the hour, so a patch whose first life ends
    // early re-forms at most 8 times.
    EXPECT_LE (reformed, 8 * Game::numPatches);
    EXPECT_GT (kinds[rainKind], kinds[stormKind]);
}
