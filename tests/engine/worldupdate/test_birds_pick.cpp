/*
 * Tests what is heard while a new world waits for the player to choose a bird, and what the
 * weather hands to the snapshot. The waiting tests copy the random generator before a step and
 * draw from the copy in the order the game should, which predicts each sound exactly and reveals
 * any extra draw. A storm is held over the player meanwhile to show that its sounds stay silent
 * until the pick. The last test compares published values with the live state after one step.
 */
#include "test_weather_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace weathertest;

/** A new world waiting for its bird, with rain and a storm over the player. */
class BirdsPick : public WorldTest
{
protected:
    // Without mode birds there are no bird draws to account for. The thunder and throw countdowns
    // are short enough to run out early in the test if they were not held.
    void SetUp() override
    {
        WorldTest::SetUp();
        game->pickState = 1;
        game->modeBirdCount = 0;
        game->rain = 1.0f;
        game->storm = 1.0f;
        game->thunderCountdown = 0.5f;
        game->rainThrowCountdown = 0.5f;
        game->pickSoundCountdown = 0.4f;
    }
};

TEST_F (BirdsPick, OnlyWindAndSeaSoundEveryFewSeconds)
{
    const std::int64_t before = game->playedCount.load();
    const float thunder = game->thunderCountdown, rainThrows = game->rainThrowCountdown;
    const float accumulator = game->rainAccumulator;
    const int throws = game->throwRequests.count;

    struct Sound { int tick; int wind, sea; };
    std::vector<Sound> sounds;

    for (int t = 0; t < 60 * 120; ++t)
    {
        // Set again on every tick so that the storm does not drift off the player.
        patchOverPlayer (0, 2);
        // A copy, so drawing from it leaves the game's own generator untouched.
        skerrows::Random replica = game->rng;
        const std::uint32_t state = game->rng.state;
        const std::int64_t played = game->playedCount.load();
        step();

        const auto notes = notesSince (played);
        if (notes.empty())
        {
            ASSERT_EQ (game->rng.state, state) << "nothing else draws";
            continue;
        }

        // A gust on a tone of the tonic chord, then the sea: three draws.
        ASSERT_EQ (notes.size(), 2u);
        ASSERT_EQ (drawsBetween (state, game->rng.state), 3);

        // The first draw sets the next gap, from 3.5 s up to 7.5 s: a draw of 0.5 gives 5.5 s. The
        // copy must be drawn in the game's order, gap, wind, then sea.
        const float next = 3.5f + 4.0f * replica.draw();
        EXPECT_EQ (game->pickSoundCountdown, next);

        const auto chord = Game::chordFor (game->mode, game->tonic, 0);
        // The order of the four tones is part of the rule. With 3.99 the index stays within 0 to
        // 3: a draw of 0.5 gives 1, the fifth.
        const int tones[4] = { chord.root, chord.fifth, chord.extension, chord.third };
        const int wind = Game::nearestNote (tones[(int) std::floor (3.99f * replica.draw())], 67);
        // Ten possible notes, 52 to 61.
        const int sea = 52 + (int) std::floor (10.0f * replica.draw());

        EXPECT_EQ (notes[0].program, windProgram);
        EXPECT_EQ (notes[0].note, wind);
        EXPECT_EQ (notes[0].channel, 4);
        // Fog takes away up to half the loudness: velocity 41 at fog 0, 20 at fog 1.
        EXPECT_EQ (notes[0].velocity, (int) std::lround (127.0 * 0.32 * (1.0 - 0.5 * game->fog)));
        EXPECT_EQ (notes[1].program, seaProgram);
        EXPECT_EQ (notes[1].note, sea);
        EXPECT_EQ (notes[1].channel, 4);

        sounds.push_back ({ t, wind, sea });
    }

    // Even with the longest gap of 7.5 s, 120 s have room for sixteen sounds when the first comes
    // at 0.4 s.
    ASSERT_GE (sounds.size(), 16u);
    EXPECT_NEAR (sounds[0].tick, 24, 1) << "the first comes 0.4 s into the new world";
    for (size_t i = 1; i < sounds.size(); ++i)
    {
        // 3.5 s and 7.5 s are 210 and 450 ticks, with one tick allowed for rounding.
        EXPECT_GE (sounds[i].tick - sounds[i - 1].tick, 210 - 1);
        EXPECT_LE (sounds[i].tick - sounds[i - 1].tick, 450 + 1);
    }

    // No thunder, rain, snow, throws or gusts while the world waits, whatever the weather.
    EXPECT_EQ (countProgram (notesSince (before), thunderProgram), 0);
    EXPECT_EQ (countProgram (notesSince (before), rainProgram), 0);
    EXPECT_TRUE (game->thunderRumble.isEmpty());
    // Exact equality: these countdowns stand still while the world waits instead of running down
    // silently.
    EXPECT_EQ (game->thunderCountdown, thunder);
    EXPECT_EQ (game->rainThrowCountdown, rainThrows);
    EXPECT_EQ (game->rainAccumulator, accumulator);
    EXPECT_EQ (game->throwRequests.count, throws);
    EXPECT_GT (game->storm, 0.9f) << "the weather itself goes on";

    // Once a bird is picked the storm is heard at once.
    game->pickState = 0;
    // Counted from here, so the thunder must come from the first step after the pick.
    const std::int64_t after = game->playedCount.load();
    step();
    EXPECT_GE (countProgram (notesSince (after), thunderProgram), 1);
    EXPECT_FALSE (game->thunderRumble.isEmpty());
}

