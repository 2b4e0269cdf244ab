/*
 * Checks what the weather makes audible: the storm's rumble and claps, rain and snow notes, echo
 * throws and wind gusts. Most tests set the rain and storm levels by hand and advance time through
 * run(), then judge the outcome by the MIDI messages gathered there, the notes played since a
 * remembered count, or the number of random draws made. Where exact notes matter, a copy of the
 * generator repeats the draws in the same order before the tick runs. The last two tests use the
 * whole world step instead, with the levels coming from a patch held or placed over the player.
 */
#include "test_weather_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace weathertest;

/** The weather's sounds driven directly, with the levels set by the test: each tick advances
    game time, runs the due events and then the weather-sound step (or the gust step). */
class WeatherSounds : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        game->thunderCountdown = 1.0e9f;   // no claps unless a test wants them
        // Rain throws draw from the same generator as the notes, so one falling due would upset
        // the draw counts of other tests.
        game->rainThrowCountdown = 1.0e9f;
    }

    struct Midi
    {
        // The status holds the channel in its low four bits: 0x95 is a note-on and 0x85 a
        // note-off, both on channel 5 counted from zero.
        int status, note, velocity;
        int tick;
    };

    /** Runs ticks of the weather sounds, collecting every MIDI message sent. */
    void run (int ticks, bool gusts = false)
    {
        for (int i = 0; i < ticks; ++i)
        {
            game->beginBlock();
            // Time moves on before the events run, so whatever falls due at the new time is
            // handled in this tick.
            game->time += tickSeconds;
            game->runEvents();
            // Just one of the two steps runs, which keeps gust notes and draws apart from those of
            // rain and thunder.
            if (gusts)
                game->windGustStep();
            else
                game->weatherSoundStep();

            // The queue has to be read within the tick, before beginBlock() opens the next one.
            for (const auto& m : game->midiOutQueue)
                midi.push_back ({ m.status, m.data1, m.data2, tickCount });
            ++tickCount;
        }
    }

    // The messages of every run() in a test stay in the list, so a count covers the whole test so
    // far and not just the latest run.
    int count (int status, int note) const
    {
        return (int) std::count_if (midi.begin(), midi.end(),
                                    [=] (const Midi& m) { return m.status == status && m.note == note; });
    }

    std::vector<Midi> midi;
    int tickCount = 0;
};

//==============================================================================
TEST_F (WeatherSounds, TheRumbleStartsOnceIsHeldAndEndsWithOneNoteOff)
{
    // d: the rumble is d nearest 36, on the weather channel 5.
    constexpr int rumble = 38;
    // Rain notes share channel 5 with the rumble but lie between 54 and 102, so they cannot be
    // mistaken for note 38.
    game->rain = 1.0f;

    game->storm = 0.39f;
    run (60);
    EXPECT_EQ (count (0x95, rumble), 0) << "not below 0.4";

    game->storm = 0.5f;
    run (600);
    EXPECT_EQ (count (0x95, rumble), 1);
    ASSERT_FALSE (game->thunderRumble.isEmpty());
    // The record is an index into the played notes. Comparing it later shows that the same note is
    // still held and was not struck again.
    const auto record = game->thunderRumble.record;

    game->storm = 0.3f;   // between the two thresholds the rumble holds on
    run (600);
    game->storm = 0.25f;
    run (60);
    EXPECT_EQ (count (0x85, rumble), 0);
    EXPECT_EQ (game->thunderRumble.record, record);
    // A negative end marks a note that has not been released yet.
    EXPECT_LT (game->played[(size_t) record].end.load(), 0.0) << "still sounding";

    // Starting needs more than 0.39 while holding needs just 0.25, so a storm level that wavers
    // between the two does not strike the rumble again and again.
    game->storm = 0.2f;
    run (1);
    // Taken right after the tick that crosses the threshold, since the note's end must equal the
    // game time of that very tick.
    const double endedAt = game->time;
    run (599);
    EXPECT_EQ (count (0x95, rumble), 1);
    EXPECT_EQ (count (0x85, rumble), 1);
    EXPECT_TRUE (game->thunderRumble.isEmpty());
    EXPECT_EQ (game->played[(size_t) record].end.load(), endedAt);

    // A new storm starts a new rumble.
    game->storm = 0.45f;
    run (1);
    EXPECT_EQ (count (0x95, rumble), 2);
    EXPECT_NE (game->thunderRumble.record, record);
}

