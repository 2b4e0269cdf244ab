/*
 * Rebuilds the overlay's sprite list for one frame. Each step takes world positions from the
 * snapshot or derives them from cell hashes and isle data, projects them through the shared Scene,
 * drops what is out of range and appends a depth with a closure that paints later. Closures hold
 * copies of their numbers, since the Scene and its locals are gone by painting time. Landmarks and
 * small lights also go to the world shader through lists that must be reset first. The final sort
 * decides the painting order, so the order of the steps matters only for equal depths and for the
 * shared light slots.
 */
#include "picture/sprites/SpriteScene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "world/Landmarks.h"
#include "world/Wrap.h"

namespace skerrows
{

using sprites::Projected;
using Sprite = Picture::Sprite;

void Picture::buildSprites()
{
    // Elements go, capacity stays.
    sprites.clear();

    // Only the counts and uGk are reset, so old entries stay behind them. Without this reset the
    // light steps, which append at uGn, would fill their 12 slots once and then add no more.
    auto& lists = effects.lists;
    lists.uLn = 0;
    lists.uGn = 0;
    lists.uGk = 0.0f;

    const sprites::Scene scene { snapshot, camera, (float) passWidth, (float) passHeight, terrain, isles, effects };

    sprites::addThings (scene, sprites);
    sprites::addLandmarks (scene, sprites, lists);
    sprites::addBirds (scene, *this, sprites);

    // The index j goes along as the slot: slot 0 gets its own heading convention and ranges in
    // placeCreature, and the slot also selects the leap timer.
    for (int j = 0; j < snapshot.creatureCount; ++j)
    {
        const auto& c = snapshot.creatures[j];

        if (c.kind == 5)
            sprites::addFlock (scene, *this, c, sprites);
        else
            addCreature (scene, c, j);
    }

    sprites::addRings (scene, sprites);
    // Runs before addIsleLife, so deep lights take the shared slots first.
    sprites::addDeepLights (scene, lists);
    sprites::addShootingStar (scene, sprites);
    sprites::addSeaLife (scene, sprites);
    sprites::addIsleLife (scene, sprites, lists);
    sprites::addFigures (scene, sprites);
    sprites::addPlayer (scene, *this, sprites);

    sprites::sortFarToNear (sprites);
}

namespace sprites
{

namespace
{
    // Equals 0.5 / 0.85, the factor in project, so sprites sized with it shrink with distance
    // exactly as the scene does.
    constexpr float sizeUnit = 0.588f;   // pixels per world unit at depth 1, per overlay height

    float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

