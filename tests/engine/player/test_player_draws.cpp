/*
 * Pins down how many random numbers the end-of-tick step takes from the game's generator, in which
 * order, and what each one decides, so that a seeded run stays reproducible. The pattern
 * throughout is to arm a timer, copy the generator, draw the expected values from the copy, then
 * run one step and compare. The last test covers the decay of the sing level and the flash in the
 * same step.
 */
#include "test_player_support.h"

#include <cmath>

using skerrows::Game;
using namespace playertest;

class PlayerDraws : public PlayerTest
{
protected:
    // Both timers are parked far ahead, so a test sees only the draws of the timer it arms itself.
    // The voicing is worked out after the bird is placed, since it depends on the zone there.
    void SetUp() override
    {
        PlayerTest::SetUp();
        findOpenSea (seaX, seaZ);
        placeAt (seaX, seaZ, 50.0, false);
        game->waveTimer = 100.0f;
        game->throwTimer = 100.0f;
        game->currentVoicing = game->voicing (game->zoneDeg (game->x, game->z), 50.0f, false, false, false);
    }

    /** Draws taken by one end-of-tick step. */
    int drawsOfOneStep()
    {
        // Comparing generator states also counts draws whose value is thrown away.
        const std::uint32_t before = game->rng.state;
        game->wavesAndDecays();
        return drawsBetween (before, game->rng.state);
    }

    double seaX = 0.0, seaZ = 0.0;
};

//==============================================================================
TEST_F (PlayerDraws, RandomThrowDrawsThreeWhetherOrNotItFires)
{
    struct Case { float space; bool paused; bool fires; };
    // A space of 0.05 still fires and 0.049 does not; the paused case has full space, so only the
    // pause can hold it back.
    const Case cases[] = {
        { 0.35f, false, true },
        { 0.05f, false, true },
        { 0.049f, false, false },
        { 0.0f, false, false },
        { 1.0f, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "space " << c.space << (c.paused ? ", paused" : ""));
        game->spaceTarget = c.space;
        game->pausedTick = c.paused ? 1 : 0;
        game->throwTimer = 0.01f;
        const int thrown = game->throwRequests.count;

        // Drawing from a copy leaves the game's own sequence untouched.
        skerrows::Random expected = game->rng;
        const float u = expected.draw(), v = expected.draw(), w = expected.draw();

        EXPECT_EQ (drawsOfOneStep(), 3);
        // The timer is rearmed even when nothing fires. With space 0.35 the base is 9.2, giving a
        // wait from 5.52 up to 12.88.
        EXPECT_FLOAT_EQ (game->throwTimer, (12.0f - 8.0f * c.space) * (0.6f + 0.8f * u));
        EXPECT_EQ (game->throwRequests.count, thrown + (c.fires ? 1 : 0));
        if (c.fires)
        {
            EXPECT_FLOAT_EQ (game->throwRequests.u, w) << "band and delay from the third draw";
            EXPECT_FLOAT_EQ (game->throwRequests.gate, 0.6f + 0.8f * v);
        }

        // Not due: no draw at all.
        game->throwTimer = 0.5f;
        EXPECT_EQ (drawsOfOneStep(), 0);
        EXPECT_FLOAT_EQ (game->throwTimer, 0.5f - tickSeconds);
    }
}

TEST_F (PlayerDraws, TimerFiresOnlyBelowZero)
{
    game->throwTimer = tickSeconds;
    EXPECT_EQ (drawsOfOneStep(), 0) << "reaching exactly 0 is not yet due";
    EXPECT_EQ (drawsOfOneStep(), 3);
}