TEST_F (WeatherSounds, ThunderClapsFlashAndThrow)
{
    game->storm = 0.6f;
    game->thunderCountdown = 5.0f;
    game->spaceTarget = 0.35f;
    const int throwsBefore = game->throwRequests.count;

    std::vector<int> claps;
    for (int t = 0; t < 60 * 120; ++t)
    {
        // Both are cleared before every tick, so a value of 1 afterwards can only come from a clap
        // in this tick.
        game->singLevel = 0.0f;
        game->flash = 0.0f;
        const std::int64_t before = game->playedCount.load();
        run (1);

        // A storm of 0.6 also holds the rumble, which is softer than 127, so full velocity tells a
        // clap from it.
        int loud = 0;
        for (const auto& n : notesSince (before))
            if (n.program == thunderProgram && n.velocity == 127)
                ++loud;

        if (loud > 0)
        {
            EXPECT_EQ (loud, 1);
            EXPECT_EQ (game->flash, 1.0f);
            EXPECT_EQ (game->singLevel, 1.0f);
            claps.push_back (t);
        }
        else
        {
            EXPECT_EQ (game->flash, 0.0f);
        }
    }

    // With the first clap at 5 s and gaps of at most 14 s, 120 s hold at least 1 + 115 / 14, that
    // is 9 claps.
    ASSERT_GE (claps.size(), 8u);
    // 5 s are 300 ticks, and t counts from 0. One tick of leeway covers rounding as the countdown
    // is lowered in single precision.
    EXPECT_NEAR (claps[0], 299, 1) << "the first clap comes after 5 s";
    for (size_t i = 1; i < claps.size(); ++i)
    {
        EXPECT_GE (claps[i] - claps[i - 1], 6 * 60 - 1);
        EXPECT_LE (claps[i] - claps[i - 1], 14 * 60 + 1);
    }

    EXPECT_EQ (game->throwRequests.count - throwsBefore, (int) claps.size());
    EXPECT_EQ (game->throwRequests.gate, 1.2f);

    // Without space no throw fires, but each clap still makes its draws.
    game->spaceTarget = 0.0f;
    // Less than one tick of 1/60 s, so the next tick brings the clap.
    game->thunderCountdown = 0.001f;
    const int throwsNow = game->throwRequests.count;
    const std::uint32_t state = game->rng.state;
    run (1);
    EXPECT_EQ (game->throwRequests.count, throwsNow);
    // The same two draws with or without space keep the later random sequence independent of that
    // setting.
    EXPECT_EQ (drawsBetween (state, game->rng.state), 2);
}

//==============================================================================
TEST_F (WeatherSounds, FullRainPlaysNineNotesASecond)
{
    game->rain = 1.0f;
    const std::int64_t before = game->playedCount.load();

    run (3600);

    const auto notes = notesSince (before);
    const int rainNotes = countProgram (notes, rainProgram);
    // Nine notes a second add 9 / 60 = 0.15 to the accumulator each tick, 540 in 3600 ticks.
    // Rounding can leave the last one just short of due.
    EXPECT_GE (rainNotes, 539);
    EXPECT_LE (rainNotes, 540);
    EXPECT_EQ (countProgram (notes, snowProgram), 0);

    // Each note is a voicing pitch class in one of four octaves from middle c.
    std::vector<int> classes;
    for (int i = 0; i < game->currentVoicing.count; ++i)
        classes.push_back (game->currentVoicing.notes[i] % 12);

    for (const auto& n : notes)
    {
        ASSERT_EQ (n.program, rainProgram);
        EXPECT_EQ (n.channel, 5);
        // The octave targets are 60, 72, 84 and 96, and the nearest note of a pitch class is at
        // most 6 away: 60 - 6 = 54 and 96 + 6 = 102.
        EXPECT_GE (n.note, 54);
        EXPECT_LE (n.note, 102);
        EXPECT_NE (std::find (classes.begin(), classes.end(), n.note % 12), classes.end());
        // These bounds round to 40 and 73.
        EXPECT_GE (n.velocity, (int) std::lround (127.0 * 1.05 * 0.3));
        EXPECT_LE (n.velocity, (int) std::lround (127.0 * 1.05 * 0.55));
    }

    // Half the rain, half the notes.
    game->rain = 0.5f;
    const std::int64_t half = game->playedCount.load();
    run (3600);
    EXPECT_NEAR (countProgram (notesSince (half), rainProgram), 270, 1);
}

