/*
 * Moves the creatures around the player and queues their sounds when the player is near enough and
 * their timers have run out. Places and phrases of isle life are derived from the isle's phase on
 * first approach and then kept, while encounters are drawn at random, live in a packed array and
 * are dropped when far or old. Most voices go through motifPlay(), which fits them to the chord of
 * the player's zone; the isle voice takes its root and fifth from that chord directly. Timers
 * compare against the game time or count down by tickSeconds.
 */
#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

// The whale, the life of the picked isles, the voice of the nearest isle and the wandering
// creatures met as encounters. Audio thread, inside world(); nothing here allocates.

namespace skerrows
{

namespace
{
    // Rows of tonePrograms. The isle voices use 48 plus the isle type, 48 to 53, so the village
    // row 54 comes straight after them.
    constexpr int ghostTone = 57, villageVoiceTone = 54, firstIsleVoiceTone = 48;

    /** round(v) as an int; a value that is not finite counts as 0 and huge ones are held
        well inside the int range, so a loaded phase can never make a bad seed. */
    int safeRound (double v) noexcept
    {
        if (! std::isfinite (v))
            return 0;
        return (int) std::lround (std::min (std::max (v, -1.0e6), 1.0e6));
    }

    bool validRow (int row) noexcept { return row >= 0 && row < numIsles; }
}

//==============================================================================
int Game::toneProgram (int k) const noexcept
{
    // The row is clamped and the stored value folded into 0..127, so a stored -1 gives program
    // 127.
    const int row = std::min (std::max (k, 0), numTones - 1);
    const int p = tonePrograms[row].load();
    return ((p % 128) + 128) % 128;
}

int Game::chordTone (const Chord& c, int role) noexcept
{
    // The role numbers are those of VoicingBand, where the fifth comes before the third. Any
    // number outside 0..3 gives the seventh.
    switch (role)
    {
        case 0:  return c.root;
        case 1:  return c.fifth;
        case 2:  return c.third;
        case 3:  return c.extension;
        default: return c.seventh;
    }
}

bool Game::queueProgramNoteOn (double when, int kind, int note, float velocity, float duration,
                               int program) noexcept
{
    // The program is written to the last event, so this must happen only after queueNoteOn() has
    // succeeded; otherwise it would land on some other note's event.
    if (events.size() >= (size_t) eventCapacity || ! queueNoteOn (when, kind, note, velocity, duration))
        return false;

    events.back().program = program;
    return true;
}

//==============================================================================
void Game::whaleRoam() noexcept
{
    // The angle grows by a fixed amount per call, not per second; a full circle takes about 31,400
    // calls.
    whale.angle += 0.0002f;

    if (time > (double) whale.nextMove)
    {
        // Set before the distance test, so a refused jump also waits 50 seconds for its next
        // chance.
        whale.nextMove = (float) (time + 50.0);

        // Its centre jumps ahead only when the player is far away over deep water.
        if (wrappedDistance (x, z, whale.centreX, whale.centreZ) > 2200.0 && terrain.height (x, z) < -30.0f)
        {
            // The new centre lies 1100 units along the player's heading. With the 320-unit orbit
            // the whale is then 780 to 1420 units away, well outside the song's reach, so the jump
            // is not heard.
            whale.centreX = wrapX (x + std::sin ((double) heading) * 1100.0);
            whale.centreZ = wrapZ (z + std::cos ((double) heading) * 1100.0);
        }
    }

    whale.x = wrapX (whale.centreX + std::cos ((double) whale.angle) * 320.0);
    whale.z = wrapZ (whale.centreZ + std::sin ((double) whale.angle) * 320.0);
}

void Game::whaleSong() noexcept
{
    // The distance is horizontal; height counts only through the altitude limit of 80.
    const double d = wrappedDistance (x, z, whale.x, whale.z);
    const double reach = underWater ? 100.0 : 260.0;

    if (d < reach && altitude < 80.0 && time > (double) whale.nextSong)
    {
        whale.nextSong = (float) (time + 14.0 + 8.0 * (double) rng.draw());
        whale.glow = 1.0f;
        leaveRing ((float) whale.x, underWater ? -10.0f : 0.5f, (float) whale.z, 1.0f, 3.0f);
        motifPlay (kindWhales, &whale.song, nullptr, 40, underWater ? 0.55f : 0.3f, 0.0f, 1.0f, -1);
    }

    // Runs on every call, also the one that sets the glow to 1. The glow halves in about 46 calls.
    whale.glow *= 0.985f;
}

//==============================================================================
void Game::isleLife() noexcept
{
    // The count is held to the size of picked before it is used as a loop bound.
    const int count = std::min (std::max ((int) terrain.count, 0), (int) Terrain::maxPicked);

    for (int i = 0; i < count; ++i)
    {
        const int row = terrain.picked[i].isle;
        if (! validRow (row))
            continue;

        const Island& isle = isles[(size_t) row];
        const double r = (double) isle.radius;
        // Written as a negated <= so that a distance that is not a number also skips the isle.
        if (! (wrappedDistance (x, z, isle.x, isle.z) <= r + 260.0))
            continue;

        IsleLife& life = isleLives[row];
        const double p = (double) isle.phase;

        // Built once, when the player first comes within 260 units of the isle's edge. Everything
        // comes from the isle's phase, without random draws, so clearing made and coming back
        // gives the same places and phrases.
        if (life.made == 0)
        {
            // Starting from a fresh record drops the timers and the crab and insect counts of an
            // earlier build.
            life = IsleLife();
            life.made = 1;
            // The fish stay at 1.22 radii, outside the isle's edge: 122 units from the centre for
            // a radius of 100.
            life.fishX = wrapXf (isle.x + std::cos (2.1 * p) * 1.22 * r);
            life.fishZ = wrapZf (isle.z + std::sin (2.1 * p) * 1.22 * r);
            // The two offsets give the fish different seeds. A phase of 0.5 gives 25 + 3 = 28 here
            // and 16 + 8 = 24 below.
            life.fishA = mkMotif (safeRound (50.0 * p) + 3, false);
            life.fishB = mkMotif (safeRound (31.0 * p) + 8, false);

            if (isle.kind() == IsleType::sandbar || isle.kind() == IsleType::reef)
            {
                for (int k = 0; k < 2; ++k)
                {
                    // 2.9 radians apart, about 166 degrees, puts the two crabs on nearly opposite
                    // sides of the isle.
                    const double a = 4.0 * p + 2.9 * k;
                    life.crabX[k] = wrapXf (isle.x + std::cos (a) * 0.62 * r);
                    life.crabZ[k] = wrapZf (isle.z + std::sin (a) * 0.62 * r);
                }

                // The cap of 3 cuts the usual 3 to 5 entries down to exactly three.
                life.crabPhrases[0] = mkMotif (safeRound (20.0 * p) + 2, false, 3);
                life.crabPhrases[1] = mkMotif (safeRound (20.0 * p) + 9, false, 3);
                life.crabCount = 2;
            }
            else if (isle.kind() == IsleType::forest)
            {
                for (int k = 0; k < 2; ++k)
                {
                    const double a = 1.3 * p + 3.3 * k;
                    life.insectX[k] = wrapXf (isle.x + std::cos (a) * 0.3 * r);
                    life.insectZ[k] = wrapZf (isle.z + std::sin (a) * 0.3 * r);
                }

                life.insectPhrases[0] = mkMotif (safeRound (17.0 * p) + 1, false);
                life.insectPhrases[1] = mkMotif (safeRound (17.0 * p) + 6, false);
                life.insectCount = 2;
            }
        }

        if (underWater)
        {
            // Fish sing only to a player below the sea, and nothing else does here.
            const double dx = wrapDx ((double) life.fishX, x), dz = wrapDz ((double) life.fishZ, z);
            // The depth of -9 is the same one at which the ring is left.
            const double dy = -9.0 - altitude;
            if (std::sqrt (dx * dx + dy * dy + dz * dz) < 20.0 && time > (double) life.nextFish)
            {
                life.nextFish = (float) (time + 7.0);
                leaveRing (life.fishX, -9.0f, life.fishZ, 1.0f, 1.0f);
                // The two phrases are played as one run. Their combined length also selects the
                // starting chord tone in motifPlay().
                motifPlay (kindFish, &life.fishA, &life.fishB, 74, 0.5f, 0.0f, 0.42f, -1);
            }
            continue;
        }

        // One small forest in eight has a ghost at night, never the village isle.
        if (daylight < 0.3f && isle.kind() == IsleType::forest && row != villageIsle && r < 110.0
            && ((row * 433) >> 7) % 8 == 0)
        {
            // The ghost's place is computed from the time and the isle's phase, so no position is
            // stored. Its distance from the centre swings between 0.2 and 0.52 radii, 20 to 52
            // units for a radius of 100.
            const double a = 0.05 * time + p;
            const double reach = r * (0.2 + 0.32 * (0.5 + 0.5 * std::sin (0.07 * time + 2.0 * p)));
            const double gx = wrapX (isle.x + std::cos (a) * reach);
            const double gz = wrapZ (isle.z + std::sin (a) * reach);
            // The ground height is read at the ghost's present place, so it floats 1.2 units above
            // the slope it crosses.
            const double gy = (double) terrain.height (gx, gz) + 1.2;
            const double dx = wrapDx (gx, x), dz = wrapDz (gz, z), dy = gy - altitude;

            if (std::sqrt (dx * dx + dy * dy + dz * dz) < 45.0 && time > (double) life.nextGhost)
            {
                life.nextGhost = (float) (time + 10.0 + 8.0 * (double) rng.draw());
                leaveRing ((float) gx, (float) gy, (float) gz, 1.0f, 1.0f);
                // The seed is the isle's row, so an isle's ghost keeps its tune. A local phrase is
                // enough because motifPlay() reads it fully before returning.
                const Motif ghost = mkMotif (row + 31, true);
                motifPlay (kindCreature, &ghost, nullptr, 62, 0.42f, 0.0f, 0.45f, toneProgram (ghostTone));
            }
        }

        // The crab arrays hold two entries, and the count is clamped to match before it bounds the
        // loop.
        const int crabs = std::min (std::max ((int) life.crabCount, 0), 2);
        for (int k = 0; k < crabs; ++k)
        {
            // The distance is horizontal, so the altitude limit is what keeps a player flying high
            // overhead from setting off the crabs. The insects below have no such limit.
            if (wrappedDistance (x, z, life.crabX[k], life.crabZ[k]) < 18.0 && altitude < 25.0
                && time > (double) life.crabNext[k])
            {
                life.crabNext[k] = (float) (time + 4.0 + 4.0 * (double) rng.draw());
                leaveRing (life.crabX[k], terrain.height (life.crabX[k], life.crabZ[k]) + 0.3f, life.crabZ[k], 1.0f, 0.5f);
                motifPlay (kindCrabs, &life.crabPhrases[k], nullptr, 57, 0.45f, 0.0f, 0.55f, -1);
            }
        }

        const int insects = std::min (std::max ((int) life.insectCount, 0), 2);
        for (int k = 0; k < insects; ++k)
        {
            if (wrappedDistance (x, z, life.insectX[k], life.insectZ[k]) < 40.0
                && time > (double) life.insectNext[k])
            {
                life.insectNext[k] = (float) (time + 5.0 + 5.0 * (double) rng.draw());
                leaveRing (life.insectX[k], terrain.height (life.insectX[k], life.insectZ[k]) + 2.2f, life.insectZ[k], 1.0f, 0.6f);
                motifPlay (kindInsects, &life.insectPhrases[k], nullptr, 88, 0.2f, 0.0f, 0.45f, -1);
            }
        }
    }
}

//==============================================================================
void Game::isleSoundsOff() noexcept
{
    // Only the flag is cleared. isleLife() resets the rest of the record when it next builds the
    // isle.
    for (auto& l : isleLives)
        l.made = 0;
}

void Game::islandVoice() noexcept
{
    // The register of an isle's voice by isle type (sandbar, forest, rocks, ice field, volcano, reef).
    static constexpr std::int32_t ivo[6] = { 60, 72, 48, 84, 36, 67 };

    if (underWater || terrain.count < 1)
        return;

    // Only the first picked isle can speak, and each isle keeps its own countdown.
    const int row = terrain.picked[0].isle;
    if (! validRow (row))
        return;

    const Island& isle = isles[(size_t) row];
    const bool home = row == villageIsle;
    // The type indexes ivo, so it must be 0..5. The village isle is exempt because its register
    // and tone are chosen without the type.
    if (! home && (isle.type < 0 || isle.type > 5))
        return;

    const double reach = (double) isle.radius + 150.0;
    const double d = wrappedDistance (x, z, isle.x, isle.z);
    if (! (d <= reach))
        return;

    // The countdown runs only while the player is above the sea and within reach; on leaving it
    // stops and resumes later from the same value.
    float& countdown = isleVoiceCountdown[row];
    countdown -= tickSeconds;
    if (! (countdown <= 0.0f))
        return;

    countdown = 7.0f + 5.0f * rng.draw();

    const Chord chord = chordFor (mode, tonic, zoneDeg (x, z));
    const int registerNote = home ? 72 : ivo[isle.type];
    const int program = toneProgram (home ? villageVoiceTone : firstIsleVoiceTone + isle.type);
    // Loudness falls with distance but not below a fifth. With a reach of 250 and a distance of
    // 50, w is 0.8 and the root's velocity 0.272.
    const float w = (float) std::min (std::max (1.0 - d / reach, 0.2), 1.0);

    on (kindLandmark, nearestNote (chord.root, registerNote), 0.34f * w, 3.2f, program);

    // Its fifth follows more often than not.
    if (rng.draw() < 0.6f)
        queueProgramNoteOn (time + 0.6, kindLandmark, nearestNote (chord.fifth, registerNote + 5), 0.26f * w, 3.0f, program);
}

//==============================================================================
void Game::spawnEncounter() noexcept
{
    // One row per creature kind: program, note, slow, beat, altitude, speed.
    static constexpr EncounterRow ET[numCreatureKinds] = {
        { 42, 40, 1, 1.0f, -30.0f, 2.2f },   // whale pod
        { 70, 45, 0, 0.9f, -6.0f, 3.2f },    // shark
        { 60, 52, 1, 0.7f, -3.0f, 1.2f },    // turtle
        { 54, 57, 0, 0.5f, -22.0f, 0.6f },   // octopus
        { 46, 74, 0, 0.4f, -8.0f, 2.5f },    // school of fish
        { 78, 84, 0, 0.8f, 70.0f, 13.0f },   // flock of birds
    };
    // Kinds, taken in turn by the encounter counter. Kinds 0 and 2 stand twice in the deep pool,
    // so they come up twice in eight turns.
    static constexpr std::int32_t deepPool[8] = { 0, 1, 2, 3, 4, 5, 0, 2 };
    static constexpr std::int32_t shorePool[4] = { 5, 4, 2, 5 };
    constexpr int flock = 5, pod = 0;

    const int slot = creatureCount;
    if (slot < 0 || slot >= maxCreatures)
        return;

    encounterCountdown = 240.0f + 90.0f * rng.draw();
    ++encounterCounter;
    const auto counter = (std::uint32_t) encounterCounter;   // a remainder that is never negative
    // The ground under the player, not at the birthplace, picks the pool. Counter 9 gives the
    // shark over deep water and the school of fish elsewhere.
    int kind = terrain.height (x, z) < -25.0f ? deepPool[counter % 8u] : shorePool[counter % 4u];

    // The birthplace lies within 0.45 radians either side of the player's heading, so the creature
    // appears ahead.
    const double a = (double) heading + ((double) rng.draw() - 0.5) * 0.9;
    const double reach = kind == flock ? 900.0 : 520.0 + 250.0 * (double) rng.draw();

    Creature c;
    c.x = wrapX (x + std::sin (a) * reach);
    c.z = wrapZ (z + std::cos (a) * reach);

    // Nothing that swims is born on land.
    if (kind != flock && terrain.height (c.x, c.z) > -6.0f)
        kind = flock;

    const int s = (int) std::floor (90.0f * rng.draw()) + 1;
    // The turn is pi give or take 0.4 pi, which sends the creature roughly back towards the
    // player.
    c.heading = heading + (0.6f + 0.8f * rng.draw()) * 3.14159f;
    c.podSize = kind == pod ? 2 + (int) std::floor (2.0f * rng.draw()) : 1;

    const EncounterRow& row = ET[kind];
    c.kind = kind;
    c.altitude = row.altitude;
    c.speed = row.speed;
    c.program = row.program;
    c.note = row.note;
    c.slow = row.slow;
    c.seed = s;
    // Songs are held for two seconds after birth.
    c.nextSong = (float) (time + 2.0);
    c.born = (float) time;
    c.glow = 0.0f;
    c.phraseA = mkMotif (s, row.slow != 0);
    c.phraseB = mkMotif (s + 9, false);
    c.school = kind == 4 ? 1 : 0;

    // creatures and creatureBeat are parallel arrays: a slot must be filled in both before the
    // count takes it in.
    creatures[slot] = c;
    creatureBeat[slot] = row.beat;
    creatureCount = slot + 1;
}

// Fills the gap with the last creature, so the live ones stay packed in 0..creatureCount - 1 but
// their order changes. A reference to slot i then means a different creature.
void Game::removeCreature (int i) noexcept
{
    if (i < 0 || i >= creatureCount || creatureCount > maxCreatures)
        return;

    const int last = creatureCount - 1;
    creatures[i] = creatures[last];
    creatureBeat[i] = creatureBeat[last];
    creatureCount = last;
}

void Game::encounters() noexcept
{
    // Tones of the swimming kinds: whale pod, shark, turtle, octopus, school.
    static constexpr std::int32_t creatureTone[5] = { 26, 44, 45, 46, 24 };
    constexpr int flockTone = 47, flock = 5;

    // The count is clamped first because spawning and the loop below both index with it.
    creatureCount = std::min (std::max ((int) creatureCount, 0), (int) maxCreatures);

    // While four live, the expired countdown waits below 0 for a free slot.
    encounterCountdown -= tickSeconds;
    if (encounterCountdown < 0.0f && creatureCount < maxCreatures)
        spawnEncounter();

    // Runs downwards because removal moves the last creature into slot i. With four live, removing
    // slot 1 brings in the one from slot 3, which has already had its step; going upwards would
    // skip it.
    for (int i = creatureCount - 1; i >= 0; --i)
    {
        Creature& c = creatures[i];
        const int kind = std::min (std::max ((int) c.kind, 0), numCreatureKinds - 1);

        // The heading sways slowly, by at most 0.0025 radians per call, and the seed shifts the
        // phase so that creatures do not sway together.
        c.heading += (float) (std::sin (0.1 * time + (double) c.seed) * 0.15 / 60.0);
        // Each call counts as a sixtieth of a second, so a flock at speed 13 moves about 0.217
        // units.
        const double stepLength = (double) c.speed / 60.0;
        const double nx = wrapX (c.x + std::sin ((double) c.heading) * stepLength);
        const double nz = wrapZ (c.z + std::cos ((double) c.heading) * stepLength);

        // The step is tested before it is taken. A swimmer facing ground higher than -5 stays
        // where it is and only turns, about 1.5 degrees per call, until a step is clear.
        if (kind != flock && terrain.height (nx, nz) > -5.0f)
            c.heading += 0.02666667f;   // it turns away from the shore
        else
        {
            c.x = nx;
            c.z = nz;
        }

        c.glow *= 0.985f;

        double d = wrappedDistance (x, z, c.x, c.z);
        // Dropped beyond 2600 units, after 420 seconds, or when the distance is not a number.
        if (! (d <= 2600.0) || time - (double) c.born > 420.0)
        {
            removeCreature (i);
            // After removal c no longer refers to this creature, so nothing below may use it.
            continue;
        }

        // Depth is added to the distance only below the sea; from the air the horizontal distance
        // alone decides.
        if (underWater)
        {
            const double dy = altitude - (double) c.altitude;
            d = std::sqrt (d * d + dy * dy);
        }

        const double limit = underWater ? 100.0 : 440.0;
        if (! (d < limit && time > (double) c.nextSong))
            continue;

        // Slow creatures rest 12 seconds or more between songs, the others 8 or more.
        c.nextSong = (float) (time + (c.slow != 0 ? 12.0 : 8.0) + 6.0 * (double) rng.draw());
        c.glow = 1.0f;
        leaveRing ((float) c.x, kind == flock ? 60.0f : c.altitude, (float) c.z, 1.0f, kind == 0 ? 3.0f : 2.2f);
        // Since d stays below limit, the velocity stays positive: 0.6 falling to about 0.14 in the
        // air, 0.7 falling to about 0.24 under water.
        const float v = (float) (0.5 * (1.0 - d / (1.09 * limit)) + (underWater ? 0.2 : 0.1));

        if (kind != flock)
        {
            // The tone row is safe to index because the flock, kind 5, takes the other branch.
            // Only the school of fish adds its second phrase.
            motifPlay (kindCreature, &c.phraseA, c.school != 0 ? &c.phraseB : nullptr, c.note, v, 0.0f,
                       underWater ? 1.0f : creatureBeat[i], toneProgram (creatureTone[kind]));
        }
        else
        {
            static constexpr std::int32_t calls[4] = { 84, 79, 84, 79 };
            const int program = toneProgram (flockTone);
            // Four copies of one phrase start 0.45 seconds apart, the last after 1.35, aimed in
            // turn at notes 84 and 79. Each is played at 0.6 of the velocity because they overlap.
            for (int k = 0; k < 4; ++k)
                motifPlay (kindCreature, &c.phraseA, nullptr, calls[k], 0.6f * v, 0.45f * (float) k, 0.8f, program);
        }
    }
}

} // namespace skerrows