    /** The isle rows of the terrain's pick that lie inside the table. */
    template <typename Fn>
    void forPickedIsles (const Scene& scene, Fn&& fn)
    {
        // A return inside fn skips just that isle; the loop goes on with the next pick.
        const int n = std::clamp (scene.terrain.count, 0, Terrain::maxPicked);

        for (int i = 0; i < n; ++i)
        {
            const auto& p = scene.terrain.picked[i];

            if (p.isle >= 0 && p.isle < numIsles)
                fn (p, scene.isles[(size_t) p.isle]);
        }
    }
}

void addThings (const Scene& scene, std::vector<Sprite>& out)
{
    const float H = scene.height;
    const double t = scene.s.time;

    for (int i = 0; i < WorldRecord::numThings; ++i)
    {
        const auto& thing = scene.s.things[i];

        // Height 0 is how the game says "too far to show".
        if (thing.found != 0 || thing.height == 0.0f)
            continue;

        const auto p = scene.at (thing.x, thing.height, thing.z);

        if (! p.within (450.0f))
            continue;

        // The size follows 1.5 H / depth between two limits: at H = 1000, depth 10 gives 150, cut
        // to 100; depth 30 gives 50; depth 100 gives 15, raised to 22 so a distant thing stays
        // visible.
        const float size = std::max (std::min (1.5f * H / p.d, 0.1f * H), 0.022f * H);
        // Swings between 0 and 1, with neighbouring things one radian apart so they do not pulse
        // together. The sine is taken in double, which keeps it smooth when the time is large.
        const auto pulse = (float) (0.5 + 0.5 * std::sin (1.6 * t + i + 1));
        const int icon = i + 1;
        out.push_back ({ p.d, [p, size, pulse, icon] (Picture::Pass& pass)
                         { paintThingSprite (pass, p.sx, p.sy, size, pulse, icon); } });
    }
}

void addLandmarks (const Scene& scene, std::vector<Sprite>& out, EffectState::ShaderLists& lists)
{
    const auto& s = scene.s;
    const auto& cam = scene.camera;
    const float k = sizeUnit * scene.height;
    const float t = scene.time();

    // Every landmark of the picked isles could be a candidate: eleven islands of at most 14
    // and the village's set.
    std::array<Near, Terrain::maxPicked * maxIsleLandmarks + numHomeLandmarks> near;
    int nearCount = 0;
    Landmark own[maxIsleLandmarks];

    forPickedIsles (scene, [&] (const Terrain::Picked& picked, const Island&)
    {
        // Written as a negated comparison so that a distance that is not a number is rejected too.
        // The same form recurs in the checks below.
        if (! (picked.distance <= 700.0f))
            return;

        // The buffer own is refilled for each isle, so both the near entries and the paint
        // closures copy what they need from it.
        const Landmark* set = own;
        int n = 0;

        if (picked.isle == villageIsle)
        {
            set = homeLandmarkSet();
            n = numHomeLandmarks;
        }
        else
            n = std::clamp (landmarksOf (picked.isle, own), 0, maxIsleLandmarks);

        for (int i = 0; i < n; ++i)
        {
            const auto& lm = set[i];
            const float g = scene.ground (lm.x, lm.z);

            if (! (g >= -1.0f))
                continue;

            const double dx = wrapDx (lm.x, cam.x), dz = wrapDz (lm.z, cam.z), dy = g - cam.y;
            const auto r = (float) std::sqrt (dx * dx + dy * dy + dz * dz);

            // When zoomed in, landmarks within 34 units of the camera or 18 of the player are left
            // out of both the shader list and the sprites.
            if (s.zoom > 0.5f && (r < 34.0f || wrappedDistance (lm.x, lm.z, s.x, s.z) < 18.0))
                continue;

            // Kept things stay out of the shader list and appear as sprites alone. The values are
            // positional and must follow the field order of Near; the last three share a type, so
            // a swap would compile.
            if (lm.kind != landmarkKeptThing && r < 600.0f && nearCount < (int) near.size())
                near[(size_t) nearCount++] = { r, g, lm.x, lm.z, lm.size, lm.scale, lm.angle, lm.variant, lm.kind, lm.index };

            // Placed after the shader entry on purpose: under water the landmarks still reach the
            // shader, but get no sprite.
            if (s.underwater != 0)
                continue;

            const auto p = scene.at (lm.x, g, lm.z);

            if (! p.within (lm.kind == landmarkKeptThing ? 160.0f : 600.0f))
                continue;

            // The strongest sound within half a unit on both axes sets the glow, so a landmark
            // matching no sound keeps 0 and, unless it is a kept thing, gets no sprite.
            float glow = 0.0f;

            for (const auto& sound : s.landmarkSounds)
                if (std::fabs (sound.x - lm.x) <= 0.5f && std::fabs (sound.z - lm.z) <= 0.5f)
                    glow = std::max (glow, sound.strength);

            if (lm.kind == landmarkKeptThing || glow > 0.05f)
                out.push_back ({ p.d, [lm, p, k, glow, t] (Picture::Pass& pass)
                                 { paintLandmarkSprite (pass, lm, p.sx, p.sy, p.d, k, glow, t); } });
        }
    });

    // Sorting waits until all isles are collected, because the nearest 16 may come from several of
    // them.
    writeLandmarks (near.data(), nearCount, cam, lists);
}

void addBirds (const Scene& scene, const Picture& picture, std::vector<Sprite>& out)
{
    const float H = scene.height;
    const float t = scene.time();
    // The closures keep this raw pointer, so the Picture must stay alive and in place until the
    // list has been painted or cleared.
    const auto* self = &picture;

    for (int j = 0; j < scene.s.birdCount; ++j)
    {
        const auto& b = scene.s.birds[j];
        const bool grounded = b.grounded != 0, walking = b.walking != 0;
        const double y = b.altitude + (grounded ? 0.35 : 0.0);
        const auto p = scene.at (b.x, y, b.z);

        if (! p.within (1500.0f))
            continue;

        const int species = b.species;

        if (grounded && ! walking)
        {
            // The lower limit takes over at a depth of about 346 (0.588 / 0.0017), from where a
            // standing bird no longer shrinks.
            const float size = std::max (0.0017f * H, sizeUnit * H / p.d) * 3.6f;
            // Heading 0 points along +z here, hence sine for x and cosine for z.
            const bool left = scene.facesLeft (p, b.x, y, b.z, std::sin (b.heading), 0.0, std::cos (b.heading));
            const auto index = (unsigned) j;
            out.push_back ({ p.d, [p, size, left, species, t, index] (Picture::Pass& pass)
                             { paintStandingBird (pass, p.sx, p.sy, p.d, size, left, species, t, index); } });
            continue;
        }

        // Flying and walking birds stop shrinking at a depth of about 208. The offset below
        // differs by 1.7 per index, so birds with equal phases still pass different values to
        // drawBird.
        const float size = std::max (0.006f * H, 1.25f * H / p.d);
        const float step = b.gaitPhase, flap = b.flap, wing = b.wingPhase, offset = 1.7f * (float) j;
        out.push_back ({ p.d, [self, p, size, species, grounded, walking, step, flap, wing, offset] (Picture::Pass& pass)
                         { self->drawBird (pass, p.sx, p.sy, size, species, grounded, walking, step, flap, wing,
                                           0.0f, offset, 0.0f, 0.0f); } });
    }
}

void addFlock (const Scene& scene, const Picture& picture, const Snapshot::Creature& c, std::vector<Sprite>& out)
{
    const float H = scene.height;
    const double t = scene.s.time;
    const double ch = std::cos (c.heading), sh = std::sin (c.heading);
    const auto* self = &picture;

    for (int k = 0; k < 7; ++k)
    {
        // Builds a V: k = 0 leads with row 0, then odd k goes to one side and even k to the other,
        // giving rows 1, 1, 2, 2, 3, 3. With heading 0, k = 3 has row 2 and side 2, so it flies 12
        // units to +x and 10 behind the leader.
        const int row = (k + 1) >> 1;
        const int side = (k & 1) != 0 ? row : -row;
        const double x = c.x + 6.0 * side * ch - 5.0 * row * sh;
        const double z = c.z - 6.0 * side * sh - 5.0 * row * ch;
        const double y = c.y + 1.5 * std::sin (t + k);
        const auto p = scene.at (x, y, z);

        if (! p.within (1200.0f))
            continue;

        const float size = std::max (0.008f * H, 1.1f * H / p.d);
        const auto wing = (float) (9.0 * t + k);
        const int species = k % 7;
        const auto offset = (float) k;
        out.push_back ({ p.d, [self, p, size, species, wing, offset] (Picture::Pass& pass)
                         { self->drawBird (pass, p.sx, p.sy, size, species, false, false, 0.0f, 0.45f, wing,
                                           0.0f, offset, 0.0f, 0.0f); } });
    }
}

void addRings (const Scene& scene, std::vector<Sprite>& out)
{
    const float k = sizeUnit * scene.height;

    for (const auto& ring : scene.s.rings)
    {
        // The strength doubles as the remaining life handed to the painter, so a ring ends here
        // once it has faded below 0.05.
        if (! (ring.strength >= 0.05f))
            continue;

        const auto p = scene.at (ring.x, ring.y, ring.z);

        if (! p.within (900.0f))
            continue;

        const float life = ring.strength, size = ring.size;
        // Drawn in front of a thing at the same spot.
        out.push_back ({ 0.9f * p.d, [p, k, life, size] (Picture::Pass& pass)
                         { paintRing (pass, p.sx, p.sy, p.d, k, life, size); } });
    }
}

void addDeepLights (const Scene& scene, EffectState::ShaderLists& lists) noexcept
{
    const auto& s = scene.s;
    std::int64_t cx = 0, cz = 0;

    // Needs a player below -200 and a position that yields valid cells; cx and cz are not usable
    // otherwise.
    if (! (s.y < -200.0) || ! cellOf (s.x, 40.0, cx) || ! cellOf (s.z, 40.0, cz))
        return;

    // Set even if no light turns out to be near enough.
    lists.uGk = 2.0f;
    // Room for the full 7 x 7 block of cells, at most one light each.
    Gl lights[49];
    int n = 0;

    for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b)
        {
            const auto g = lightCellHash (cx + a, cz + b);

            // About one cell in three holds a light. Everything about it comes from the cell's
            // hash, so it stays put from frame to frame while the player moves.
            if (g % 3u != 0u)
                continue;

            // The offset runs from 0.2 to 0.8 of a cell, which keeps the light inside its own
            // cell. For cell 2 with g % 61 = 30, x is (2 + 0.2 + 0.3) * 40 = 100.
            const double x = ((double) (cx + a) + 0.2 + (double) (g % 61u) / 100.0) * 40.0;
            const double z = ((double) (cz + b) + 0.2 + (double) (g % 53u) / 90.0) * 40.0;
            const float ground = scene.ground (x, z);
            const double dx = wrapDx (x, scene.camera.x), dz = wrapDz (z, scene.camera.z);
            const double dy = ground - scene.camera.y;
            const auto distance = (float) std::sqrt (dx * dx + dy * dy + dz * dz);

            // Stored relative to the camera in x and z, but with the absolute ground height. The
            // phase covers 0 to 6.27, one full turn.
            if (distance < 150.0f)
                lights[n++] = { distance, (float) dx, ground, (float) dz, (float) (g % 628u) * 0.01f };
        }

