/*
 * Plays the sounds tied to places and to the sky, and copies what the picture needs into the
 * snapshot. Landmarks and the village music share one pattern: distance plus a share of the
 * altitude sets the loudness, the chord of the player's zone sets the note, and the place is
 * written to a small ring of recent sounds that fades with time. Stars and comets run on
 * countdowns that move only while their conditions hold, so leaving those conditions pauses them.
 * Publishing reads this state and changes none of it.
 */
#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Landmarks.h"
#include "world/Wrap.h"

// Landmark sounds and the village music, stars, comets, the fading of landmark sounds and
// rings, and what the snapshot shows of them and of the creatures. Audio thread, inside
// world() and publish(); nothing here allocates.

namespace skerrows
{

namespace
{
    constexpr int firstLandmarkTone = 13, smallTone = 42, largeTone = 43, cometLandingTone = 55;
    constexpr float villageStepSeconds = 0.3f;
}

// Writes over the oldest entry once the ring is full. The index is checked before use because it
// is an array position.
void Game::leaveLandmarkSound (float lx, float lz, float strength) noexcept
{
    if (landmarkSoundIndex < 0 || landmarkSoundIndex >= numLandmarkSounds)
        landmarkSoundIndex = 0;

    landmarkSounds[landmarkSoundIndex] = LandmarkSound { lx, lz, strength };
    landmarkSoundIndex = (landmarkSoundIndex + 1) % numLandmarkSounds;
}

// The fade is per call, not per second: a sound's strength halves in about 14 calls and a ring's
// in about 15, so calling this at another rate changes how long they show.
void Game::fadeSoundsAndRings() noexcept
{
    for (auto& s : landmarkSounds)
        s.strength *= 0.95f;
    for (auto& r : rings)
        r.strength *= 0.955f;
}

//==============================================================================
void Game::landmarksAndVillageMusic() noexcept
{
    if (underWater)
        return;

    static constexpr std::int32_t lmReg[10] = { 72, 67, 60, 79, 48, 76, 84, 64, 55, 52 };
    static constexpr std::int32_t homeReg[2] = { 67, 60 };
    static constexpr std::int32_t homeProg[2] = { 10, 21 };

    // Altitude above 40 counts half, so nothing sounds from 520 up.
    const double lift = 0.5 * std::max (altitude - 40.0, 0.0);
    const int count = std::min (std::max ((int) terrain.count, 0), (int) Terrain::maxPicked);

    for (int i = 0; i < count; ++i)
    {
        const int row = terrain.picked[i].isle;
        // The village isle is left out here because its landmarks play through the village music
        // below.
        if (row < 0 || row >= numIsles || row == villageIsle)
            continue;

        const Island& isle = isles[(size_t) row];
        // A coarse cut by isle centre, made before the landmarks are fetched; the landmarks
        // themselves are tested at 240.
        if (! (wrappedDistance (x, z, isle.x, isle.z) <= 700.0))
            continue;

        Landmark lm[maxIsleLandmarks];
        // Capped at 14 because the cooldown table has that many columns for an isle.
        const int n = std::min (landmarksOf (row, lm), (int) landmarksPerIsle);

        for (int k = 0; k < n; ++k)
        {
            const Landmark& l = lm[k];
            // Kinds 0 to 9 index lmReg, and 10 and 11 index the two home tables; any other kind
            // would read past them.
            if (l.kind < 0 || l.kind > 11)
                continue;

            const double d = wrappedDistance (x, z, l.x, l.z) + lift;
            float& cooldown = landmarkCooldowns[row][k];
            // A landmark whose ground has sunk to -0.3 or lower stays silent.
            if (! (d < 240.0 && (double) cooldown <= time && terrain.height (l.x, l.z) > -0.3f))
                continue;

            // The landmark's size serves as its pause in seconds.
            cooldown = (float) (time + (double) l.size);
            const Chord chord = chordFor (mode, tonic, zoneDeg (x, z));
            const bool home = l.kind >= 10;
            const int note = nearestNote (chordTone (chord, l.variant), home ? homeReg[l.kind - 10] : lmReg[l.kind]);
            const int program = home ? homeProg[l.kind - 10] : toneProgram (firstLandmarkTone + l.kind);
            // At distance 120, q is 0.5, so the note plays at 0.05 + 0.125 = 0.175 and leaves a
            // sound of strength 0.7.
            const double q = 1.0 - d / 240.0;

            on (kindFixedThing, note, (float) (0.05 + 0.5 * q * q), 2.2f, program);
            leaveLandmarkSound (l.x, l.z, (float) (0.4 + 0.6 * q));
        }
    }

    // The village music, near the finished village only; its clock waits while the player is away.
    if (village == 0)
        return;

    const Island& v = isles[(size_t) villageIsle];
    if (! (wrappedDistance (x, z, v.x, v.z) <= (double) v.radius + 220.0))
        return;

    villageStepCountdown -= tickSeconds;
    if (! std::isfinite (villageStepCountdown))
        villageStepCountdown = 0.0f;
    if (villageStepCountdown > 0.0f)
        return;

    // Adding the step length keeps the overshoot, so the beat does not drift: -0.01 becomes 0.29.
    // A countdown still below zero after that is too far behind and starts afresh, which avoids a
    // burst of catch-up steps.
    villageStepCountdown += villageStepSeconds;
    if (villageStepCountdown < 0.0f)
        villageStepCountdown = villageStepSeconds;

    // The clamp gives 1 to 16, and 16 wraps to 0 and moves the progression on, so a round lasts 16
    // steps, or 4.8 seconds.
    villageStep = std::min (std::max ((int) villageStep, 0), 15) + 1;
    if (villageStep > 15)
    {
        villageStep = 0;
        ++villageProgression;
        clearChordName();
    }

    villageStepSound();
}

// Plays one step: a melody note from a small landmark, and on steps 0 and 8 a bass note as well.
// It reads entries 0 to 21 of the home set, so the set must hold at least 22.
void Game::villageStepSound() noexcept
{
    static constexpr std::int32_t order[16] = { 0, 2, 1, 3, 2, 4, 3, 1, 0, 2, 4, 3, 1, 3, 2, 4 };
    static constexpr std::int32_t reg[16] = { 62, 65, 69, 72, 69, 74, 72, 67, 62, 67, 76, 72, 69, 74, 69, 65 };

    const Landmark* hm = homeLandmarkSet();
    const int step = std::min (std::max ((int) villageStep, 0), 15);
    const auto progression = (std::uint32_t) villageProgression;   // remainders never negative
    const double lift = 0.5 * std::max (altitude - 40.0, 0.0);
    const Chord chord = chordFor (mode, tonic, zoneDeg (x, z));

    // Never falls below 0.04, so distant landmarks keep their place in the tune. At distance 130,
    // q is 0.5 and the result is 0.115.
    auto closeness = [&] (const Landmark& l)
    {
        const double d = wrappedDistance (x, z, l.x, l.z) + lift;
        const double q = std::min (std::max (1.0 - d / 260.0, 0.0), 1.0);
        return (float) (0.04 + 0.3 * q * q);
    };

    // 5 shares no factor with 18, so the 16 steps of a round use 16 different landmarks; the
    // progression shifts where the round starts. Step 4 in progression 2 gives (20 + 6) % 18 = 8.
    const Landmark& small = hm[(5u * (std::uint32_t) step + 3u * (progression % 18u)) % 18u];
    on (kindFixedThing, nearestNote (chordTone (chord, order[step]), reg[step]), closeness (small), 0.55f,
        toneProgram (smallTone));
    leaveLandmarkSound (small.x, small.z, 0.8f);

    if (step == 0 || step == 8)
    {
        // The second bass of a round comes from the next of the four large landmarks: progression
        // 3 uses entry 21 on step 0 and entry 18 on step 8.
        const Landmark& bass = hm[18u + (progression % 4u + (std::uint32_t) step / 8u) % 4u];
        const int note = nearestNote (step == 0 ? chord.root : chord.fifth, 48);
        on (kindFixedThing, note, 0.9f * closeness (bass), 2.0f, toneProgram (largeTone));
        leaveLandmarkSound (bass.x, bass.z, 0.8f);
    }
}

//==============================================================================
void Game::stars() noexcept
{
    const int count = std::min ((int) currentVoicing.count, (int) Voicing::maxNotes);
    if (count <= 0 || underWater || ! (daylight < 0.25f || altitude > 1700.0))
        return;

    starCountdown -= tickSeconds;
    if (starCountdown > 0.0f)
        return;

    starCountdown = 4.0f + 6.0f * rng.draw();
    // The modulo keeps the index in range even if the draw is 1, where the floor alone would give
    // count.
    const int index = ((int) std::floor (rng.draw() * (float) count)) % count;
    const int pc = ((currentVoicing.notes[index] % 12) + 12) % 12;
    on (kindStars, nearestNote (pc, 96), 0.2f, 1.6f, -1);
}

void Game::comets() noexcept
{
    // The falling phrase.
    static constexpr Motif fall { 6, { 0, -1, -2, -1, -2, -1 }, { 0.11f, 0.11f, 0.12f, 0.13f, 0.15f, 0.2f } };

    if (currentVoicing.count <= 0)
        return;

    // Advanced before the tests for water and daylight, so a comet already falling runs to its end
    // when the player dives or day breaks.
    if (comet.active != 0)
    {
        comet.elapsed += tickSeconds;
        if (! (comet.elapsed < comet.duration))
            comet.active = 0;
    }

    if (underWater || ! (daylight < 0.55f || altitude > 1500.0))
        return;

    cometCountdown -= tickSeconds;
    // The countdown goes on during a fall, but a new comet waits until the old one has ended.
    if (! (cometCountdown < 0.0f) || comet.active != 0)
        return;

    cometCountdown = 45.0f + 75.0f * rng.draw();
    const float u2 = rng.draw(), u3 = rng.draw(), u4 = rng.draw(), u5 = rng.draw();
    // The start lies within 0.55 radians of the heading and, for draws from 0 to 1, 900 to 1600
    // ahead. The end is 500 to 900 to one side, at a right angle to that line: with theta 0 the
    // start is straight along z and the path runs along x.
    const double theta = (double) heading + 1.1 * ((double) u2 - 0.5);
    const double reach = 900.0 + 700.0 * (double) u3;
    const double side = (u4 < 0.5f ? -1.0 : 1.0) * (500.0 + 400.0 * (double) u5);

    // It crosses the view sideways ahead of the bird.
    comet.fromX = wrapX (x + std::sin (theta) * reach);
    comet.fromZ = wrapZ (z + std::cos (theta) * reach);
    comet.toX = wrapX (comet.fromX + std::cos (theta) * side);
    comet.toZ = wrapZ (comet.fromZ - std::sin (theta) * side);
    comet.fromY = (float) (altitude + 900.0 + 300.0 * (double) rng.draw());
    comet.toY = (float) (altitude + 150.0);
    comet.elapsed = 0.0f;
    comet.duration = 2.4f;
    comet.active = 1;

    motifPlay (kindComets, &fall, nullptr, 96, 0.3f, 0.0f, 1.0f, -1);

    const Chord chord = chordFor (mode, tonic, zoneDeg (x, z));
    const int program = toneProgram (cometLandingTone);
    // Root and fifth are queued 0.8 seconds ahead, a third of the way through the 2.4-second fall.
    queueProgramNoteOn (time + 0.8, kindComets, nearestNote (chord.root, 72), 0.26f, 6.0f, program);
    queueProgramNoteOn (time + 0.8, kindComets, nearestNote (chord.fifth, 79), 0.2f, 6.0f, program);

    // Drawn even when no throw follows, so the space setting and the pause do not shift the random
    // numbers that come after.
    const float v = rng.draw();
    if (spaceTarget >= 0.05f && pausedTick == 0)
        throwNow (v, 0.8f);
}

//==============================================================================
void Game::publishCreaturesAndLandmarks (Snapshot& s) const noexcept
{
    // The whale always takes entry 0, so the wandering creatures start at entry 1 and the
    // published count is one higher than theirs.
    s.creatures[0] = Snapshot::Creature { (float) whale.x, -45.0f, (float) whale.z, whale.angle + 1.5708f,
                                          whale.glow, 0, 1 };

    const int count = std::min (std::max ((int) creatureCount, 0), (int) maxCreatures);
    for (int i = 0; i < count; ++i)
    {
        const Creature& c = creatures[i];
        // Kind and pod size are clamped before they are narrowed to a byte, where 256 would turn
        // into 0.
        s.creatures[i + 1] = Snapshot::Creature { (float) c.x, c.altitude, (float) c.z, c.heading, c.glow,
                                                  (std::uint8_t) std::min (std::max ((int) c.kind, 0), 255),
                                                  (std::uint8_t) std::min (std::max ((int) c.podSize, 0), 255) };
    }
    s.creatureCount = 1 + count;

    for (int i = 0; i < numLandmarkSounds; ++i)
        s.landmarkSounds[i] = landmarkSounds[i];

    const bool shown = comet.active != 0;
    // Progress is the elapsed share of the fall, 0.5 at 1.2 of 2.4 seconds. It is 0 for an
    // inactive comet or a zero duration, which also avoids a division by zero.
    s.comet = Snapshot::Comet { (float) comet.fromX, comet.fromY, (float) comet.fromZ,
                                (float) comet.toX, comet.toY, (float) comet.toZ,
                                shown && comet.duration > 0.0f ? comet.elapsed / comet.duration : 0.0f,
                                (std::uint8_t) (shown ? 1 : 0) };
}

} // namespace skerrows