TEST_F (PlayerDraws, WavesDrawByTheirConditions)
{
    struct Case
    {
        const char* name;
        double altitude;
        float daylight;
        // One draw resets the timer, a second decides by daylight, and a third picks the note.
        int draws;
        bool note;
    };

    // Daylight 1 makes the second draw always pass; daylight 0 with a draw of at least 0.35
    // fails it. The rng is set to give such a draw.
    const Case cases[] = {
        { "by day, low", 50.0, 1.0f, 3, true },
        { "below the sea", -5.0, 1.0f, 1, false },
        { "at 120", 120.0, 1.0f, 1, false },
        { "at night, the draw fails", 50.0, 0.0f, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        placeAt (seaX, seaZ, c.altitude, false);
        game->daylight = c.daylight;
        game->waveTimer = 0.0f;
        game->midiOutQueue.clear();

        // Find a state whose second draw is at least 0.35.
        skerrows::Random r = game->rng;
        // The probe is a copy, so r still stands before both draws when the search ends.
        for (;;)
        {
            skerrows::Random probe = r;
            probe.draw();
            if (probe.draw() >= 0.35f)
                break;
            r.nextBits();
        }
        game->rng = r;

        skerrows::Random expected = r;
        const float u = expected.draw();
        expected.draw();
        const float w = expected.draw();

        EXPECT_EQ (drawsOfOneStep(), c.draws);
        EXPECT_FLOAT_EQ (game->waveTimer, 2.5f + 4.0f * u);

        const auto waves = noteOns (4);
        ASSERT_EQ (waves.size(), c.note ? 1u : 0u);
        if (c.note)
        {
            const auto& v = game->currentVoicing;
            // Only the first three notes can be picked: w = 0.7 with five notes gives index 2,
            // with two notes index 1.
            const int i = (int) std::floor (w * (float) std::min (v.count, 3));
            EXPECT_EQ (waves[0].data1, Game::placeNote (v.notes[i], 49));
            EXPECT_GE (waves[0].data1, 49);
            EXPECT_LE (waves[0].data1, 60);
        }
    }

    // An empty voicing: the draws are the same, no note, no crash.
    placeAt (seaX, seaZ, 50.0, false);
    // The last case left night behind, where the second draw could fail and end the count at two.
    game->daylight = 1.0f;
    game->currentVoicing = Game::Voicing();
    game->waveTimer = 0.0f;
    game->midiOutQueue.clear();
    EXPECT_EQ (drawsOfOneStep(), 3);
    EXPECT_TRUE (game->midiOutQueue.empty());
}

TEST_F (PlayerDraws, RandomThrowDrawsBeforeTheWaves)
{
    game->throwTimer = 0.001f;
    game->waveTimer = 0.0f;
    game->daylight = 1.0f;

    skerrows::Random expected = game->rng;
    expected.draw();
    expected.draw();
    expected.draw();
    // With both timers due in one tick, the throw uses up three draws and the wave timer gets the
    // fourth.
    const float waveU = expected.draw();

    game->wavesAndDecays();
    EXPECT_FLOAT_EQ (game->waveTimer, 2.5f + 4.0f * waveU);
}

TEST_F (PlayerDraws, SingLevelAndFlashDecay)
{
    game->singLevel = 1.0f;
    game->flash = 1.0f;

    int ticks = 0;
    while (game->singLevel > 0.0f && ticks < 1000)
    {
        game->wavesAndDecays();
        ++ticks;
        ASSERT_GE (game->singLevel, 0.0f);
    }
    // After 37 ticks about 0.013 is left, less than one tick's fall.
    EXPECT_EQ (ticks, 38) << "1 / 0.02666667 ticks, the last one clamped to 0";
    EXPECT_EQ (game->flash, 0.0f);

    game->flash = 0.06f;
    game->wavesAndDecays();
    EXPECT_FLOAT_EQ (game->flash, 0.06f * 0.86f);
    game->wavesAndDecays();
    EXPECT_FLOAT_EQ (game->flash, 0.06f * 0.86f * 0.86f) << "0.0516 is still above 0.05";
    // The flash is now about 0.044; the limit is tested before the decay, so it drops to 0 one
    // tick after passing below 0.05.
    game->wavesAndDecays();
    EXPECT_EQ (game->flash, 0.0f);
}
