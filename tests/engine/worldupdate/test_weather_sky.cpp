#include "test_weather_support.h"

#include <cmath>
#include <vector>

using namespace weathertest;

using WeatherSky = WorldTest;

//==============================================================================
TEST (WeatherSkyTable, FourQuartersOfTheDay)
{
    struct Row
    {
        float phase;
        float daylight, twilight;
        float sun[3];   // before normalising
    };

    // s = sin (2 pi (phase - 0.25)), c = cos: sun (0.8 c, s > 0 ? s : 0.2 - 0.3 s, 0.2 + 0.6 |c|).
    const Row rows[] = {
        { 0.0f, 0.0f, 0.0f, { 0.0f, 0.5f, 0.2f } },            // midnight: a low moon
        { 0.25f, 7.0f / 27.0f, 1.0f, { 0.8f, 0.2f, 0.8f } },   // dawn: the sun on the horizon
        { 0.5f, 1.0f, 0.0f, { 0.0f, 1.0f, 0.2f } },            // noon
        { 0.75f, 7.0f / 27.0f, 1.0f, { -0.8f, 0.2f, 0.8f } },  // dusk
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.phase);
        const Game::Sky sky = Game::skyAt (row.phase);

        EXPECT_NEAR (sky.daylight, row.daylight, 1.0e-4);
        EXPECT_NEAR (sky.twilight, row.twilight, 1.0e-4);

        const float length = std::sqrt (row.sun[0] * row.sun[0] + row.sun[1] * row.sun[1] + row.sun[2] * row.sun[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (sky.sun[i], row.sun[i] / length, 1.0e-4) << "component " << i;

        EXPECT_NEAR (std::hypot (sky.sun[0], sky.sun[1], sky.sun[2]), 1.0, 1.0e-6);
    }
}

TEST (WeatherSkyTable, TwilightGlowsOnlyNearTheHorizon)
{
    // At s = -0.2 the glow is 1 - 0.2 / 0.3; at s = -0.25 and below there is none, and above
    // s = 0.3 neither.
    auto phaseFor = [] (double s) { return (float) (0.25 + std::asin (s) / 6.2832); };

    EXPECT_NEAR (Game::skyAt (phaseFor (-0.2)).twilight, 1.0 - 0.2 / 0.3, 1.0e-4);
    EXPECT_NEAR (Game::skyAt (phaseFor (0.15)).twilight, 0.5, 1.0e-4);
    EXPECT_EQ (Game::skyAt (phaseFor (-0.26)).twilight, 0.0f);
    EXPECT_EQ (Game::skyAt (phaseFor (0.31)).twilight, 0.0f);

    // Daylight rises smoothly from s = -0.1 to s = 0.2.
    EXPECT_EQ (Game::skyAt (phaseFor (-0.11)).daylight, 0.0f);
    EXPECT_NEAR (Game::skyAt (phaseFor (0.05)).daylight, 0.5, 1.0e-4);
    EXPECT_EQ (Game::skyAt (phaseFor (0.21)).daylight, 1.0f);
}

//==============================================================================
TEST_F (WeatherSky, TheDayReturnsAfter72000Ticks)
{
    game->dayPhase = 0.34f;
    bool wrapped = false;
    float last = game->dayPhase;

    for (int i = 0; i < 72000; ++i)
    {
        game->clockStep();
        ASSERT_GE (game->dayPhase, 0.0f);
        ASSERT_LT (game->dayPhase, 1.0f);
        if (game->dayPhase < last)
            wrapped = true;
        last = game->dayPhase;
    }

    EXPECT_TRUE (wrapped);
    EXPECT_NEAR (game->dayPhase, 0.34f, 1.0e-4);

    // What the sky step stored is the sky of the day phase.
    const Game::Sky sky = Game::skyAt (game->dayPhase);
    EXPECT_EQ (game->daylight, sky.daylight);
    EXPECT_EQ (game->twilight, sky.twilight);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (game->sunDirection[i], sky.sun[i]);
}

TEST_F (WeatherSky, TheYearPassesTheFourSeasonsInOrderAndReturns)
{
    game->yearPhase = 0.3f;
    std::vector<int> seasons { game->season() };

    for (int i = 0; i < 432000; ++i)
    {
        game->clockStep();
        if (game->season() != seasons.back())
            seasons.push_back (game->season());

        ASSERT_GE (game->seasonBlend, 0.0f);
        ASSERT_LE (game->seasonBlend, 1.0f);
    }

    EXPECT_EQ (seasons, (std::vector<int> { 1, 2, 3, 0, 1 }));
    // Single-precision steps of 1/432000 round up by a few tenths of a percent.
    EXPECT_NEAR (game->yearPhase, 0.3f, 5.0e-3);
    EXPECT_NEAR (game->seasonPhase, std::fmod (game->yearPhase * 4.0f, 1.0f), 1.0e-6);
    EXPECT_NEAR (game->seasonBlend, (1.0 - std::cos (6.2832 * game->seasonPhase)) / 2.0, 1.0e-5);
}

TEST_F (WeatherSky, SnowyInWinterAndInThePolarBands)
{
    struct Row { float yearPhase; double z; bool snowy; };
    const Row rows[] = {
        { 0.3f, 20000.0, false }, { 0.8f, 20000.0, true }, { 0.74f, 20000.0, false },
        { 0.3f, 5999.0, true }, { 0.3f, 6000.0, false }, { 0.3f, 36001.0, true }, { 0.1f, 36000.0, false },
    };

    for (const auto& row : rows)
    {
        game->yearPhase = row.yearPhase;
        game->z = row.z;
        EXPECT_EQ (game->snowy(), row.snowy) << row.yearPhase << " " << row.z;
    }
}

TEST_F (WeatherSky, TheTideRisesAndFallsAndReachesTheTerrain)
{
    // Amplitude 3 at the turn and in the middle of a season, 1.5 a quarter into it.
    struct Row { float yearPhase, clock, tide; };
    const Row rows[] = {
        { 0.25f, 150.0f, 3.0f },   // a quarter into the tide, at the turn into summer
        { 0.25f, 450.0f, -3.0f },
        { 0.3125f, 150.0f, 1.5f }, // a quarter into summer
        { 0.375f, 150.0f, 3.0f },  // mid-summer
        { 0.25f, 0.0f, 0.0f },
    };

    game->terrain.pick (game->x, 0.0, game->z);
    const float floorBefore = game->terrain.height (game->x, game->z) + game->terrain.tide;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.clock);
        game->yearPhase = row.yearPhase - 1.0f / 432000.0f;
        game->clock = row.clock - tickSeconds;
        game->clockStep();

        EXPECT_NEAR (game->tide, row.tide, 2.0e-3);
        EXPECT_EQ (game->terrain.tide, game->tide);
        EXPECT_NEAR (game->terrain.height (game->x, game->z), floorBefore - game->tide, 1.0e-3);
    }
}

