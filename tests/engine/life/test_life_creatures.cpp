/*
 * Tests the creatures and voices around the player: fish, crabs, insects and ghosts of the isles,
 * the whale, the roaming encounters and the call of the nearest isle. Each test places the player,
 * makes a timer due, clears the event list and calls one step function by hand. It then reads what
 * that step left behind in the events, rings, glow and next times. Chance is held to ranges, or
 * replayed with a second generator started from the same state.
 */
#include "test_life_support.h"

#include "engine/dsp/Random.h"

using namespace lifetest;

namespace
{

// Adds helpers that restate the expected beats and the ghost's path apart from the game, so that a
// change on one side alone shows up as a failure.
class LifeCreatures : public LifeTest
{
protected:
    /** Sets up the life of an isle row by one approach from its centre. */
    const Game::IsleLife& approach (int row)
    {
        const auto& r = game->isles[(size_t) row];
        place (r.x, r.z, 5.0);
        game->isleLife();
        return game->isleLives[row];
    }

    /** The creature kinds with their beats, from the encounter table. */
    static float beatOf (int kind)
    {
        static constexpr float beats[6] = { 1.0f, 0.9f, 0.7f, 0.5f, 0.4f, 0.8f };
        // Kind 99 reads the beat of kind 5, 0.8, and a negative kind that of kind 0.
        return beats[std::min (std::max (kind, 0), 5)]; // the unknown-kind case is held to the table too
    }

    /** Ghost position of a forest row at the current time, at its ground + 1.2. */
    void ghostAt (int row, double& gx, double& gy, double& gz)
    {
        const auto& r = game->isles[(size_t) row];
        const double p = r.phase, t = game->time;
        const double a = 0.05 * t + p;
        // The sine is mapped to 0..1, so the reach swings between 0.2 and 0.52 of the radius and
        // the ghost stays over its isle. The phase shifts both angle and reach, so isles differ.
        const double reach = r.radius * (0.2 + 0.32 * (0.5 + 0.5 * std::sin (0.07 * t + 2.0 * p)));
        gx = skerrows::wrapX (r.x + std::cos (a) * reach);
        gz = skerrows::wrapZ (r.z + std::sin (a) * reach);
        // pick is called for the ghost's own point before the height is read there, since the
        // player may stand elsewhere.
        game->terrain.pick (gx, 0.0, gz);
        gy = game->terrain.height (gx, gz) + 1.2;
    }
};

} // namespace

