#include "engine/Game.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

#include "engine/harmony/HarmonyTables.h"
#include "world/Wrap.h"

// The birds of the world: the seven mode birds that walk about the player while a new world
// waits, then fly their own courses around it and sing; the village birds that stroll about
// the village; and the wind and sea of the waiting world.

namespace skerrows
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    constexpr double birdStep = 0.9 / 60.0;      // walking pace, units per tick
    constexpr float gaitStep = 0.13833335f;
    constexpr float refusedTurn = 2.0f;          // radians, when a step is refused
    constexpr float maxTurn = 0.22f / 60.0f;     // radians per tick in flight
    constexpr float cruiseEase = 0.0019980073f;  // 1 - e^(-0.12 / 60)
    constexpr float flapEase = 0.048770607f;     // 1 - e^(-3 / 60)

    // Mode birds walk beside the player, never nearer than this nor farther than that.
    constexpr double walkNear = 1.5, walkFar = 11.0;
    constexpr float modeGround = 0.4f;

    // Flying birds come back from beyond this and turn away inside that.
    constexpr double returnDistance = 2600.0, awayDistance = 300.0;
    constexpr double songDistance = 500.0;

    // Village birds keep to a circle around the village centre and sing to a player nearby.
    constexpr double villageNear = 900.0;
    constexpr double villageCircle = 150.0;
    constexpr float villageGround = 0.5f;
    constexpr double villageSongDistance = 120.0;

    /** The standing and walking toggle of a grounded bird: a walking bird stops for
        2 + 4u seconds; a standing one walks for walkBase + walkSpan u seconds and turns by
        (u' - 0.5) x turnSpan. */
    void toggleGait (Game::BirdState& b, Random& rng, float walkBase, float walkSpan, float turnSpan) noexcept
    {
        b.countdown -= tickSeconds;
        if (! (b.countdown < 0.0f))
            return;

        if (b.walking != 0)
        {
            b.walking = 0;
            b.countdown = 2.0f + 4.0f * rng.draw();
        }
        else
        {
            b.walking = 1;
            b.countdown = walkBase + walkSpan * rng.draw();
            b.heading += (rng.draw() - 0.5f) * turnSpan;
        }
    }

    /** A walking bird's step along its heading, taken only where `allowed` (nx, nz) says so;
        otherwise the bird turns and stays. Every walking tickSeconds moves its gait on. */
    template <typename Allowed>
    bool walk (Game::BirdState& b, Allowed&& allowed) noexcept
    {
        const double nx = wrapX (b.x + std::sin ((double) b.heading) * birdStep);
        const double nz = wrapZ (b.z + std::cos ((double) b.heading) * birdStep);
        bool taken = false;

        if (allowed (nx, nz))
        {
            b.x = nx;
            b.z = nz;
            taken = true;
        }
        else
        {
            b.heading += refusedTurn;
        }

        b.gaitPhase += gaitStep;
        return taken;
    }
}

double Game::headingDifference (double diff) noexcept
{
    if (! std::isfinite (diff))
        return 0.0;

    // A true remainder for any heading, so the shorter way round is always taken.
    double r = std::fmod (diff + pi, twoPi);
    if (r < 0.0)
        r += twoPi;
    if (r >= twoPi)
        r -= twoPi;
    return r - pi;
}

void Game::leaveRing (float rx, float ry, float rz, float strength, float size) noexcept
{
    if (ringIndex < 0 || ringIndex >= numRings)
        ringIndex = 0;

    rings[ringIndex] = Ring { rx, ry, rz, strength, size };
    ringIndex = (ringIndex + 1) % numRings;
}

int Game::birdProgram (int species) const noexcept
{
    const int s = std::min (std::max (species, 0), numModes - 1);
    const int p = tonePrograms[6 + s].load();
    return ((p % 128) + 128) % 128;
}

