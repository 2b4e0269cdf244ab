/*
 * Checks the sounds of landmarks, the village music, stars and comets, and that a new world resets
 * their state. A test sets the scene and the countdowns by hand, calls the one or two steps it is
 * about, and compares the played notes, scheduled events and written fields with values worked out
 * beside them. Played notes are found by taking playedCount before the step and reading from there
 * on. The countdowns and cooldowns persist between calls, so they are set again before each case.
 */
#include "test_life_support.h"

#include "engine/dsp/Random.h"

using namespace lifetest;

namespace
{

class LifeSky : public LifeTest
{
protected:
    /** A non-village isle with a landmark whose ground is above the sea; writes its index. */
    int isleWithLandmark (skerrows::Landmark& out, int& index)
    {
        // The first match wins. The two outputs are written only on success, so a caller must
        // check for -1 before using them.
        for (int row = 0; row < skerrows::numAuthoredIsles; ++row)
        {
            if (game->isleStates[row].gone != 0 || game->isles[(size_t) row].radius <= 0.0f)
                continue;

            skerrows::Landmark lm[skerrows::maxIsleLandmarks];
            const int n = skerrows::landmarksOf (row, lm);
            for (int k = 0; k < n; ++k)
            {
                game->terrain.pick (lm[k].x, 0.0, lm[k].z);
                if (lm[k].kind <= 5 && game->terrain.height (lm[k].x, lm[k].z) > 1.0f)
                {
                    out = lm[k];
                    index = k;
                    return row;
                }
            }
        }
        return -1;
    }

    /** The village stands and the player is at its centre. */
    void standInVillage()
    {
        // Village music needs the isle present, the village flag set and the player near, so the
        // three are set together.
        game->isleStates[skerrows::villageIsle].gone = 0;
        game->village = 1;
        const auto& v = game->isles[(size_t) skerrows::villageIsle];
        place (v.x, v.z, 20.0);
    }