TEST_F (LifeCreatures, IsleLifeIsSetUpOnceWithItsPhrases)
{
    // Counted so that the checks on crabs and insects cannot pass merely because no isle had them.
    // The first counter includes the reefs.
    int sandbars = 0, forests = 0;
    for (int row = 0; row < skerrows::numIsles; ++row)
    {
        const auto& r = game->isles[(size_t) row];
        // Rows without a radius and isles that are gone are left out.
        if (r.radius <= 0.0f || game->isleStates[row].gone != 0)
            continue;

        const auto& life = approach (row);
        ASSERT_EQ (life.made, 1) << row;
        EXPECT_GE (life.fishA.count, 3);
        EXPECT_LE (life.fishA.count, 5);
        EXPECT_GE (life.fishB.count, 3);
        EXPECT_LE (life.fishB.count, 5);
        // Each creature keeps to its own circle as a share of the radius: on an isle of radius 100
        // the fish are at 122, outside it, the crabs at 62 and the insects at 30.
        EXPECT_NEAR (wrappedDistance (life.fishX, life.fishZ, r.x, r.z), 1.22 * r.radius, 0.05);

        const bool crabs = r.kind() == IsleType::sandbar || r.kind() == IsleType::reef;
        const bool insects = r.kind() == IsleType::forest;
        EXPECT_EQ (life.crabCount, crabs ? 2 : 0);
        EXPECT_EQ (life.insectCount, insects ? 2 : 0);
        // The flag in the loop condition skips the body for isles without crabs, whose slots hold
        // nothing to check.
        for (int k = 0; k < 2 && crabs; ++k)
        {
            EXPECT_EQ (life.crabPhrases[k].count, 3) << "crab phrases always have three notes";
            EXPECT_NEAR (wrappedDistance (life.crabX[k], life.crabZ[k], r.x, r.z), 0.62 * r.radius, 0.05);
        }
        for (int k = 0; k < 2 && insects; ++k)
        {
            EXPECT_GE (life.insectPhrases[k].count, 3);
            EXPECT_LE (life.insectPhrases[k].count, 5);
            EXPECT_NEAR (wrappedDistance (life.insectX[k], life.insectZ[k], r.x, r.z), 0.3 * r.radius, 0.05);
        }
        sandbars += crabs;
        forests += insects;
    }
    EXPECT_GT (sandbars, 10);
    EXPECT_GT (forests, 10);

    // A second approach keeps what the first set up; a moved isle starts again.
    const int row = firstIsle (IsleType::sandbar);
    // 123 is a marker: it survives if the second approach leaves the record alone, while a fresh
    // set-up puts 0 there. The player is at altitude 5, where fish do not sing, so no song
    // replaces it.
    game->isleLives[row].nextFish = 123.0f;
    approach (row);
    EXPECT_EQ (game->isleLives[row].nextFish, 123.0f);
    game->clearIsleLife (row);
    EXPECT_EQ (game->isleLives[row].made, 0);
    approach (row);
    EXPECT_EQ (game->isleLives[row].nextFish, 0.0f);
}

TEST_F (LifeCreatures, PhasesThatAreNotFiniteOrNegativeMakeSafePhrases)
{
    const int row = firstIsle (IsleType::reef);
    ASSERT_GE (row, 0);
    // The phase feeds the phrases, so NaN, infinity, a negative value and huge ones must still end
    // in 3 to 5 notes.
    for (const float phase : { std::nanf (""), -1.0e30f, -3.7f, INFINITY, 1.0e30f })
    {
        game->isles[(size_t) row].phase = phase;
        // Without this the record of the previous phase would stay, as set-up happens once, and
        // the new value would never be used.
        game->clearIsleLife (row);
        const auto& life = approach (row);
        ASSERT_EQ (life.made, 1);
        for (const auto* m : { &life.fishA, &life.fishB, &life.crabPhrases[0], &life.crabPhrases[1] })
        {
            EXPECT_GE (m->count, 3);
            EXPECT_LE (m->count, 5);
        }
        EXPECT_EQ (life.crabPhrases[0].count, 3);

        // It may still be heard (or not) without harm.
        place (life.crabX[0], life.crabZ[0], 3.0);
        game->isleLife();
    }
}