TEST_F (WeatherSounds, InSnowyWeatherRainPlaysOnlyTheSparserSnow)
{
    struct Row { float yearPhase; double z; };
    // The first row is snowy by the season, the other two by lying in the southern or northern
    // polar band, below 6000 or above 36000 in z.
    const Row rows[] = { { 0.8f, 20000.0 }, { 0.3f, 4000.0 }, { 0.3f, 38000.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.yearPhase << " " << row.z);
        game->yearPhase = row.yearPhase;
        game->z = row.z;
        game->rain = 1.0f;
        const std::int64_t before = game->playedCount.load();

        run (3600);

        const auto notes = notesSince (before);
        EXPECT_EQ (countProgram (notes, rainProgram), 0);

        // Four of the 540 note events in ten sound.
        const int snow = countProgram (notes, snowProgram);
        // 0.4 * 540 gives 216 on average with a spread of about 11, so the limits lie some four
        // spreads to either side.
        EXPECT_GT (snow, 170);
        EXPECT_LT (snow, 262);

        for (const auto& n : notes)
        {
            EXPECT_EQ (n.program, snowProgram);
            // Snow uses just the two upper targets, 84 and 96, again with at most 6 to either
            // side.
            EXPECT_GE (n.note, 78);
            EXPECT_LE (n.note, 102);
        }
    }
}

TEST_F (WeatherSounds, NoRainNotesBelowTheSeaInLightRainOrWithoutAVoicing)
{
    struct Row { float rain; double altitude; bool voicing; };
    const Row rows[] = { { 1.0f, -10.0, true }, { 0.05f, 100.0, true }, { 1.0f, 100.0, false } };
    // Setting the count to 0 silences the voicing but leaves its notes in place, so putting the
    // count back restores it for the next row.
    const int notes = game->currentVoicing.count;

    for (const auto& row : rows)
    {
        game->rain = row.rain;
        game->altitude = row.altitude;
        game->underWater = row.altitude < 0.0;
        game->currentVoicing.count = row.voicing ? notes : 0;
        const std::int64_t before = game->playedCount.load();
        const float accumulator = game->rainAccumulator;

        run (600);

        EXPECT_EQ (game->playedCount.load(), before) << row.rain << " " << row.altitude;
        // The accumulator must stand still too, or the notes held back would burst out once rain
        // can sound again.
        EXPECT_EQ (game->rainAccumulator, accumulator);
    }
}

TEST_F (WeatherSounds, RainNoteDrawsFollowTheirOrder)
{
    game->rain = 1.0f;

    for (int trial = 0; trial < 40; ++trial)
    {
        const bool snowing = trial % 2 == 1;
        game->yearPhase = snowing ? 0.8f : 0.3f;
        // 0.9 + 0.15 = 1.05 passes 1 once, and the remainder is too small for a second event.
        game->rainAccumulator = 0.9f;   // one note event this tick

        skerrows::Random replica = game->rng;
        const auto& v = game->currentVoicing;
        // The draw is scaled to an index: 0.5 with 5 notes gives floor (2.5) = 2. The modulo keeps
        // it in range should the product round up to the count.
        const int index = ((int) std::floor (replica.draw() * (float) v.count)) % v.count;
        const int pc = v.notes[index] % 12;
        // -1 stands for a tick that stays silent; choosing the voicing note costs one draw in
        // either weather.
        int expectedNote = -1, draws = 1;

        if (snowing)
        {
            ++draws;
            // The chance is drawn after the voicing note and before the octave. A silent flake
            // therefore takes two draws and a sounding one three.
            if (replica.draw() < 0.4f)
            {
                ++draws;
                expectedNote = Game::nearestNote (pc, 84 + 12 * (int) std::floor (2.0f * replica.draw()));
            }
        }
        else
        {
            draws += 2;
            // A draw of 0.6 gives floor (2.4) = 2 and so the target 84.
            expectedNote = Game::nearestNote (pc, 60 + 12 * (int) std::floor (4.0f * replica.draw()));
            // This third draw does not affect the note, but it has to be made for the copy to stay
            // in step.
            replica.draw();
        }

        const std::uint32_t state = game->rng.state;
        const std::int64_t before = game->playedCount.load();
        run (1);

        EXPECT_EQ (drawsBetween (state, game->rng.state), draws);
        const auto notes = notesSince (before);
        if (expectedNote < 0)
            EXPECT_TRUE (notes.empty());
        else
        {
            ASSERT_EQ (notes.size(), 1u);
            EXPECT_EQ (notes[0].note, expectedNote);
            EXPECT_EQ (notes[0].program, snowing ? snowProgram : rainProgram);
        }
    }
}