    // Counts notes already played since a playedCount value. Notes still waiting in the event
    // queue are not seen here; eventsWithProgram() counts those.
    int soundsWithProgram (std::int64_t from, int program) const
    {
        int n = 0;
        for (const auto& note : notesSince (from))
            n += note.program == program ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F (LifeSky, LandmarkSoundsFollowDistanceCooldownAndGround)
{
    skerrows::Landmark l;
    int k = -1;
    const int row = isleWithLandmark (l, k);
    ASSERT_GE (row, 0);
    const int program = skerrows::kTones[13 + l.kind].program;

    // Horizontal distance plus half the altitude above 40 must stay below 240.
    struct Case { double dx, alt; bool heard; };
    // Worked at the edges: altitude 519 adds (519 - 40) / 2 = 239.5 and is heard, 520 adds 240 and
    // is not. With 100 across, 318 gives 100 + 139 = 239 and 322 gives 241. Below 40 the altitude
    // adds nothing.
    const Case cases[] = {
        { 0.0, 40.0, true }, { 239.0, 30.0, true }, { 241.0, 30.0, false }, { 0.0, 519.0, true },
        { 0.0, 520.0, false }, { 100.0, 318.0, true }, { 100.0, 322.0, false },
    };
    for (const auto& c : cases)
    {
        place (l.x + c.dx, l.z, c.alt);
        // Ready again for each case, so that a positive value afterwards can only mean the
        // landmark sounded now.
        game->landmarkCooldowns[row][k] = 0.0f;
        const auto before = game->playedCount.load();
        game->landmarksAndVillageMusic();
        EXPECT_EQ (game->landmarkCooldowns[row][k] > 0.0f, c.heard) << c.dx << " " << c.alt;
        if (c.heard)
        {
            EXPECT_EQ (game->landmarkCooldowns[row][k], (float) (game->time + l.size));
            // At least one, as another landmark in reach may use the same program.
            EXPECT_GE (soundsWithProgram (before, program), 1);
        }
    }

    // Once per its size in seconds.
    place (l.x, l.z, 10.0);
    game->landmarkCooldowns[row][k] = 0.0f;
    game->landmarksAndVillageMusic();
    const float due = game->landmarkCooldowns[row][k];
    // The index points at the next slot to write, so the last written one lies just before it.
    // Adding the size first keeps index 0 from giving -1.
    const int written = (game->landmarkSoundIndex + Game::numLandmarkSounds - 1) % Game::numLandmarkSounds;
    // The limit is checked from both sides: 0.01 s early leaves the cooldown as it was, and the
    // exact time already counts as due.
    game->time = due - 0.01;
    game->landmarksAndVillageMusic();
    EXPECT_EQ (game->landmarkCooldowns[row][k], due);
    game->time = due;
    game->landmarksAndVillageMusic();
    EXPECT_GT (game->landmarkCooldowns[row][k], due);

    // Its recent sound is written at the landmark, and fades.
    bool seen = false;
    for (const auto& s : game->landmarkSounds)
        seen = seen || (s.x == l.x && s.z == l.z);
    EXPECT_TRUE (seen);
    const float strength = game->landmarkSounds[written].strength;
    game->fadeSoundsAndRings();
    EXPECT_EQ (game->landmarkSounds[written].strength, strength * 0.95f);

    // Ground at or below -0.3 (here a high tide) sounds nothing.
    game->terrain.tide = 1.0e4f;
    game->landmarkCooldowns[row][k] = 0.0f;
    const auto before = game->playedCount.load();
    game->landmarksAndVillageMusic();
    EXPECT_EQ (game->playedCount.load(), before);
    // A silent landmark must not use up its cooldown, or it would stay quiet for a while after the
    // water falls.
    EXPECT_EQ (game->landmarkCooldowns[row][k], 0.0f);
}

TEST_F (LifeSky, VillageMusicStepsZeroAndEight)
{
    standInVillage();
    const skerrows::Landmark* hm = skerrows::homeLandmarkSet();
    const auto chord = Game::chordFor (game->mode, game->tonic, game->zoneDeg (game->x, game->z));

    // small and bass index the village's landmark set, and a bass of -1 marks a step that plays
    // none. smallRole picks the chord tone of the small sound.
    struct Case { int step, progression, small, bass, smallRole, bassNote; };
    // Step 0 puts the chord's root in the bass and step 8 its fifth, each at the octave nearest
    // note 48.
    const Case cases[] = {
        { 0, 0, 0, 18, 0, Game::nearestNote (chord.root, 48) },
        { 8, 0, 4, 19, 0, Game::nearestNote (chord.fifth, 48) },
        { 3, 0, 15, -1, 3, 0 },
    };
    // Target note for each of the sixteen steps; the chord tone is moved to the octave closest to
    // it. Step 3 aims at 72, steps 0 and 8 at 62.
    static constexpr int reg[16] = { 62, 65, 69, 72, 69, 74, 72, 67, 62, 67, 76, 72, 69, 74, 69, 65 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        game->villageStep = c.step;
        game->villageProgression = c.progression;
        // Taken before the step, because the small sound goes into this slot and the bass into the
        // one after it.
        const int index = game->landmarkSoundIndex;
        const auto before = game->playedCount.load();
        game->villageStepSound();

        const auto notes = notesSince (before);
        // Must stop the test on a mismatch, since notes[0] and notes[1] are read below.
        ASSERT_EQ (notes.size(), c.bass >= 0 ? 2u : 1u);
        EXPECT_EQ (notes[0].program, smallProgram);
        EXPECT_EQ (notes[0].note, Game::nearestNote (Game::chordTone (chord, c.smallRole), reg[c.step]));
        EXPECT_EQ (game->landmarkSounds[index].x, hm[c.small].x);
        EXPECT_EQ (game->landmarkSounds[index].strength, 0.8f);
        if (c.bass >= 0)
        {
            EXPECT_EQ (notes[1].program, largeProgram);
            EXPECT_EQ (notes[1].note, c.bassNote);
            EXPECT_EQ (game->landmarkSounds[(index + 1) % 8].x, hm[c.bass].x);
        }
    }
}

TEST_F (LifeSky, SixteenStepsTakeFourPointEightSecondsAndMoveTheProgression)
{
    standInVillage();
    game->villageStep = 0;
    game->villageStepCountdown = 0.3f;
    game->villageProgression = 0;

    int steps = 0, progressionSteps = 0, lastStep = 0;
    // 2880 ticks of 1/60 s are 48 s, and at 0.3 s a step that makes 160 steps.
    const int ticks = 60 * 48;   // ten rounds of sixteen steps
    for (int t = 0; t < ticks; ++t)
    {
        game->time += tickSeconds;
        const auto before = game->playedCount.load();
        game->landmarksAndVillageMusic();
        const int small = soundsWithProgram (before, smallProgram);
        ASSERT_LE (small, 1);
        if (small == 1)
        {
            ++steps;
            // The step number has already moved on when the sound is seen: the first sound belongs
            // to step 0 and leaves 1.
            ASSERT_EQ (game->villageStep, (lastStep + 1) % 16);
            if (game->villageStep == 0)
            {
                ++progressionSteps;
                EXPECT_EQ (game->villageProgression, progressionSteps);
                EXPECT_EQ (game->chordName[0], 0) << "the chord name is cleared as the progression moves";
            }
            lastStep = game->villageStep;
        }
    }

    // Subtracting ticks from a float countdown can push a step over a tick boundary, so one step
    // more or less is accepted at the end.
    EXPECT_NEAR (steps, 160, 1);
    EXPECT_NEAR (progressionSteps, 10, 1);

    // Away from the village the clock waits.
    const float held = game->villageStepCountdown;
    const auto& v = game->isles[(size_t) skerrows::villageIsle];
    place (v.x + v.radius + 230.0, v.z, 20.0);
    game->landmarksAndVillageMusic();
    EXPECT_EQ (game->villageStepCountdown, held);
}

TEST_F (LifeSky, StarsAndCometsNeedNightOrHeight)
{
    placeOverOpenSea (1000.0);
    struct Case { float daylight; double alt; bool stars, comet; };
    // By day, 1000 up gives neither, 1600 a comet and 1800 both. At altitude 100, daylight 0.6
    // gives neither, 0.5 a comet and 0.24 both. Below the sea even full night gives nothing.
    const Case cases[] = {
        { 1.0f, 1000.0, false, false }, { 1.0f, 1600.0, false, true }, { 1.0f, 1800.0, true, true },
        { 0.5f, 100.0, false, true }, { 0.24f, 100.0, true, true }, { 0.6f, 100.0, false, false },
        { 0.0f, -10.0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.daylight << " " << c.alt);
        place (game->x, game->z, c.alt);
        game->daylight = c.daylight;
        // Less than one tick is left for the star and the comet is overdue, so both fall due in
        // this one call and silence must come from light or height.
        game->starCountdown = 0.001f;
        game->cometCountdown = -1.0f;
        game->comet = Game::Comet();
        game->events.clear();
        const auto before = game->playedCount.load();
        game->stars();
        game->comets();

        EXPECT_EQ (soundsWithProgram (before, starProgram), c.stars ? 1 : 0);
        EXPECT_EQ (game->comet.active, c.comet ? 1 : 0);
        // The two landing notes are scheduled for later and so are looked for among the events,
        // while the star's note has been played at once.
        EXPECT_EQ (eventsWithProgram (landingProgram), c.comet ? 2 : 0);
        if (c.stars)
        {
            const auto n = notesSince (before);
            EXPECT_GE (n[0].note, 90);
            EXPECT_LE (n[0].note, 102);
        }
    }
}

TEST_F (LifeSky, ACometFallsAheadAndLives2Point4Seconds)
{
    placeOverOpenSea (200.0);
    game->daylight = 0.0f;
    game->heading = 0.3f;
    game->cometCountdown = -0.5f;
    const std::uint32_t state = 0x5EED5EEDu;
    game->rng.state = state;
    // A second generator with the same state foretells each draw. This ties the test to the order
    // of the draws: moving one in comets() shifts the values after it.
    skerrows::Random mirror;
    mirror.state = state;
    const int throwsBefore = game->throwRequests.count;

    game->comets();
    ASSERT_EQ (game->comet.active, 1);
    // The first draw sets the wait for the next comet, 45 to 120 s, and the overdue 0.5 s is not
    // carried over.
    EXPECT_EQ (game->cometCountdown, 45.0f + 75.0f * mirror.draw());
    // Declarators in one declaration are evaluated from left to right, so the draws keep their
    // order; as arguments of one call they would not have to.
    const float u2 = mirror.draw(), u3 = mirror.draw(), u4 = mirror.draw(), u5 = mirror.draw();
    // The start lies within 0.55 rad of the heading and 900 to 1600 units away.
    const double theta = (double) game->heading + 1.1 * ((double) u2 - 0.5), reach = 900.0 + 700.0 * u3;
    // The path runs 500 to 900 units to one side. Its direction (cos, -sin) is at right angles to
    // the line of sight (sin, cos), so the comet crosses the view.
    const double side = (u4 < 0.5f ? -1.0 : 1.0) * (500.0 + 400.0 * u5);
    EXPECT_NEAR (skerrows::wrapDx (game->comet.fromX, game->x), std::sin (theta) * reach, 1.0e-6);
    EXPECT_NEAR (skerrows::wrapDz (game->comet.fromZ, game->z), std::cos (theta) * reach, 1.0e-6);
    EXPECT_NEAR (skerrows::wrapDx (game->comet.toX, game->comet.fromX), std::cos (theta) * side, 1.0e-6);
    EXPECT_NEAR (skerrows::wrapDz (game->comet.toZ, game->comet.fromZ), -std::sin (theta) * side, 1.0e-6);
    EXPECT_EQ (game->comet.fromY, (float) (200.0 + 900.0 + 300.0 * (double) mirror.draw()));
    EXPECT_EQ (game->comet.toY, 350.0f);
    mirror.draw();
    EXPECT_EQ (game->rng.state, mirror.state) << "seven draws, the throw's last";
    EXPECT_EQ (game->throwRequests.count, throwsBefore + 1);
    EXPECT_EQ (eventsOfKind (skerrows::kindComets), 6 + 2);

    // No new one falls while it lives, and it ends after 2.4 s.
    const double fromX = game->comet.fromX;
    game->cometCountdown = -1.0f;
    game->comets();
    EXPECT_EQ (game->comet.fromX, fromX);
    // The countdown goes on running while a comet lives, even though it can't start another.
    EXPECT_LT (game->cometCountdown, -1.0f);

    // Starts at 1 because the call just made has already aged the comet by a tick; 2.4 s are 144
    // ticks.
    int ticks = 1;
    // A new comet would set active again and hide the end of this one, so the next is put off
    // beyond the loop's 1000 ticks.
    game->cometCountdown = 1000.0f;
    while (game->comet.active != 0 && ticks < 1000)
    {
        game->comets();
        ++ticks;
    }
    EXPECT_NEAR (ticks, 144, 1);

    // No throw while paused or with the space at 0.
    game->pausedTick = 1;
    game->cometCountdown = -1.0f;
    game->comets();
    // Pausing holds back only the throw; the comet itself still starts.
    EXPECT_EQ (game->comet.active, 1);
    EXPECT_EQ (game->throwRequests.count, throwsBefore + 1);
}

TEST_F (LifeSky, AnEmptyVoicingGivesNoStarsCometOrGlow)
{
    // The run with a filled voicing is the control: it shows that the same scene does sound, so
    // the silence of the other run comes from the empty voicing.
    for (const bool empty : { false, true })
    {
        SCOPED_TRACE (empty);
        for (const double alt : { 1800.0, -390.0 })
        {
            placeOverOpenSea (alt);
            game->daylight = 0.0f;
            game->currentVoicing = game->voicing (0, 100.0f, false, false, false);
            if (empty)
                game->currentVoicing.count = 0;
            game->starCountdown = 0.001f;
            game->cometCountdown = -1.0f;
            game->comet = Game::Comet();
            for (auto& c : game->glowCooldowns)
                c = 0.0f;

            const auto before = game->playedCount.load();
            int glows = 0;
            for (int i = 0; i < 300; ++i)
            {
                // Glow belongs to places on the sea floor, so the player has to move past many
                // cells; stars and comets need no movement.
                if (alt < 0.0)
                    place (game->x + 7.0, game->z + 3.0, alt);
                game->time += tickSeconds;
                game->stars();
                game->comets();
                game->seaFloorGlow();
            }
            glows = soundsWithProgram (before, glowProgram);

            if (alt > 0.0)
            {
                EXPECT_EQ (soundsWithProgram (before, starProgram) > 0, ! empty);
                // A comet lives 2.4 s and is over before the 300 ticks (5 s) end, so the renewed
                // countdown, at least 45 s when set, is what still shows it.
                EXPECT_EQ (game->comet.active != 0 || game->cometCountdown > 0.0f, ! empty);
            }
            else
            {
                EXPECT_EQ (glows > 0, ! empty);
            }
        }
    }
}

TEST_F (LifeSky, ANewWorldClearsTheWorldLife)
{
    placeOverOpenSea (-30.0);
    // The state is made dirty first, at high indices such as 63 and 255, the last of their tables,
    // so a reset that cleared only the first entries would be noticed.
    game->encounterCountdown = -1.0f;
    game->encounters();
    game->isleLives[3].made = 1;
    game->landmarkCooldowns[3][5] = 9.0f;
    game->glowCooldowns[63] = 9.0f;
    game->deepCooldowns[255] = { 7, 9.0f };
    game->isleVoiceCountdown[1006] = 3.0f;
    game->comet.active = 1;
    game->seedRequest.store (99);
    game->build();

    EXPECT_EQ (game->creatureCount, 0);
    // The countdowns restart at full waits of 45, 3 and 20 s; at 0 they would be due as soon as
    // the new world runs.
    EXPECT_EQ (game->encounterCountdown, 45.0f);
    EXPECT_EQ (game->encounterCounter, 0);
    EXPECT_EQ (game->isleLives[3].made, 0);
    EXPECT_EQ (game->landmarkCooldowns[3][5], 0.0f);
    EXPECT_EQ (game->glowCooldowns[63], 0.0f);
    EXPECT_EQ (game->deepCooldowns[255].until, 0.0f);
    EXPECT_EQ (game->isleVoiceCountdown[1006], 0.0f);
    EXPECT_EQ (game->comet.active, 0);
    EXPECT_EQ (game->starCountdown, 3.0f);
    EXPECT_EQ (game->cometCountdown, 20.0f);
}