TEST_F (LifeCreatures, FishOnlyBelowTheSeaCrabsOnlyLowInsectsOnlyAbove)
{
    const int row = firstIsle (IsleType::sandbar);
    ASSERT_GE (row, 0);
    const auto& life = approach (row);

    struct Case { const char* what; double x, z, alt; int kind; bool heard; };
    // Positions are copied as numbers, so clearing the record later does not change them. Each
    // kind has one height at which it is heard and two at which it must be silent.
    const Case cases[] = {
        { "fish, below the sea", life.fishX, life.fishZ, -12.0, skerrows::kindFish, true },
        { "fish, just above", life.fishX, life.fishZ, 0.5, skerrows::kindFish, false },
        { "fish, too far down", life.fishX, life.fishZ, -30.0, skerrows::kindFish, false },
        { "crab, low", life.crabX[0], life.crabZ[0], 2.0, skerrows::kindCrabs, true },
        { "crab, hovering at 30", life.crabX[0], life.crabZ[0], 30.0, skerrows::kindCrabs, false },
        { "crab, below the sea", life.crabX[0], life.crabZ[0], -1.0, skerrows::kindCrabs, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh record makes the creature due again; otherwise a case that was heard would
        // silence the ones after it. The set-up gives the same places, so the copied positions
        // still hit.
        game->clearIsleLife (row);
        approach (row);
        place (c.x, c.z, c.alt);
        // Drops whatever the approach itself has sounded, so that just the call below is judged.
        game->events.clear();
        const int ringBefore = game->ringIndex;
        game->isleLife();
        EXPECT_EQ (eventsOfKind (c.kind) > 0, c.heard);
        if (c.heard)
        {
            // One song adds one ring, and the index wraps at numRings.
            EXPECT_EQ (game->ringIndex, (ringBefore + 1) % Game::numRings);
            game->events.clear();
            // The time has not moved, so the wait set by the first song must block a second.
            game->isleLife();
            EXPECT_EQ (eventsOfKind (c.kind), 0) << "not again at once";
        }
    }

    // Insects of a forest, above the sea only, again after 5..10 s.
    const int forest = firstIsle (IsleType::forest);
    const auto& woods = approach (forest);
    place (woods.insectX[1], woods.insectZ[1], 12.0);
    game->events.clear();
    game->isleLife();
    ASSERT_GT (eventsOfKind (skerrows::kindInsects), 0);
    const float next = game->isleLives[forest].insectNext[1];
    // The slack of 0.001 absorbs the rounding of times kept as float.
    EXPECT_GE (next, (float) game->time + 5.0f - 1.0e-3f);
    EXPECT_LE (next, (float) game->time + 10.0f + 1.0e-3f);

    // Passes the waiting time, so that the height of -2 is the one thing left to keep the insects
    // silent.
    game->time = next + 0.1;
    place (woods.insectX[1], woods.insectZ[1], -2.0);
    game->events.clear();
    game->isleLife();
    EXPECT_EQ (eventsOfKind (skerrows::kindInsects), 0);
}

TEST_F (LifeCreatures, GhostsOnlyAtNightOnOneSmallForestInEight)
{
    int row = -1;
    // The shift and modulo scatter the rows and keep about one in eight: row 1 gives 433 >> 7 = 3
    // and is out, row 5 gives 2165 >> 7 = 16, which is 0 modulo 8, and passes. The isle must also
    // be a forest with a radius below 110, and not the village.
    for (int i = 0; i < skerrows::numIsles && row < 0; ++i)
    {
        const auto& r = game->isles[(size_t) i];
        if (r.kind() == IsleType::forest && r.radius > 0.0f && r.radius < 110.0f && ((i * 433) >> 7) % 8 == 0
            && i != skerrows::villageIsle && game->isleStates[i].gone == 0)
            row = i;
    }
    ASSERT_GE (row, 0);
    approach (row);

    // By day, at dusk's edge and at night; then a forest that is not one of the eight.
    for (const float light : { 0.9f, 0.3f, 0.29f })
    {
        game->daylight = light;
        double gx, gy, gz;
        ghostAt (row, gx, gy, gz);
        place (gx + 3.0, gz, gy + 2.0);
        // Makes the ghost due in each round, so that silence can come from the light alone.
        game->isleLives[row].nextGhost = 0.0f;
        game->events.clear();
        game->isleLife();
        EXPECT_EQ (eventsWithProgram (ghostProgram) > 0, light < 0.3f) << light;
    }

    // The last round, at 0.29, was the one that sang, so the next time counts from it.
    const float next = game->isleLives[row].nextGhost;
    EXPECT_GE (next, (float) game->time + 10.0f - 1.0e-3f);
    EXPECT_LE (next, (float) game->time + 18.0f + 1.0e-3f);

    int other = -1;
    for (int i = 0; i < skerrows::numIsles && other < 0; ++i)
    {
        const auto& r = game->isles[(size_t) i];
        if (r.kind() == IsleType::forest && r.radius > 0.0f && r.radius < 110.0f && ((i * 433) >> 7) % 8 != 0
            && game->isleStates[i].gone == 0)
            other = i;
    }
    ASSERT_GE (other, 0);
    approach (other);
    // Daylight is still 0.29 from the loop above, so night is no excuse. The player stands for 200
    // seconds exactly where a ghost would be. That is far longer than the longest wait of 18
    // seconds, and at 0.05 per second the angle covers 10 radians, more than a full circle.
    for (int k = 0; k < 200; ++k)
    {
        game->time += 1.0;
        double gx, gy, gz;
        ghostAt (other, gx, gy, gz);
        place (gx, gz, gy);
        game->events.clear();
        game->isleLife();
        ASSERT_EQ (eventsWithProgram (ghostProgram), 0);
    }
}

TEST_F (LifeCreatures, TheWhaleCirclesAndSingsToAPlayerNearby)
{
    placeOverOpenSea (20.0);
    game->whale.centreX = game->x;
    game->whale.centreZ = game->z + 2000.0;
    game->whale.angle = 0.0f;
    // Keeps the centre where the test puts it, so that whaleRoam just circles; the circle has a
    // radius of 320.
    game->whale.nextMove = 1.0e9f;
    game->whaleRoam();
    EXPECT_NEAR (wrappedDistance (game->whale.x, game->whale.z, game->whale.centreX, game->whale.centreZ), 320.0, 1.0e-6);

    struct Case { double dx, alt; bool heard; float ringY; };
    // Below the sea the song carries 90 but not 110, above it 250 but not 270, and not to a player
    // at altitude 85. The ring lies at -10 for a player below and at 0.5 for one above.
    const Case cases[] = {
        { 90.0, -5.0, true, -10.0f }, { 110.0, -5.0, false, 0.0f }, { 250.0, 20.0, true, 0.5f },
        { 250.0, 85.0, false, 0.0f }, { 270.0, 20.0, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        place (game->whale.x + c.dx, game->whale.z, c.alt);
        game->whale.nextSong = 0.0f;
        game->events.clear();
        const int ringBefore = game->ringIndex;
        game->whaleSong();
        // A song is exactly five events, so a partly queued one fails too.
        EXPECT_EQ (eventsOfKind (skerrows::kindWhales), c.heard ? 5 : 0) << c.dx << " " << c.alt;
        if (c.heard)
        {
            // The new ring goes into the slot the index pointed at before the call.
            EXPECT_EQ (game->rings[ringBefore].y, c.ringY);
            EXPECT_EQ (game->rings[ringBefore].size, 3.0f);
            EXPECT_EQ (game->whale.glow, 0.985f);
            EXPECT_GE (game->whale.nextSong, (float) game->time + 14.0f - 1.0e-3f);
        }
    }

    // Far away over deep water the centre jumps 1100 ahead of the player on its next check.
    placeOverOpenSea (40.0);
    game->heading = 0.0f;
    game->whale.centreX = skerrows::wrapX (game->x + 5000.0);
    // Makes the check due at once. With heading 0 ahead is along +z, so x stays the player's and z
    // grows by 1100.
    game->whale.nextMove = 0.0f;
    game->whaleRoam();
    EXPECT_NEAR (game->whale.centreX, game->x, 1.0e-6);
    EXPECT_NEAR (skerrows::wrapDz (game->whale.centreZ, game->z), 1100.0, 1.0e-6);
    EXPECT_EQ (game->whale.nextMove, (float) (game->time + 50.0));
}

TEST_F (LifeCreatures, AtMostFourCreaturesAndTheNextSpawnsWhenOneLeaves)
{
    placeOverOpenSea (-5.0);
    game->encounterCountdown = -1.0f;

    for (int i = 0; i < 4; ++i)
    {
        // Each spawn sets a new countdown of 240 to 330 seconds, so it has to be expired again for
        // the next one.
        game->encounterCountdown = -1.0f;
        game->encounters();
        ASSERT_EQ (game->creatureCount, i + 1);
        const auto& c = game->creatures[i];
        EXPECT_GE (game->encounterCountdown, 240.0f);
        EXPECT_LE (game->encounterCountdown, 330.0f);
        EXPECT_EQ (game->encounterCounter, i + 1);

        // Over deep water the kinds follow the deep pool: shark, turtle, octopus, school.
        static constexpr int deep[4] = { 1, 2, 3, 4 };
        EXPECT_EQ (c.kind, deep[i]);
        EXPECT_EQ (game->creatureBeat[i], beatOf (c.kind));
        const double d = wrappedDistance (c.x, c.z, game->x, game->z);
        // Newcomers appear 520 to 770 away; the extra 1 allows for rounding and for movement
        // within the tick.
        EXPECT_GE (d, 520.0 - 1.0);
        EXPECT_LE (d, 770.0 + 1.0);
        EXPECT_GE (c.seed, 1);
        EXPECT_LE (c.seed, 90);
        EXPECT_EQ (c.podSize, 1);
        EXPECT_GE (c.phraseA.count, 3);
        EXPECT_LE (c.phraseA.count, 5);
        EXPECT_EQ (c.school, c.kind == 4 ? 1 : 0);
    }

    // Four live: the expired countdown stays below 0 and nothing spawns.
    game->encounterCountdown = -1.0f;
    for (int t = 0; t < 120; ++t)
    {
        game->time += tickSeconds;
        game->encounters();
        ASSERT_EQ (game->creatureCount, 4);
    }
    // From -1 the countdown falls by about 2 more in the 120 ticks. It is not held at 0, and this
    // is why a free slot is filled on the very next tick.
    EXPECT_LT (game->encounterCountdown, -2.9f);

    // Slot 1 grows old and leaves: the last creature moves into its slot with its beat.
    const Game::Creature last = game->creatures[3];
    // An age of 421 seconds is past the limit, so this creature leaves on the next call.
    game->creatures[1].born = (float) (game->time - 421.0);
    game->time += tickSeconds;
    game->encounters();
    // The slot stays empty for this one call: although the countdown has long expired, a creature
    // leaving and a new one arriving do not share a tick.
    ASSERT_EQ (game->creatureCount, 3);
    EXPECT_EQ (game->creatures[1].seed, last.seed);
    EXPECT_EQ (game->creatures[1].kind, last.kind);
    // The beats live in an array of their own, parallel to the creatures, and must move along, or
    // the creature would keep the beat of the one that left.
    EXPECT_EQ (game->creatureBeat[1], beatOf (last.kind));

    // The first tick after brings the next one.
    game->time += tickSeconds;
    game->encounters();
    EXPECT_EQ (game->creatureCount, 4);
    EXPECT_EQ (game->creatures[3].kind, 5) << "the deep pool's fifth is a flock";
    // A flock starts 900 away, outside the range of the swimmers.
    EXPECT_NEAR (wrappedDistance (game->creatures[3].x, game->creatures[3].z, game->x, game->z), 900.0, 1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (game->creatureBeat[i], beatOf (game->creatures[i].kind));

    // A creature 2600 away leaves too.
    game->creatures[0].x = skerrows::wrapX (game->x + 2601.0);
    game->creatures[0].z = game->z;
    // A running countdown keeps a newcomer from hiding the loss in the count.
    game->encounterCountdown = 100.0f;
    game->encounters();
    EXPECT_EQ (game->creatureCount, 3);
}

TEST_F (LifeCreatures, EncounterDrawsAndShoreSpawns)
{
    // Near the shore the shore pool is used, and a swimmer whose spot is land becomes a flock.
    const int row = firstIsle (IsleType::volcano, 1.0e9f);
    ASSERT_GE (row, 0);
    const auto& r = game->isles[(size_t) row];
    place (r.x, r.z, 30.0);
    // Ground above -25 is what makes this the shore and not deep water; without it the pool
    // checked below would be the wrong one.
    ASSERT_GT (game->terrain.height (game->x, game->z), -25.0f);

    const std::uint32_t state = 0xBEEF1234u;
    // Repeats the draws of spawnEncounter in the same order: countdown, direction, distance, seed,
    // heading. A draw added, removed or moved there shifts all later values, and the expectations
    // must then change in step.
    skerrows::Random mirror;
    mirror.state = state;
    game->rng.state = state;
    game->encounterCounter = 1;   // the next is the shore pool's third: a turtle
    game->encounterCountdown = -1.0f;
    game->heading = 1.0f;
    game->spawnEncounter();
    ASSERT_EQ (game->creatureCount, 1);
    const auto& c = game->creatures[0];

    const float countdown = 240.0f + 90.0f * mirror.draw();
    // The direction is the heading of 1 radian plus or minus 0.45, so the creature appears ahead
    // of the player.
    const double a = 1.0 + ((double) mirror.draw() - 0.5) * 0.9;
    const double reach = 520.0 + 250.0 * (double) mirror.draw();
    EXPECT_EQ (game->encounterCountdown, countdown);
    EXPECT_NEAR (skerrows::wrapDx (c.x, game->x), std::sin (a) * reach, 1.0e-6);
    EXPECT_NEAR (skerrows::wrapDz (c.z, game->z), std::cos (a) * reach, 1.0e-6);
    game->terrain.pick (c.x, 0.0, c.z);
    // Ground higher than -6 is too shallow for a swimmer, so the turtle of kind 2 becomes a flock
    // of kind 5 and flies at 70 instead of swimming at -3.
    const bool land = game->terrain.height (c.x, c.z) > -6.0f;
    EXPECT_EQ (c.kind, land ? 5 : 2);
    // The floor of 0 to just under 90, plus 1, gives 1 to 90: a draw of 0 gives 1, one of 0.999
    // gives 90.
    EXPECT_EQ (c.seed, (int) std::floor (90.0f * mirror.draw()) + 1);
    mirror.draw();   // heading
    EXPECT_EQ (game->rng.state, mirror.state) << "no pod-size draw for a turtle or a flock";
    EXPECT_EQ (c.altitude, land ? 70.0f : -3.0f);
}

TEST_F (LifeCreatures, CreatureSongs)
{
    placeOverOpenSea (20.0);
    // Replaces the creature list by a single creature and runs one tick. It has no speed, so it
    // stays at dx; it was born now, so it does not leave; its song is due, and the countdown of
    // 100 keeps others away. Whatever is in the events afterwards is its song.
    auto put = [this] (int kind, double dx, float alt)
    {
        Game::Creature c;
        c.kind = kind;
        c.x = skerrows::wrapX (game->x + dx);
        c.z = game->z;
        c.altitude = alt;
        c.speed = 0.0f;
        c.seed = 7;
        c.nextSong = 0.0f;
        c.born = (float) game->time;
        c.slow = kind == 0 || kind == 2;
        c.note = 60;
        c.phraseA = Game::mkMotif (7, c.slow != 0);
        c.phraseB = Game::mkMotif (16, false);
        c.school = kind == 4;
        game->creatures[0] = c;
        game->creatureBeat[0] = beatOf (kind);
        game->creatureCount = 1;
        game->encounterCountdown = 100.0f;
        game->events.clear();
        game->encounters();
    };

    // A flock calls four times, 0.45 s apart, on its own tone.
    put (5, 300.0, 70.0f);
    const int a = game->creatures[0].phraseA.count;
    // Every call plays the full first phrase, so four calls give four times its count.
    EXPECT_EQ (eventsWithProgram (flockProgram), 4 * a);
    EXPECT_EQ (game->creatures[0].glow, 1.0f);
    // The index names the next slot, so the last ring is one before it; adding numRings first
    // keeps the result from going negative at index 0.
    EXPECT_EQ (game->rings[(game->ringIndex + Game::numRings - 1) % Game::numRings].y, 60.0f);

    // A school plays both phrases; at 440 or more above the sea nothing sings.
    put (4, 430.0, -8.0f);
    EXPECT_EQ (eventsWithProgram (fishProgram), game->creatures[0].phraseA.count + game->creatures[0].phraseB.count);
    put (1, 441.0, -6.0f);
    EXPECT_EQ (game->events.size(), 0u);

    // Below the sea the distance is taken in 3D and must be under 100.
    place (game->x, game->z, -10.0);
    // 60 across and 20 down is 63.2, within reach. The next case, 95 across and 50 down, is 107.4:
    // it would pass on the flat distance alone, so silence proves that depth counts.
    put (0, 60.0, -30.0f);
    EXPECT_EQ (eventsWithProgram (whaleProgram), game->creatures[0].phraseA.count);
    put (0, 95.0, -60.0f);
    EXPECT_EQ (game->events.size(), 0u);

    // An unknown kind is held to the table and nothing breaks.
    put (99, 50.0, -5.0f);
    auto shot = std::make_unique<skerrows::Snapshot>();
    game->publishCreaturesAndLandmarks (*shot);
    // The snapshot holds one entry more than creatureCount, and its first is not the creature put
    // at -5.
    EXPECT_EQ (shot->creatureCount, 2);
    EXPECT_EQ (shot->creatures[0].y, -45.0f);
    EXPECT_EQ (shot->creatures[0].kind, 0);
}

TEST_F (LifeCreatures, TheNearestIsleSpeaksWithItsFifth)
{
    const int row = firstIsle (IsleType::rocks);
    ASSERT_GE (row, 0);
    const auto& r = game->isles[(size_t) row];
    place (r.x + r.radius + 50.0, r.z, 30.0);
    // The voice belongs to the nearest isle, so the test makes sure that the picked one is this
    // row.
    ASSERT_EQ (game->terrain.picked[0].isle, row);

    // Small enough to run out within the single call below.
    game->isleVoiceCountdown[row] = 0.01f;
    const auto before = game->playedCount.load();
    game->islandVoice();
    const auto notes = notesSince (before);
    // Just the root sounds at once. The fifth follows 0.6 seconds later as an event, so it must
    // not appear among the played notes.
    ASSERT_EQ (notes.size(), 1u);
    const auto chord = Game::chordFor (game->mode, game->tonic, game->zoneDeg (game->x, game->z));
    // Each tone goes to the octave nearest its own centre, 48 for the root and 53 for the fifth.
    // In a zone of d major 9 that is 50 and 57.
    EXPECT_EQ (notes[0].note, Game::nearestNote (chord.root, 48));
    EXPECT_EQ (notes[0].program, skerrows::kTones[50].program);
    EXPECT_GE (game->isleVoiceCountdown[row], 7.0f);
    EXPECT_LE (game->isleVoiceCountdown[row], 12.0f);
    for (const auto& e : game->events)
    {
        if (e.type != 1)
            continue;
        EXPECT_NEAR (e.time, game->time + 0.6, 1.0e-9);
        EXPECT_EQ (e.program, skerrows::kTones[50].program);
        EXPECT_EQ (e.note, Game::nearestNote (chord.fifth, 53));
    }

    // Farther than the radius + 150, or below the sea, the countdown does not run.
    place (r.x + r.radius + 151.0, r.z, 30.0);
    // Compared exactly: out of reach the countdown must stand still, not merely slow down. The
    // last position is within reach but below the sea, so depth alone has to stop it.
    const float held = game->isleVoiceCountdown[row];
    game->islandVoice();
    EXPECT_EQ (game->isleVoiceCountdown[row], held);
    place (r.x + r.radius + 20.0, r.z, -3.0);
    game->islandVoice();
    EXPECT_EQ (game->isleVoiceCountdown[row], held);
}