void Game::modeBirdsStep() noexcept
{
    const int count = std::min (std::max (modeBirdCount, 0), (int) numModeBirds);

    for (int i = 0; i < count; ++i)
    {
        BirdState& b = modeBirds[i];
        if (! std::isfinite (b.heading))
            b.heading = 0.0f;

        if (b.grounded != 0)
        {
            toggleGait (b, rng, 1.0f, 2.0f, 2.5f);

            float ground = 0.0f;
            const bool stepped = b.walking != 0 && walk (b, [this, &ground] (double nx, double nz)
                {
                    const double d = wrappedDistance (nx, nz, x, z);
                    ground = terrain.height (nx, nz);
                    return ground > modeGround && d > walkNear && d < walkFar;
                });

            b.altitude = stepped ? ground : terrain.height (b.x, b.z);

            if (pickState == 0)
            {
                b.takeoffTimer -= tickSeconds;
                if (b.takeoffTimer <= 0.0f)
                {
                    b.grounded = 0;
                    b.walking = 0;
                    b.altitude += 2.0f;
                    b.flap = 0.6f;
                    b.flapTimer = 3.0f;
                }
            }

            continue;
        }

        const ModeInfo& row = kBirds[std::min (std::max (b.species, 0), numModes - 1)];
        const double cruiseSpeed = (double) row.size;
        const double dx = wrapDx (x, b.x);
        const double dz = wrapDz (z, b.z);
        const double d = std::hypot (dx, dz);

        double desired;
        if (d > returnDistance)
            desired = std::atan2 (dx, dz);
        else if (d < awayDistance)
            desired = std::atan2 (-dx, -dz);
        else
            desired = (double) b.heading + 0.5 * std::sin (0.05 * time + (double) b.seed);

        const double turnBy = std::min (std::max (headingDifference (desired - (double) b.heading),
                                                  -(double) maxTurn), (double) maxTurn);
        b.heading = (float) ((double) b.heading + turnBy);

        b.x = wrapX (b.x + std::sin ((double) b.heading) * cruiseSpeed / 60.0);
        b.z = wrapZ (b.z + std::cos ((double) b.heading) * cruiseSpeed / 60.0);
        b.altitude += (b.cruise - b.altitude) * cruiseEase;

        b.flapTimer = std::max (0.0f, b.flapTimer - tickSeconds);
        float target = 0.05f;
        if (b.flapTimer > 0.0f || std::sin (0.4 * time + 2.0 * (double) b.seed) > 0.6)
            target = 0.5f;
        b.flap += (target - b.flap) * flapEase;
        b.wingPhase += 0.25f * (b.flap > 0.12f ? 1.0f : 0.3f);

        // The player's own species never sings to it, and nothing reaches below the sea.
        if (d < songDistance && b.species != mode && time > (double) b.nextSong && ! underWater)
        {
            b.nextSong = (float) (time + 7.0 + 9.0 * (double) rng.draw());
            leaveRing ((float) b.x, b.altitude, (float) b.z, 1.0f, 1.6f);
            motifPlay (kindAnswer, &b.song, nullptr, 84, (float) (0.34 * (1.0 - d / 650.0)), 0.0f, 1.0f,
                       birdProgram (b.species));
        }
    }
}

void Game::villageBirdsStep() noexcept
{
    const int count = std::min (std::max (villageBirdCount, 0), (int) numVillageBirds);
    if (village == 0 || count == 0)
        return;

    const Island& v = isles[villageIsle];
    if (! (wrappedDistance (x, z, v.x, v.z) < villageNear))
        return;

    for (int i = 0; i < count; ++i)
    {
        BirdState& b = villageBirds[i];
        if (! std::isfinite (b.heading))
            b.heading = 0.0f;

        toggleGait (b, rng, 1.5f, 3.0f, 2.6f);

        float ground = 0.0f;
        const bool stepped = b.walking != 0 && walk (b, [this, &v, &ground] (double nx, double nz)
            {
                if (! (wrappedDistance (nx, nz, v.x, v.z) < villageCircle))
                    return false;
                ground = terrain.height (nx, nz);
                return ground > villageGround;
            });

        // Village birds never fly.
        b.altitude = stepped ? ground : terrain.height (b.x, b.z);

        const double d = wrappedDistance (b.x, b.z, x, z);
        if (d < villageSongDistance && time > (double) b.nextSong && pickState == 0)
        {
            b.nextSong = (float) (time + 9.0 + 12.0 * (double) rng.draw());
            leaveRing ((float) b.x, b.altitude + 0.6f, (float) b.z, 1.0f, 0.7f);
            motifPlay (kindAnswer, &b.song, nullptr, 84, (float) (0.3 * (1.0 - d / 150.0)), 0.0f, 1.0f,
                       birdProgram (b.species));
        }
    }
}

void Game::pickSoundStep() noexcept
{
    pickSoundCountdown -= tickSeconds;
    if (! (pickSoundCountdown < 0.0f))
        return;

    pickSoundCountdown = 3.5f + 4.0f * rng.draw();

    // A wind gust on a tone of the tonic chord, then the sea.
    const Chord chord = chordFor (mode, tonic, 0);
    const int tones[4] = { chord.root, chord.fifth, chord.extension, chord.third };
    const int pick = std::min (std::max ((int) std::floor (3.99f * rng.draw()), 0), 3);
    on (kindWind, nearestNote (tones[pick], 67), 0.32f, 5.0f, -1);
    on (kindSea, 52 + (int) std::floor (10.0f * rng.draw()), 0.34f, 5.0f, -1);
}

} // namespace skerrows