TEST_F (BirdsPick, TheWaitingWindFollowsTheModeAndTonic)
{
    for (int mode = 0; mode < 7; ++mode)
    {
        for (int tonic : { 0, 5, 11 })
        {
            game->mode = mode;
            game->tonic = tonic;
            // Shorter than one tick, so the very next step sounds.
            game->pickSoundCountdown = 0.001f;
            skerrows::Random replica = game->rng;
            // The first draw is the gap, which is not needed here; the second chooses the tone.
            replica.draw();
            const float pick = replica.draw();

            const std::int64_t played = game->playedCount.load();
            step();
            const auto notes = notesSince (played);
            ASSERT_EQ (notes.size(), 2u);

            const auto chord = Game::chordFor (mode, tonic, 0);
            const int tones[4] = { chord.root, chord.fifth, chord.extension, chord.third };
            EXPECT_EQ (notes[0].note, Game::nearestNote (tones[(int) std::floor (3.99f * pick)], 67));
            // Twelve neighbouring notes hold each pitch class once, so the note nearest to 67
            // always falls within 61 to 72.
            EXPECT_GE (notes[0].note, 61);
            EXPECT_LE (notes[0].note, 72);
            EXPECT_GE (notes[1].note, 52);
            EXPECT_LE (notes[1].note, 61);
        }
    }
}

//==============================================================================
using WeatherPublish = WorldTest;

TEST_F (WeatherPublish, SkyWeatherCellsAndRingsReachTheSnapshot)
{
    game->dayPhase = 0.5f;
    game->fog = 0.2f;
    game->rain = 0.3f;
    game->storm = 0.4f;

    // Twelve patches within 3600 of the player, one just beyond; the first ten are published.
    for (int i = 0; i < 12; ++i)
    {
        // The patches lie 300 apart, the last at 3300, so all twelve are in range and the limit of
        // ten is what cuts the list.
        auto& p = game->patches[20 + i];
        p.x = skerrows::wrapX (game->x + 300.0 * i);
        p.z = game->z;
        p.kind = i % 3;
        p.phase = 0.01f * (float) i;
    }
    // This slot comes before 20, so in slot order it would take the first place if the range check
    // let it through.
    game->patches[5].x = skerrows::wrapX (game->x + 3601.0);
    game->patches[5].z = game->z;

    game->leaveRing (1.0f, 2.0f, 3.0f, 1.0f, 1.6f);
    step();

    skerrows::Snapshot s {};
    game->publishWorldUpdate (s);

    EXPECT_EQ (s.sky[3], game->daylight);
    EXPECT_EQ (s.sky[0], game->sunDirection[0]);
    EXPECT_EQ (s.sky[1], game->sunDirection[1]);
    EXPECT_EQ (s.sky[2], game->sunDirection[2]);
    EXPECT_EQ (s.sky2[0], game->twilight);
    EXPECT_EQ (s.sky2[1], game->fog);
    EXPECT_EQ (s.sky2[2], game->rain);
    EXPECT_EQ (s.sky2[3], game->storm);
    EXPECT_EQ (s.seasonPhase, game->seasonPhase);
    EXPECT_EQ (s.seasonBlend, game->seasonBlend);

    ASSERT_EQ (s.cloudCount, 10);
    for (int i = 0; i < 10; ++i)
    {
        // Compared with the live patch, because the step may have moved it since it was placed.
        const auto& p = game->patches[20 + i];
        const auto& c = s.clouds[i];
        EXPECT_EQ (c.x, (float) p.x);
        EXPECT_EQ (c.radius, p.radius);
        EXPECT_NEAR (c.distance, wrappedDistance (p.x, p.z, game->x, game->z), 1.0e-2);
        // The key is made from the phase alone: a phase of 0.02 gives 2.94.
        EXPECT_EQ (c.key, 1.0f + 97.0f * p.phase);
        EXPECT_EQ (c.kind, p.kind);
    }

    EXPECT_EQ (s.rings[0].size, 1.6f);
    EXPECT_EQ (s.rings[0].y, 2.0f);

    // Below the sea no cell is published.
    game->altitude = -5.0;
    // The same snapshot is used again and still holds ten clouds, so publishing has to write the 0
    // itself.
    game->underWater = true;
    game->publishWorldUpdate (s);
    EXPECT_EQ (s.cloudCount, 0);
}