TEST_F (WeatherSounds, RainThrowsComeEveryThreeToSevenSeconds)
{
    // Just above 0.3, the level at which the countdown stands still further down.
    game->rain = 0.31f;
    game->currentVoicing.count = 0;   // no rain notes, so only the throws draw
    game->rainThrowCountdown = 3.0f;
    const int before = game->throwRequests.count;

    std::vector<int> throws;
    int seen = before;
    for (int t = 0; t < 60 * 300; ++t)
    {
        const std::uint32_t state = game->rng.state;
        run (1);
        const int draws = drawsBetween (state, game->rng.state);
        if (game->throwRequests.count != seen)
        {
            seen = game->throwRequests.count;
            throws.push_back (t);
            EXPECT_EQ (draws, 2);
            EXPECT_EQ (game->throwRequests.gate, 0.25f);
        }
        else
        {
            EXPECT_EQ (draws, 0);
        }
    }

    // After the first throw at 3 s, gaps of at most 7 s leave room for at least 42 more in 300 s.
    ASSERT_GE (throws.size(), 40u);
    EXPECT_NEAR (throws[0], 180, 1);
    for (size_t i = 1; i < throws.size(); ++i)
    {
        EXPECT_GE (throws[i] - throws[i - 1], 3 * 60 - 1);
        EXPECT_LE (throws[i] - throws[i - 1], 7 * 60 + 1);
    }

    // Light rain, or the player below the sea, stops the countdown.
    const float countdown = game->rainThrowCountdown;
    game->rain = 0.3f;
    run (600);
    game->rain = 1.0f;
    game->underWater = true;
    run (600);
    // Neither pause used up any of the countdown, so it goes on from where it stopped.
    EXPECT_EQ (game->rainThrowCountdown, countdown);
}

//==============================================================================
TEST_F (WeatherSounds, GustsBlowInFlightAndMoreOftenInAStorm)
{
    auto gustsIn = [this] (float storm, int minutes)
    {
        game->storm = storm;
        const std::int64_t before = game->playedCount.load();
        run (60 * 60 * minutes, true);
        const auto notes = notesSince (before);
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.program, windProgram);
            EXPECT_EQ (n.channel, 4);
            // The targets are 67 and 74, so with at most 6 to either side the notes span 61 to 80.
            EXPECT_GE (n.note, 61);
            EXPECT_LE (n.note, 80);
        }
        return (int) notes.size();
    };

    // Calm: one gust every 12 to 30 s, 21 s on average; a full storm: 5.5 times as often.
    const int calm = gustsIn (0.0f, 30);
    // 30 minutes are 1800 s: 60 gusts at the longest interval, 150 at the shortest, about 86 on
    // average.
    EXPECT_GT (calm, 60);
    EXPECT_LT (calm, 150);

    const int stormy = gustsIn (1.0f, 30);
    // A full storm shortens the interval to 1 - 0.82 = 0.18 of the calm one. The limits are wide
    // because both counts are random.
    EXPECT_GT ((double) stormy / (double) calm, 4.0);
    EXPECT_LT ((double) stormy / (double) calm, 7.5);

    // Nothing on land or below the sea; the countdown stands still there.
    game->storm = 0.0f;
    const float countdown = game->gustCountdown;
    game->onLand = true;
    EXPECT_EQ (gustsIn (0.0f, 2), 0);
    // Land is switched off again so that the second silence is owed to the sea alone.
    game->onLand = false;
    game->altitude = -20.0;
    game->underWater = true;
    EXPECT_EQ (gustsIn (0.0f, 2), 0);
    EXPECT_EQ (game->gustCountdown, countdown);
}