TEST_F (WeatherSky, TheClockNeitherFreezesNorRunsFastAfterLongPlay)
{
    // The clock that drives the tide stays within its ten-minute period, so every tick adds
    // the same 1/60 s however long the world has run or whatever a world file held. A clock
    // kept as a growing single-precision number would run about twice too fast from 2^18 s
    // (73 hours) and stand still from 2^19 s (146 hours).
    const double starts[] = { 0.0, 599.99, 262144.0, 300000.0, 524288.0, 700000.0, 1.0e7, -5.0, 3.0e38 };

    for (double start : starts)
    {
        SCOPED_TRACE (start);
        game->clock = (float) start;
        game->clockStep();
        const double first = game->clock;

        ASSERT_GE (game->clock, 0.0f);
        ASSERT_LT (game->clock, 600.0f);

        for (int i = 0; i < 600; ++i)
        {
            game->clockStep();
            ASSERT_GE (game->clock, 0.0f);
            ASSERT_LT (game->clock, 600.0f);
        }

        // Ten seconds later, modulo the period.
        const double advanced = std::fmod (game->clock - first + 600.0, 600.0);
        EXPECT_NEAR (advanced, 10.0, 1.0e-4);

        // The saved value, bounded, still gives the tide of the time since the build.
        if (start >= 0.0 && start < 1.0e6)
        {
            const double expected = std::fmod ((double) (float) start + 601.0 / 60.0, 600.0);
            EXPECT_NEAR (game->clock, expected, 0.05);
        }
    }

    // A world file's clock that is not finite starts the tide over.
    game->clock = std::nanf ("");
    game->clockStep();
    EXPECT_GE (game->clock, 0.0f);
    EXPECT_LT (game->clock, 1.0f);
}

TEST_F (WeatherSky, TheWindTurnsSlowlyAtSixUnitsPerSecond)
{
    const double times[] = { 0.0, 100.0, 1000.0, 1.0e5 };
    for (double t : times)
    {
        game->time = t;
        game->clockStep();
        const double w = 0.0015 * t + 1.0;
        EXPECT_NEAR (game->wind[0], 6.0 * std::cos (w), 1.0e-5);
        EXPECT_NEAR (game->wind[1], 6.0 * std::sin (w), 1.0e-5);
    }
}

TEST_F (WeatherSky, ClocksStepWithTheWorldAlsoInThePickState)
{
    game->pickState = 1;
    game->dayPhase = 0.5f;
    game->yearPhase = 0.5f;
    game->clock = 10.0f;

    for (int i = 0; i < 60; ++i)
        step();

    EXPECT_NEAR (game->dayPhase, 0.5f + 60.0f / 72000.0f, 1.0e-6);
    EXPECT_NEAR (game->yearPhase, 0.5f + 60.0f / 432000.0f, 1.0e-6);
    EXPECT_NEAR (game->clock, 11.0f, 1.0e-4);
}
