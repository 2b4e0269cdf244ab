#include "engine/Game.h"

#include <algorithm>
#include <cmath>

#include "world/Wrap.h"

// The weather: the patches that re-form, grow and drift with the wind, the fog, rain and
// storm levels they give the player, and the weather's sounds (thunder, rain, snow, gusts).

namespace skerrows
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double weatherCeiling = 520.0;  // no weather is felt at or above this altitude
    constexpr float levelEase = 0.013244867f; // 1 - e^(-0.8 / 60)
    constexpr float rainNotesPerSecond = 9.0f;

    enum PatchKind { rainPatch = 0, fogPatch = 1, stormPatch = 2 };

    /** Pitch class of a voicing note drawn with one draw. The voicing must have notes. */
    int drawVoicingClass (Random& rng, const Game::Voicing& v) noexcept
    {
        const int count = std::min (v.count, (int) Game::Voicing::maxNotes);
        const int index = ((int) std::floor (rng.draw() * (float) count)) % count;
        return ((v.notes[index] % 12) + 12) % 12;
    }
}

float Game::patchStrength (float radius, double d) noexcept
{
    if (! (d < (double) radius))
        return 0.0f;

    const double s = ((double) radius - d) / (0.35 * (double) radius);
    return (float) std::min (std::max (s, 0.0), 1.0);
}

void Game::weatherStep() noexcept
{
    float fogTarget = 0.0f, rainTarget = 0.0f, stormTarget = 0.0f;
    const bool felt = altitude < weatherCeiling;

    for (auto& p : patches)
    {
        p.age += tickSeconds;

        if (p.age > p.life)
        {
            // The patch forms anew elsewhere; its drift stays.
            p.age = 0.0f;
            p.life = 500.0f + 500.0f * rng.draw();
            p.x = 63000.0 * (double) rng.draw();
            p.z = 42000.0 * (double) rng.draw();
            p.size = 500.0f + 500.0f * rng.draw();
            p.phase = rng.draw();
            const float k = rng.draw();
            p.kind = k < 0.5f ? rainPatch : (k < 0.8f ? fogPatch : stormPatch);
            p.radius = 0.35f * p.size;
        }
        else
        {
            // It swells to full size at mid-life and shrinks again.
            p.radius = p.size * (0.35f + 0.65f * (float) std::sin (pi * (double) p.age / (double) p.life));
        }

        p.x = wrapX (p.x + (double) (wind[0] + p.driftX) / 60.0);
        p.z = wrapZ (p.z + (double) (wind[1] + p.driftZ) / 60.0);

        if (! felt)
            continue;

        const double dx = wrapDx (x, p.x), dz = wrapDz (z, p.z);
        if (! (std::fabs (dx) < (double) p.radius && std::fabs (dz) < (double) p.radius))
            continue;   // hypot is never shorter than either side: strength 0

        const double d = std::hypot (dx, dz);
        const float s = patchStrength (p.radius, d);
        if (s <= 0.0f)
            continue;

        if (p.kind == fogPatch)
            fogTarget = std::max (fogTarget, s);
        else if (p.kind == stormPatch)
        {
            rainTarget = std::max (rainTarget, s);
            stormTarget = std::max (stormTarget, s);
        }
        else
            rainTarget = std::max (rainTarget, s);
    }

    // Levels that were not finite (never produced here) start again from 0.
    auto ease = [] (float& level, float target)
    {
        if (! std::isfinite (level))
            level = 0.0f;
        level += (target - level) * levelEase;
    };

    ease (fog, fogTarget);
    ease (rain, rainTarget);
    ease (storm, stormTarget);
}

void Game::weatherSoundStep() noexcept
{
    const int thunderNote = nearestNote (tonic, 36);
    const bool throwsAllowed = spaceTarget >= 0.05f && pausedTick == 0;

    // Thunder rumble: one held note while the storm lasts, released once it has passed.
    const bool rumbling = ! thunderRumble.isEmpty();
    if (storm > 0.4f && ! rumbling)
        thunderRumble = on (kindThunder, thunderNote, 0.42f, 900.0f, -1);
    else if (storm < 0.25f && rumbling)
    {
        end (thunderRumble);
        thunderRumble = NoteHandle();
    }

    // Rain throws.
    if (rain > 0.3f && ! underWater)
    {
        rainThrowCountdown -= tickSeconds;
        if (rainThrowCountdown < 0.0f)
        {
            rainThrowCountdown = 3.0f + 4.0f * rng.draw();
            const float v = rng.draw();
            if (throwsAllowed)
                throwNow (v, 0.25f);
        }
    }

    // Rain and snow notes, about nine note events a second at full rain.
    if (rain > 0.05f && ! underWater && currentVoicing.count > 0)
    {
        if (! std::isfinite (rainAccumulator))
            rainAccumulator = 0.0f;

        rainAccumulator += rain * rainNotesPerSecond / 60.0f;
        const bool snowing = snowy();

        while (rainAccumulator > 1.0f)
        {
            rainAccumulator -= 1.0f;
            const int pc = drawVoicingClass (rng, currentVoicing);

            if (snowing)
            {
                // Snow is sparser: four events in ten sound.
                if (rng.draw() < 0.4f)
                {
                    const int target = 84 + 12 * (int) std::floor (2.0f * rng.draw());
                    on (kindSnow, nearestNote (pc, target), 0.34f, 1.2f, -1);
                }
            }
            else
            {
                const int target = 60 + 12 * (int) std::floor (4.0f * rng.draw());
                const float velocity = 0.3f + 0.25f * rng.draw();
                on (kindRain, nearestNote (pc, target), velocity, 0.6f, -1);
            }
        }
    }

    // Thunder claps, with the lightning flash.
    if (storm > 0.4f)
    {
        thunderCountdown -= tickSeconds;
        if (thunderCountdown <= 0.0f)
        {
            thunderCountdown = 6.0f + 8.0f * rng.draw();
            on (kindThunder, thunderNote, 0.9f, 3.0f, -1);
            singLevel = 1.0f;
            flash = 1.0f;

            const float v = rng.draw();
            if (throwsAllowed)
                throwNow (v, 1.2f);
        }
    }
}

void Game::windGustStep() noexcept
{
    if (onLand || underWater || currentVoicing.count <= 0)
        return;

    gustCountdown -= tickSeconds;
    if (gustCountdown > 0.0f)
        return;

    // A full storm brings gusts about 5.5 times as often.
    gustCountdown = (1.0f - 0.82f * storm) * (12.0f + 18.0f * rng.draw());
    const int target = 67 + 7 * (int) std::floor (2.0f * rng.draw());
    const int pc = drawVoicingClass (rng, currentVoicing);
    on (kindWind, nearestNote (pc, target), 0.34f + 0.3f * storm, 4.5f, -1);
}

} // namespace skerrows