    writeLights (lights, n, lists);
}

void addShootingStar (const Scene& scene, std::vector<Sprite>& out)
{
    const auto& c = scene.s.comet;

    if (c.active == 0 || scene.s.underwater != 0)
        return;

    // The wrapped differences keep a path across a world seam short instead of running it back
    // around the world.
    const double ddx = wrapDx (c.toX, c.fromX), ddz = wrapDz (c.toZ, c.fromZ), ddy = (double) c.toY - c.fromY;
    juce::Point<float> points[7];

    for (int k = 0; k < 7; ++k)
    {
        // Point 0 is the head and the others trail by 0.045 of the path each. The clamp bunches
        // the tail at the start: progress 0.1 gives 0.1, 0.055, 0.01 and then zeros.
        const double f = std::clamp ((double) c.progress - 0.045 * k, 0.0, 1.0);
        const auto p = scene.at (c.fromX + ddx * f, c.fromY + ddy * f, c.fromZ + ddz * f);

        // A trail that reaches behind the camera would streak across the picture.
        if (! p.inFront())
            return;

        points[k] = { p.sx, p.sy };
    }

    const float H = scene.height;
    // Fades in over the first tenth of the path and out over the last fifth: progress 0.05 and 0.9
    // both give 0.5.
    const float alpha = std::min ({ (1.0f - c.progress) / 0.2f, c.progress / 0.1f, 1.0f });
    // A depth of 20000 lies beyond the range limits of the other steps, so the star is painted
    // first, behind them all.
    out.push_back ({ 20000.0f, [points, H, alpha] (Picture::Pass& pass) { paintShootingStar (pass, points, H, alpha); } });
}

void addSeaLife (const Scene& scene, std::vector<Sprite>& out)
{
    const auto& s = scene.s;
    std::int64_t cx = 0, cz = 0;

    if (s.underwater == 0 || ! cellOf (s.x, 70.0, cx) || ! cellOf (s.z, 70.0, cz))
        return;

    const float k = sizeUnit * scene.height;
    const float t = scene.time();
    const double td = s.time;
    const auto layers = seaLifeLayers (s.y);

    // Searches 5 x 5 cells around the diver in each nearby layer. Whatever lives in a cell is
    // recomputed from its hash every frame, so no state is kept.
    for (int j = layers.first; j <= layers.last; ++j)
        for (int a = -2; a <= 2; ++a)
            for (int b = -2; b <= 2; ++b)
            {
                const auto h = seaLifeHash (cx + a, cz + b, j);

                // Leaves about a third of the cells empty.
                if ((h >> 4) % 3u == 0u)
                    continue;

                const double phase = (double) ((h >> 8) % 628u) * 0.01;
                // The drift reaches 20 units from the cell's middle, so x and z stay between 15
                // and 55 of the 70 and neighbours do not mix.
                const double x = ((double) (cx + a) + 0.5) * 70.0 + 20.0 * std::sin (0.05 * td + phase);
                const double z = ((double) (cz + b) + 0.5) * 70.0 + 20.0 * std::cos (0.04 * td + 1.7 * phase);
                const float g = scene.ground (x, z);

                // With the floor at -6 or lower, the lift to 3 above it below still ends at -3 or
                // deeper, under the surface.
                if (! (g <= -6.0f))
                    continue;

                // Layer j spans depths 8 + 60 j to 57 + 60 j. Over a floor at -30, a layer 0
                // animal at -50 is lifted to -27, while those of deeper layers are dropped.
                double y = -(8.0 + 60.0 * j + (double) ((h >> 14) % 50u));

                if (j == 0)
                    y = std::max (y, (double) g + 3.0);
                else if (! (y > (double) g + 3.0))
                    continue;

                const auto p = scene.at (x, y, z);

                if (! p.within (150.0f))
                    continue;

                // The layer goes into the top 8 bits, which the shift has emptied, so it changes
                // the seed without disturbing the hash bits.
                const auto seed = (float) ((((std::uint32_t) j << 24) | (h >> 8)) % 628u) * 0.01f;
                const int variant = (int) ((h >> 9) % 5u);
                out.push_back ({ p.d, [p, k, t, seed, variant] (Picture::Pass& pass)
                                 { paintSeaLife (pass, p.sx, p.sy, p.d, k, t, seed, variant); } });
            }
}

void addIsleLife (const Scene& scene, std::vector<Sprite>& out, EffectState::ShaderLists& lists)
{
    const auto& s = scene.s;
    const bool under = s.underwater != 0;
    const float k = sizeUnit * scene.height;
    const float t = scene.time();
    const double td = s.time;

    forPickedIsles (scene, [&] (const Terrain::Picked& picked, const Island& isle)
    {
        const double R = isle.radius, phase = isle.phase;

        if (! (picked.distance <= isle.radius + 260.0f))
            return;

        // Turns an angle and radius around the isle's centre into a world position, wrapped
        // because an isle at a seam can reach across it.
        auto spot = [&] (double angle, double radius, double& x, double& z)
        {
            x = wrapX (isle.x + radius * std::cos (angle));
            z = wrapZ (isle.z + radius * std::sin (angle));
        };

        if (under)
        {
            double x = 0.0, z = 0.0;
            // The school keeps to a fixed place at 1.22 radii, outside the isle, 9 units down.
            spot (2.1 * phase, 1.22 * R, x, z);
            const auto p = scene.at (x, -9.0, z);

            if (p.inFront() && p.d < 110.0f)
                out.push_back ({ p.d, [p, k, t] (Picture::Pass& pass) { paintFishSchool (pass, p.sx, p.sy, p.d, k, t); } });

            // Crabs and forest lights belong to the view above water, so this isle is done.
            return;
        }

        if (isle.type == (int) IsleType::sandbar || isle.type == (int) IsleType::reef)
        {
            for (int c = 0; c < 2; ++c)
            {
                // The two crabs sit 2.9 radians apart, nearly opposite each other. Adding 1.57 to
                // the angle gives the tangent, so each paces up to 1.2 units along the shore
                // rather than up or down it.
                const double a = 4.0 * phase + (c == 1 ? 2.9 : 0.0);
                double x = 0.0, z = 0.0;
                spot (a, 0.62 * R, x, z);
                const double walk = 1.2 * std::sin (td + 2.0 * c);
                x += walk * std::cos (a + 1.57);
                z += walk * std::sin (a + 1.57);
                const float g = scene.ground (x, z);

                if (! (g >= 0.2f))
                    continue;

                const auto p = scene.at (x, g, z);

                if (! p.within (70.0f))
                    continue;

                // The cosine is the rate of the pacing sine: 0 where the crab turns round, 1 in
                // mid-stride.
                const auto speed = (float) std::fabs (std::cos (td + 2.0 * c));
                out.push_back ({ p.d, [p, k, t, c, speed] (Picture::Pass& pass)
                                 { paintCrab (pass, p.sx, p.sy, p.d, k, t, c, speed); } });
            }
        }

        if (isle.type == (int) IsleType::forest)
        {
            for (int c = 0; c < 2; ++c)
            {
                double x = 0.0, z = 0.0;
                spot (1.3 * phase + (c == 1 ? 3.3 : 0.0), 0.3 * R, x, z);
                const float g = scene.ground (x, z);
                const double dx = wrapDx (x, scene.camera.x), dz = wrapDz (z, scene.camera.z);

                // The slot check must come before the write below, as deep lights and other isles
                // use the same 12 entries.
                if (! (g >= 1.0f) || lists.uGn >= 12 || ! (std::sqrt (dx * dx + dz * dz) <= 110.0))
                    continue;

                // Touched only when a light is really stored, so isles without one leave uGk as it
                // was.
                lists.uGk = s.sky[3] < 0.4f ? 1.0f : 0.0f;
                auto* u = lists.uG[lists.uGn++];
                u[0] = (float) dx;
                u[1] = g + 1.5f;
                u[2] = (float) dz;
                u[3] = 3.0f * (float) c;
            }
        }
    });
}

void addFigures (const Scene& scene, std::vector<Sprite>& out)
{
    const auto& s = scene.s;
    const float fade = scene.effects.figureFade;

    if (s.underwater != 0 || ! (fade > 0.02f) || scene.terrain.count < 1)
        return;

    const float H = scene.height;
    const float t = scene.time();
    const double td = s.time;

    forPickedIsles (scene, [&] (const Terrain::Picked& picked, const Island& isle)
    {
        // One forest isle in eight, small ones only, never the village.
        if (picked.isle == villageIsle || isle.type != (int) IsleType::forest || ! (isle.radius < 110.0f)
            || (((std::uint32_t) picked.isle * 433u) & 0x380u) != 0u || ! (picked.distance <= isle.radius + 500.0f))
            return;

        const double phase = isle.phase;
        const double theta = 0.05 * td + phase;
        // The distance from the centre swings between 0.2 and 0.52 radii while the angle turns
        // slowly, so the path is a wandering loop inside the isle.
        const double rho = isle.radius * (0.2 + 0.32 * (0.5 + 0.5 * std::sin (0.07 * td + 2.0 * phase)));
        const double x = isle.x + rho * std::cos (theta), z = isle.z + rho * std::sin (theta);
        // Ground below 0.5 counts as 0.5, so the figure hovers at 1.45 or higher even where its
        // path crosses water.
        const double y = std::max ((double) scene.ground (x, z), 0.5) + 1.2 + 0.25 * std::sin (0.9 * td);
        const auto p = scene.at (x, y, z);

        if (! p.within (420.0f))
            return;

        // The direction passed is the tangent of the circle, so the figure faces the way it
        // circles.
        const bool left = scene.facesLeft (p, x, y, z, -std::sin (theta), 0.0, std::cos (theta));
        const float size = sizeUnit * H / p.d * 1.4f;
        // The wave runs from 0.35 to 1.25 and is cut at 1, so the figure stays at full strength
        // for a while and then dims, all scaled by the fade.
        const float alpha = fade * clamp01 ((float) (0.8 + 0.45 * std::sin (0.25 * td + 1.9 * phase)));
        out.push_back ({ p.d, [p, size, left, t, alpha] (Picture::Pass& pass)
                         { paintHoveringFigure (pass, p.sx, p.sy, p.d, size, left, t, alpha); } });
    });
}

void addPlayer (const Scene& scene, const Picture& picture, std::vector<Sprite>& out)
{
    const auto& s = scene.s;
    const bool onLand = s.onLand != 0;
    // Raised by 0.35 on land, like the grounded birds.
    const auto p = scene.at (s.x, s.y + (onLand ? 0.35 : 0.0), s.z);

    if (! p.inFront() || s.pickState != 0)
        return;

    const auto* self = &picture;
    const float size = 1.25f * scene.height / p.d;
    const int species = s.mode;
    const bool walking = s.walking != 0;
    const float step = s.wingAux, flap = s.flap, wing = s.wingPhase, bank = s.bank, banner = s.foundBanner;
    const float climb = scene.effects.easedClimb;

    // Depth -1: always painted last, over everything.
    out.push_back ({ -1.0f, [self, p, size, species, onLand, walking, step, flap, wing, bank, banner, climb] (Picture::Pass& pass)
                     { self->drawBird (pass, p.sx, p.sy, size, species, onLand, walking, step, flap, wing,
                                       bank, 0.0f, banner, climb); } });
}

} // namespace sprites

} // namespace skerrows
