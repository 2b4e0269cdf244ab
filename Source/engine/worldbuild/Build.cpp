#include "engine/Game.h"

#include <cmath>
#include <limits>

#include "engine/worldbuild/BuildRandom.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

// A world from its seed: build, the village birds and the things' heights.

namespace skerrows
{

namespace
{
    /** The mode birds' and village birds' song seeds: bird i of the mode flock sings the
        phrase of 13 i + 5; the outer village bird of species i that of 13 i + 6. */
    int songSeed (int species, int outer) noexcept { return 13 * species + 5 + outer; }

    Game::WeatherPatch formPatch (BuildRandom& r) noexcept
    {
        Game::WeatherPatch p;
        const double u1 = r.draw();
        p.kind = u1 < 0.5 ? 0 : (u1 < 0.8 ? 1 : 2);

        // The draw is rounded to single precision first, and may round up to 1: the seam
        // then wraps the coordinate back to 0.
        p.x = wrapX ((double) (float) r.draw() * worldWidth);
        p.z = wrapZ ((double) (float) r.draw() * worldDepth);
        p.size = (float) (500.0 + 500.0 * r.draw());
        p.driftX = (float) ((r.draw() - 0.5) * 3.0);
        p.driftZ = (float) ((r.draw() - 0.5) * 3.0);
        p.life = (float) (500.0 + 500.0 * r.draw());
        p.age = (float) (500.0 * r.draw());
        p.radius = 0.0f;
        p.phase = (float) r.draw();
        return p;
    }

    /** The isle each shore thing stands on, -1 for none: the nearest isle that is not gone.
        Every build starts from the base table with only the village isle gone, so this is
        the nearest authored isle, the same in every world, and is found once (the first
        build runs in prepare, off the audio thread). */
    struct ShoreIsles
    {
        std::int16_t of[numThings];
    };

