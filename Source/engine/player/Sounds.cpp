/*
 * Turns a song, a find and a few timers into notes and echo throws, drawing on one shared random
 * stream. sing() answers a click: it may throw, sets nearby birds' reply times, plays two notes
 * and passes its voicing to findThing(), which queues a run of notes for a find. Immediate notes
 * go through on(), later ones through the fixed-size events queue. wavesAndDecays() advances the
 * throw timer before the wave timer, then fades singLevel and flash.
 */
#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

// The sounds the tick itself triggers: singing with its answers, call, echo and the finding
// of things; the random throws; the waves; and the decays at the end of the tick.

namespace skerrows
{

namespace
{
    constexpr double findRadius = 7.0;
    constexpr double answerRadius = 500.0;
    constexpr float bannerSeconds = 2.8f;
}

void Game::throwNow (float u, float gate) noexcept
{
    ++throwRequests.count;
    throwRequests.u = u;
    throwRequests.gate = gate;
    effects.throwNow (u, gate);
}

bool Game::queueNoteOn (double when, int kind, int note, float velocity, float duration) noexcept
{
    // A full queue refuses the note, so push_back never has to grow the vector during a tick.
    // Callers here ignore the result, and the note is simply dropped.
    if (events.size() >= events.capacity())
        return false;

    Event e;
    e.time = when;
    e.type = 1;
    e.kind = kind;
    e.note = note;
    e.program = -1;
    e.velocity = velocity;
    e.duration = duration;
    events.push_back (e);
    return true;
}

void Game::sing() noexcept
{
    // Drawn before the test, so the random sequence advances equally whether or not a throw
    // follows.
    const float u = rng.draw();
    if (spaceTarget >= 0.05f && pausedTick == 0)
        throwNow (u, 0.9f);

    // Birds of the other modes nearby sing back soon, one draw each.
    const int count = std::min (std::max (modeBirdCount, 0), (int) numModeBirds);
    for (int i = 0; i < count; ++i)
    {
        BirdState& b = modeBirds[i];
        if (b.species == mode)
            continue;

        if (wrappedDistance (b.x, b.z, x, z) < answerRadius)
            b.nextSong = (float) (time + 0.7 + 0.8 * (double) rng.draw());
    }

    const Voicing v = voicing (zoneDeg (x, z), (float) std::max (altitude, 0.0), underWater, false, false);

    if (v.count > 0)
    {
        on (kindBirdCall, placeNote (v.notes[v.count - 1], 78), 0.5f, 1.2f, -1);
        // The second highest note follows 0.16 s later. With a single note in the voicing, max (1,
        // 2) - 2 gives index 0 and that note answers itself.
        queueNoteOn (time + 0.16, kindBirdCall, placeNote (v.notes[std::max (v.count, 2) - 2], 73), 0.4f, 1.4f);
    }

    findThing (v);

    singLevel = 1.0f;
    hintsSeen.fetch_or (2);
}

int Game::findThing (const Voicing& v) noexcept
{
    for (int i = 0; i < numThings; ++i)
    {
        ThingState& t = things[i];
        if (t.found != 0)
            continue;

        // The horizontal test comes first: the terrain answers only near the player.
        const double dx = wrapDx ((double) t.x, x);
        const double dz = wrapDz ((double) t.z, z);
        const double flat = dx * dx + dz * dz;
        if (! (flat < findRadius * findRadius))
            continue;

        // Kind 0 is found by horizontal distance alone; for other kinds the height difference
        // counts too.
        const double dy = t.kind == 0 ? 0.0 : (double) thingY (i) - altitude;
        if (! (std::sqrt (flat + dy * dy) < findRadius))
            continue;

        t.found = 1;
        ++foundCount;
        foundBanner = bannerSeconds;
        t.foundX = (float) x;
        t.foundZ = (float) z;
        t.foundHeading = heading;
        t.foundDay = dayPhase;
        t.foundIsle = t.isle;
        // Taken after the increment, so the first find has order 1 and 0 can mean not found.
        t.foundOrder = foundCount;

        if (foundCount == numThings && village == 0)
        {
            village = 1;
            IsleState& s = isleStates[villageIsle];
            s.gone = 0;
            s.timer = 0.0f;
            s.fade = 1.0f;
            makeVillage();
        }

        for (int k = 0; k < v.count; ++k)
            queueNoteOn (time + 0.3 + 0.13 * k, kindSteps, v.notes[k] + 12, 0.5f, 2.0f);

        return i;
    }

    return -1;
}

void Game::randomThrowStep() noexcept
{
    throwTimer -= tickSeconds;
    if (! (throwTimer < 0.0f))
        return;

    const float u = rng.draw();
    const float v = rng.draw();
    const float w = rng.draw();
    // With spaceTarget 0 the next wait is 7.2 to 16.8 s, with 1 it is 2.4 to 5.6 s.
    throwTimer = (12.0f - 8.0f * spaceTarget) * (0.6f + 0.8f * u);

    if (spaceTarget >= 0.05f && pausedTick == 0)
        throwNow (w, 0.6f + 0.8f * v);
}

void Game::waveStep() noexcept
{
    waveTimer -= tickSeconds;
    if (waveTimer > 0.0f)
        return;

    waveTimer = 2.5f + 4.0f * rng.draw();

    if (underWater || ! (altitude < 120.0))
        return;

    if (! (rng.draw() < 0.35f + 0.65f * daylight))
        return;

    const Voicing& v = currentVoicing;
    const int i = (int) std::floor (rng.draw() * (float) std::min (v.count, 3));
    // With an empty voicing the index is 0, which fails i < v.count, so no note is read.
    if (i >= 0 && i < v.count)
        on (kindWaves, placeNote (v.notes[i], 49), 0.22f, 2.4f, -1);
}

void Game::wavesAndDecays() noexcept
{
    // The random throw belongs with the zone chord; nothing between the two draws or throws,
    // so it runs here, before the waves.
    randomThrowStep();
    waveStep();

    // A song's level of 1 reaches 0 in 38 ticks; the max stops it from going negative.
    if (singLevel > 0.0f)
        singLevel = std::max (0.0f, singLevel - 0.02666667f);

    flash = flash > 0.05f ? flash * 0.86f : 0.0f;
}

} // namespace skerrows
