/*
 * Advances the picture's short effects once a frame by comparing the snapshot with what
 * EffectState kept from the frame before. step resets on a backward time first, so that later
 * parts do not work from start times that now lie ahead. It writes previousTime and valid last,
 * because stepDive and stepLeaps still need the old values. Splashes and puffs go into rings whose
 * newest entry replaces the oldest. smoothCameraHeight runs apart from step and shares only the
 * struct with it.
 */
#include "picture/frame/EffectState.h"

#include <algorithm>
#include <cmath>

namespace skerrows::effects
{

// Close to height 0 the result covers 6% of the gap per call: from 2 towards 12 it gives 2.6.
// Elsewhere it follows raw directly and lets only the earlier lag die away.
double smoothCameraHeight (EffectState& state, double raw) noexcept
{
    const double old = state.smoothHeight;
    double next;

    if (! (old <= 1.0e8))   // unset (or not a number)
        next = raw;
    else if (std::min (std::abs (old), std::abs (raw)) < 3.0 && std::abs (raw - old) < 60.0)
        next = old + (raw - old) * 0.06;   // near the sea surface: ease, the waves are close
    else
    {
        // The lag left from the last call, shrunk by 8%. With a smoothed height of 110, a raw one
        // of 100 and a new raw of 105, k is 9.2 and the result 114.2. rawHeight must still hold
        // the previous value here.
        const double k = (old - state.rawHeight) * 0.92;
        // A lag above 60 is treated as a jump and one below 0.02 as finished; both land on raw at
        // once.
        next = (std::abs (k) > 60.0 || std::abs (k) < 0.02) ? raw : raw + k;
    }

    state.smoothHeight = next;
    state.rawHeight = raw;
    return next;
}

void addSplash (EffectState& state, double x, double z, double t, float size) noexcept
{
    state.splashes[state.nextSplash] = { x, z, t, size };
    state.nextSplash = (state.nextSplash + 1) % EffectState::numSplashes;
}

static void addPuff (EffectState& state, double x, double y, double z, double t) noexcept
{
    state.puffs[state.nextPuff] = { x, y, z, t };
    state.nextPuff = (state.nextPuff + 1) % EffectState::numPuffs;
}

void resetIfTimeWentBack (EffectState& state, double t) noexcept
{
    // An unchanged time, as in a repeated frame, resets nothing.
    if (! (t < state.previousTime))
        return;

    // Left alone, a start time later than t would make its effect play again when time caught up
    // with it.
    for (auto& splash : state.splashes)
        splash.start = EffectState::longAgo;

    for (auto& puff : state.puffs)
        puff.start = EffectState::longAgo;

    for (auto& leap : state.leaps)
        leap.start = EffectState::longAgo;

    state.bubbles.start = EffectState::longAgo;
    state.diveTime = EffectState::longAgo;
    state.lastPuffTime = EffectState::longAgo;
}

void stepDive (EffectState& state, const Snapshot& s) noexcept
{
    const double t = s.time;
    const bool under = s.underwater != 0;

    // On the first frame wasUnderwater is only a default, so valid keeps a start below the surface
    // from looking like a dive. While pickState is nonzero a crossing makes no splash, and since
    // wasUnderwater is still updated below, none follows later.
    if (state.valid != 0 && s.pickState == 0 && under != (state.wasUnderwater != 0))
    {
        addSplash (state, s.x, s.z, t, under ? 0.45f : 0.75f);

        if (under)
        {
            state.bubbles = { s.x, -0.3, s.z, t };
            state.diveTime = t;
            state.lastPuffTime = t;
            addPuff (state, s.x, -0.15, s.z, t);
        }
    }

    if (under)
    {
        // For 1.2 s after a dive, puffs follow more than 0.11 s apart. Up to ten can join the
        // first one, more than the ring's eight places, so the earliest are replaced.
        if (t - state.diveTime < 1.2 && t - state.lastPuffTime > 0.11)
        {
            addPuff (state, s.x, std::min (s.y, -0.15), s.z, t);
            state.lastPuffTime = t;
        }

        if (s.y < -0.5 && t - state.bubbles.start > 1.6)
            state.bubbles = { s.x, s.y, s.z, t };
    }

    state.wasUnderwater = under ? 1 : 0;
}

void stepLeaps (EffectState& state, const Snapshot& s) noexcept
{
    const double t = s.time;
    const bool mayStart = s.underwater == 0 && state.valid != 0;
    const int inUse = std::clamp (s.creatureCount, 0, Snapshot::maxCreatures);

    for (int j = 0; j < Snapshot::maxCreatures; ++j)
    {
        auto& leap = state.leaps[j];

        if (j >= inUse)
        {
            // Back to kind -1, so a creature that later takes this slot counts as new and cannot
            // inherit a running leap.
            leap = {};
            continue;
        }

        const auto& c = s.creatures[j];

        if ((std::int32_t) c.kind != leap.kind)
        {
            leap.kind = c.kind;
            leap.start = EffectState::longAgo;
            // Starting from the current phase keeps a new creature from showing a false jump in
            // the test below.
            leap.phase = c.kind == 0 ? c.phase : 0.0f;
        }

        if (c.kind != 0)
            continue;

        // A leap begins when the phase rises by more than 0.3 within one frame, say from 0.1 to
        // 0.5, and at least 6 s after the last.
        if (mayStart && c.phase > leap.phase + 0.3f && t - leap.start > 6.0)
            leap.start = t;

        // Stored even when no leap may start, so a rise that happened meanwhile does not trigger
        // one afterwards.
        leap.phase = c.phase;

        const double f = t - leap.start;
        const double before = state.previousTime - leap.start;

        // Fires in the single frame whose time passes 0.35 s into the leap, for example from 0.34
        // to 0.36. A repeated time cannot fire it twice, and after a gap that lands at 1 s or
        // later it is dropped.
        if (before < 0.35 && 0.35 <= f && f < 1.0)
            addSplash (state, c.x, c.z, t, 1.4f);

        if (before < 3.3 && 3.3 <= f && f < 4.0)
            addSplash (state, c.x + 4.5 * std::cos (c.heading), c.z + 4.5 * std::sin (c.heading), t, 1.9f);
    }
}

void pickWeather (EffectState& state, const Snapshot& s) noexcept
{
    state.cloudCount = 0;
    state.fogCount = 0;
    state.storm = -1;

    if (s.underwater != 0)
        return;

    // Nearest first; an insertion sort stays in bounds whatever the distances hold.
    int order[Snapshot::maxClouds];
    const int n = std::clamp (s.cloudCount, 0, Snapshot::maxClouds);

    for (int i = 0; i < n; ++i)
    {
        int j = i;

        // The strict comparison keeps equal distances in index order. Distances 5, 2, 9 give the
        // order 1, 0, 2.
        while (j > 0 && s.clouds[i].distance < s.clouds[order[j - 1]].distance)
        {
            order[j] = order[j - 1];
            --j;
        }

        order[j] = i;
    }

    for (int k = 0; k < n; ++k)
    {
        const int i = order[k];
        const auto kind = s.clouds[i].kind;

        if (kind == 1)
        {
            if (state.fogCount < EffectState::maxFogPicks)
                state.fogs[state.fogCount++] = i;
        }
        else if (state.cloudCount < EffectState::maxCloudPicks)
        {
            state.clouds[state.cloudCount++] = i;

            // The nearest cell of kind 2 among the picked ones; one beyond the sixth place is not
            // considered. Like clouds and fogs, storm holds an index into s.clouds and has meaning
            // only with this snapshot.
            if (kind == 2 && state.storm < 0)
                state.storm = i;
        }
    }
}

std::uint32_t nextBoltRandom (std::uint32_t& x) noexcept
{
    // A zero state stays zero for good, so the sequence needs a nonzero seed.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void stepBolt (EffectState& state, float flash, std::uint32_t& boltRandom) noexcept
{
    // Only a rise of more than 0.3 counts as a new bolt, so the offset holds still while a flash
    // fades.
    if (flash > state.lastFlash + 0.3f)
    {
        const auto a = nextBoltRandom (boltRandom);
        const auto b = nextBoltRandom (boltRandom);
        // The low 16 bits become a fraction in [0, 1): 0 gives -0.35 and 32768 gives 0.
        state.boltX = ((float) (a & 0xffffu) / 65536.0f - 0.5f) * 0.7f;
        state.boltY = ((float) (b & 0xffffu) / 65536.0f - 0.5f) * 0.7f;
    }

    state.lastFlash = flash;
}

void stepEasing (EffectState& state, const Snapshot& s) noexcept
{
    const bool under = s.underwater != 0;
    const float climbTarget = (s.onLand != 0 || under) ? 0.0f : std::clamp (s.climb / 11.0f, -1.0f, 1.0f);
    // The share is per call, not per second, so the easing speed follows the frame rate. A climb
    // of 5.5 has the target 0.5, and the first step from 0 reaches 0.04.
    state.easedClimb += (climbTarget - state.easedClimb) * 0.08f;

    const float fadeTarget = (s.sky[3] < 0.3f && ! under) ? 1.0f : 0.0f;
    state.figureFade += (fadeTarget - state.figureFade) * 0.02f;
}

void step (EffectState& state, const Snapshot& s, std::uint32_t& boltRandom) noexcept
{
    resetIfTimeWentBack (state, s.time);
    stepDive (state, s);
    stepLeaps (state, s);
    pickWeather (state, s);
    stepBolt (state, s.flash, boltRandom);
    stepEasing (state, s);

    state.previousTime = s.time;
    state.valid = 1;
}

} // namespace skerrows::effects