TEST_F (WeatherSounds, AGustDrawsThreeTimes)
{
    for (int trial = 0; trial < 20; ++trial)
    {
        game->gustCountdown = 0.001f;
        game->storm = 0.05f * (float) trial;

        skerrows::Random replica = game->rng;
        // At a storm of 0.5 a draw of 0.5 gives 0.59 * 21 = 12.39 s. The gust sets the countdown
        // to exactly this, without carrying over what was left of the old one.
        const float interval = (1.0f - 0.82f * game->storm) * (12.0f + 18.0f * replica.draw());
        // The second draw picks 67 or the fifth above it, 74; the third picks the voicing note.
        const int target = 67 + 7 * (int) std::floor (2.0f * replica.draw());
        const auto& v = game->currentVoicing;
        const int index = ((int) std::floor (replica.draw() * (float) v.count)) % v.count;

        const std::uint32_t state = game->rng.state;
        const std::int64_t before = game->playedCount.load();
        run (1, true);

        EXPECT_EQ (drawsBetween (state, game->rng.state), 3);
        EXPECT_EQ (game->gustCountdown, interval);
        const auto notes = notesSince (before);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].note, Game::nearestNote (v.notes[index], target));
        // The storm also makes gusts louder: at 0.5 the velocity is 127 * 0.49, rounded to 62.
        EXPECT_EQ (notes[0].velocity, (int) std::lround (127.0f * (0.34f + 0.3f * game->storm)));
    }
}

//==============================================================================
// Through the whole world step.

using WeatherWorld = WorldTest;

TEST_F (WeatherWorld, AnEmptyVoicingGivesNoRainSnowOrGusts)
{
    patchOverPlayer (0, 0);
    game->gustCountdown = 2.0f;

    // The first phase gives rain and the second, in winter, snow, so both kinds of note are tried
    // with the voicing empty and then restored.
    for (const float yearPhase : { 0.3f, 0.8f })
    {
        SCOPED_TRACE (yearPhase);
        game->yearPhase = yearPhase;
        game->currentVoicing.count = 0;
        std::int64_t before = game->playedCount.load();
        for (int t = 0; t < 60 * 60; ++t)
        {
            patchOverPlayer (0, 0);   // held against the wind
            step();
        }

        EXPECT_GT (game->rain, 0.9f);
        EXPECT_EQ (game->playedCount.load(), before) << "nothing sounds";

        // With the voicing back the same weather sounds at once.
        game->currentVoicing = game->voicing (game->zoneDeg (game->x, game->z), 100.0f, false, false, false);
        before = game->playedCount.load();
        for (int t = 0; t < 60 * 60; ++t)
        {
            patchOverPlayer (0, 0);
            step();
        }

        const auto notes = notesSince (before);
        EXPECT_GT (countProgram (notes, yearPhase > 0.5f ? snowProgram : rainProgram), 100);
        // Even a calm interval lasts at most 30 s, so a minute with a voicing has room for a gust.
        EXPECT_GT (countProgram (notes, windProgram), 0);
    }
}

TEST_F (WeatherWorld, AStormOverThePlayerRumblesAndItsRumbleEndsAfterIt)
{
    patchOverPlayer (0, 2);
    int rumbles = 0;

    for (int t = 0; t < 60 * 30; ++t)
    {
        step();
        // Claps can strike note 38 on this channel as well, but at velocity 127, so softer
        // note-ons are the rumble's.
        for (const auto& m : game->midiOutQueue)
            if (m.status == 0x95 && m.data1 == 38 && m.data2 < 127)
                ++rumbles;
    }

    EXPECT_GT (game->storm, 0.9f);
    EXPECT_GT (game->rain, 0.9f);
    EXPECT_EQ (rumbles, 1);
    EXPECT_FALSE (game->thunderRumble.isEmpty());

    // Flying up out of the weather lets the storm pass.
    game->altitude = 600.0;
    // 600 is above the limit of 520, so the storm's target is 0. With a time constant of 1.25 s it
    // falls from 1 to 0.25 in about 1.7 s.
    int offs = 0;
    for (int t = 0; t < 60 * 30; ++t)
    {
        step();
        for (const auto& m : game->midiOutQueue)
            if (m.status == 0x85 && m.data1 == 38)
                ++offs;
        // Checked tick by tick, so a rumble cut off before the storm has fallen below 0.25 fails
        // here.
        if (game->storm >= 0.25f)
        {
            ASSERT_FALSE (game->thunderRumble.isEmpty());
        }
    }

    EXPECT_LT (game->storm, 0.01f);
    EXPECT_TRUE (game->thunderRumble.isEmpty());
    EXPECT_GE (offs, 1);   // the rumble's, and those of the claps that ended meanwhile
}