    const ShoreIsles& shoreIsles() noexcept
    {
        static const ShoreIsles table = []
        {
            ShoreIsles t {};
            const IsleTable& base = baseSkerrows();

            for (int i = 0; i < numThings; ++i)
            {
                const ThingRow& row = kThings[i];
                t.of[i] = -1;
                if (row.kind != 0)
                    continue;

                float best = std::numeric_limits<float>::infinity();

                for (int j = 0; j < villageIsle; ++j)
                {
                    const Island& s = base[(size_t) j];
                    const float d = wrappedDistanceF (row.x, row.z, s.x, s.z);
                    if (d < best)
                    {
                        best = d;
                        t.of[i] = (std::int16_t) j;
                    }
                }
            }

            return t;
        }();

        return table;
    }
}

void Game::placeOnShore (int thing, int isle) noexcept
{
    const Island& s = isles[(size_t) isle];
    const double a = (double) (thing + 1) * 2.4;
    const double o = s.kind() == IsleType::reef ? 0.62 : (s.kind() == IsleType::volcano ? 0.4 : 0.28);

    ThingState& t = things[thing];
    t.x = wrapXf ((double) s.x + std::cos (a) * (double) s.radius * o);
    t.z = wrapZf ((double) s.z + std::sin (a) * (double) s.radius * o);
    t.isle = isle;
}

void Game::build() noexcept
{
    const SkerrowsBinding binding (isles);

    // A new world never leaves notes hanging: pending note-offs and the held rumble are sent
    // and their records closed before the events go.
    for (const auto& e : events)
        if (e.type == 0)
            end (e.handle);

    end (thunderRumble);
    thunderRumble = NoteHandle();
    events.clear();

    // Player and engine state, back to a new engine's values.
    x = 0.0; z = 0.0; altitude = 0.0;
    time = 0.0;
    heading = 0.6f;
    climb = 0.0f; speed = 0.0f; bank = 0.0f;
    takeOffCountdown = 0.0f;
    flapTimer = 0.0f; flap = 0.05f; flapBoost = 0.0f; wingPhase = 0.0f; strokeTimer = 0.0f;
    gaitPhase = 0.0f; stepTimer = 0.0f; stepCount = 0;
    singLevel = 0.0f; flash = 0.0f; foundBanner = 0.0f; foundCount = 0;
    waveTimer = 3.0f; throwTimer = 6.0f; walkTime = 0.0f; holdTime = 0.0f;
    zoom = 1.0f;
    cameraOffset[0] = cameraOffset[1] = 0.0f;
    glideStart[0] = glideStart[1] = 0.0f;
    glideTime = 0.0f; gliding = 0;
    onLand = true; perched = 0; underWater = false;
    village = 0; pickState = 1;
    clearChordName();
    villageBirdCount = 0;

    // Isle table and states; the village isle is gone until the village is made.
    isles = baseSkerrows();

    for (auto& s : isleStates)
        s = IsleState();

    isleStates[villageIsle].gone = 1;
    terrain.states = isleStates;
    clearWorldLife();

    // Clocks and weather. The tide goes with the clock, before the start place is measured.
    dayPhase = 0.34f;
    yearPhase = 0.3f;
    clock = 0.0f;
    tide = 0.0f;
    terrain.tide = 0.0f;
    fog = 0.0f; rain = 0.0f; storm = 0.0f;
    rainAccumulator = 0.0f;
    rainThrowCountdown = 3.0f;
    thunderCountdown = 5.0f;
    gustCountdown = 8.0f;

    // Things; shore things go to the shore of the nearest isle that is not gone.
    for (int i = 0; i < numThings; ++i)
    {
        const ThingRow& row = kThings[i];
        ThingState& t = things[i];
        t = ThingState();
        t.x = (float) row.x;
        t.z = (float) row.z;
        t.kind = row.kind;

        if (row.kind != 0)
            continue;

        const int isle = shoreIsles().of[i];
        if (isle >= 0)
            placeOnShore (i, isle);
    }

    legacyAnchor[0] = things[0].x;
    legacyAnchor[1] = things[0].z;

    // Seed and home thing: a hash of the seed over the shore things of sizeable authored
    // isles that are neither sandbars nor reefs.
    worldSeed = (std::uint32_t) seedRequest.load();
    homeThing = 0;

    if (worldSeed != 0)
    {
        std::int32_t candidates[numThings];
        std::uint32_t count = 0;

        for (int i = 0; i < numThings; ++i)
        {
            const ThingState& t = things[i];
            if (t.kind != 0 || t.isle < 0 || t.isle >= numAuthoredIsles)
                continue;

            const Island& s = isles[(size_t) t.isle];
            if (s.kind() != IsleType::sandbar && s.kind() != IsleType::reef && s.radius >= 110.0f)
                candidates[count++] = i;
        }

        if (count > 0)
        {
            std::uint32_t h = worldSeed * 0x9E3779B1u;
            h ^= h >> 15;
            h *= 0x85EBCA77u;
            h ^= h >> 13;
            homeThing = candidates[h % count];
        }
    }

    // Chord zones: the home thing has degree 0.
    zoneAnchor[0] = things[homeThing].x;
    zoneAnchor[1] = things[homeThing].z;
    applyDensity();

    // Start place, next to the home thing.
    landAt (wrapX ((double) things[homeThing].x + 9.0), wrapZ ((double) things[homeThing].z + 6.0));

    // Weather patches.
    BuildRandom r (worldSeed);

    for (int p = 0; p < numPatches - 1; ++p)
    {
        patches[p] = formPatch (r);
        r.reduce();
    }

    WeatherPatch& cloud = patches[numPatches - 1];
    cloud = WeatherPatch();
    cloud.x = wrapX (x + 846.963710092553);
    cloud.z = wrapZ (z + 1238.0034223645175);
    cloud.size = 650.0f;
    cloud.life = 800.0f;
    cloud.age = 250.0f;
    cloud.kind = 0;
    cloud.phase = (float) r.draw();

    // The mode birds stand in a ring around the start place for the pick.
    for (int i = 0; i < numModeBirds; ++i)
    {
        const double a = 0.4 + 6.283 * i / 7.0;
        const int ring = ((37 * i) % 256) % 5 + 4;

        BirdState& b = modeBirds[i];
        b = BirdState();
        b.x = wrapX (x + std::sin (a) * ring);
        b.z = wrapZ (z + std::cos (a) * ring);
        b.altitude = 0.0f;
        b.heading = (float) (a + 2.0);
        b.flap = 0.05f;
        b.wingPhase = (float) i;
        b.gaitPhase = (float) i;
        b.countdown = (float) (1.0 + 0.6 * i);
        b.nextSong = 0.0f;
        b.cruise = (float) (45 + 9 * i);
        b.seed = i + 1;
        b.species = i;
        b.grounded = 1;
        b.walking = 0;
        b.song = mkMotif (songSeed (i, 0), false);
    }

    modeBirdCount = numModeBirds;

    // The whale roams around a centre behind the start place.
    whale = Whale();
    whale.centreX = wrapX (x - 1300.0);
    whale.centreZ = wrapZ (z + 900.0);
    whale.x = wrapX (whale.centreX + 320.0);
    whale.z = whale.centreZ;
    whale.song.count = 5;

    static constexpr std::int32_t whaleSteps[5] = { 0, -2, -3, 1, -3 };
    static constexpr float whaleBeats[5] = { 2.4f, 1.8f, 2.4f, 2.7f, 2.1f };

    for (int k = 0; k < 5; ++k)
    {
        whale.song.step[k] = whaleSteps[k];
        whale.song.dur[k] = whaleBeats[k];
    }
}

void Game::makeVillage() noexcept
{
    const Island& v = isles[villageIsle];

    for (int i = 0; i < numModeBirds; ++i)
    {
        for (int outer = 0; outer < 2; ++outer)
        {
            const int slot = 2 * i + outer;
            const double a = 0.45 * slot;
            const double ring = outer ? 55.0 : 25.0;

            BirdState& b = villageBirds[slot];
            b = BirdState();
            b.x = wrapX ((double) v.x + std::cos (a) * ring);
            b.z = wrapZ ((double) v.z + std::sin (a) * ring);
            b.altitude = 0.0f;
            b.heading = (float) a;
            b.flap = 0.05f;
            b.wingPhase = 0.0f;
            b.gaitPhase = (float) (i + outer);
            b.countdown = (float) (1.0 + 0.5 * i);
            b.nextSong = 0.0f;
            b.cruise = 0.0f;
            b.flapTimer = 0.0f;
            b.takeoffTimer = 0.0f;
            b.seed = slot;
            b.species = i;
            b.grounded = 1;
            b.walking = 0;
            b.song = mkMotif (songSeed (i, outer), false);
        }
    }

    villageBirdCount = numVillageBirds;
}

float Game::thingY (int thing) const noexcept
{
    static constexpr float fixed[6] = { 0.0f, 0.4f, 1500.0f, 2300.0f, -25.0f, -395.0f };

    if (thing < 0 || thing >= numThings)
        return 0.0f;

    const ThingState& t = things[thing];
    if (t.kind == 0)
        return terrain.height (t.x, t.z) + 0.3f;
    if (t.kind == 5)
        return terrain.height (t.x, t.z) + 5.0f;

    return fixed[t.kind >= 0 && t.kind < 6 ? t.kind : 1];
}

} // namespace skerrows
