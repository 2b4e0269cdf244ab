/*
 * Turns one creature of the snapshot into painted figures in two stages. placeCreature only
 * computes: it decides which figures are visible and fills a plain array with their screen
 * position, scale, waterline and alpha. Picture::addCreature then wraps each entry in a closure
 * for the matching painter and appends it to the sprite list. A whale's leap comes from the start
 * time kept in the effect state, so nothing is advanced here from frame to frame.
 */
#include "picture/sprites/SpriteScene.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

namespace sprites
{

namespace
{
    /** The leap of a whale f seconds after it began: pitch, height and forward shift. */
    struct Leap
    {
        bool leaping = false;
        float pitch = 0.0f, height = 0.0f, shift = 0.0f;
    };

    // A rise of 2.2 seconds and a fall of 1.6. The halves must meet where they join: both give
    // pitch -0.4, height 0.8 and shift 2 at f = 2.2, otherwise the whale would jump. It starts at
    // height -6 and ends at -6.2, below the surface.
    Leap leapAt (double f) noexcept
    {
        Leap l;

        if (! (f >= 0.0 && f < 3.8))
            return l;

        l.leaping = true;

        if (f < 2.2)
        {
            const auto u = (float) (f / 2.2);
            l.pitch = 0.15f * u - 0.55f;
            l.height = 6.8f * std::sin (1.5708f * u) - 6.0f;
            l.shift = 2.0f * u;
        }
        else
        {
            const auto u = (float) ((f - 2.2) / 1.6);
            l.pitch = 0.95f * u - 0.4f;
            l.height = 0.8f - 7.0f * u * u;
            l.shift = 2.5f * u + 2.0f;
        }

        return l;
    }
}

int placeCreature (const Scene& scene, const Snapshot::Creature& c, int slot, CreaturePlacement* out) noexcept
{
    const auto& s = scene.s;
    const bool under = s.underwater != 0;
    const bool whaleSlot = slot == 0;
    // Slot 0 measures its heading from the x axis, other slots from the z axis. Facing, leap and
    // pod all use this direction.
    const double dirX = whaleSlot ? std::cos (c.heading) : std::sin (c.heading);
    const double dirZ = whaleSlot ? std::sin (c.heading) : std::cos (c.heading);
    const float far = whaleSlot ? (under ? 380.0f : 700.0f) : (under ? 260.0f : 900.0f);
    // Equal to the underwater range of the same slot, so a figure reaches alpha 0 just where it is
    // cut off. At depth 190 of 380 the alpha is 0.5.
    const float fadeLength = whaleSlot ? 380.0f : 260.0f;
    const float t = scene.time();
    int n = 0;

    // One figure at (x, y, z): visible, with its waterline point in front of the camera.
    auto place = [&] (CreaturePlacement::Painter painter, double x, double y, double z, float extraDepth,
                      float pitch) -> CreatureFigure*
    {
        const auto p = scene.at (x, y, z);
        const auto sea = scene.at (x, 0.0, z);

        // The count check keeps writes inside out. A rejected figure uses no entry.
        if (! p.within (far) || ! sea.inFront() || n >= maxCreatureFigures)
            return nullptr;

        auto& placed = out[n++];
        placed.painter = painter;
        // The extra depth affects sorting only; the scale below uses the true depth.
        placed.depth = p.d + extraDepth;
        auto& f = placed.figure;
        f = {};
        f.sx = p.sx;
        f.sy = p.sy;
        f.waterline = sea.sy;
        f.k = 0.588f * scene.height / p.d;
        f.facesLeft = scene.facesLeft (p, x, y, z, dirX, 0.0, dirZ);
        f.pitch = pitch;
        f.t = t;
        f.alpha = under ? std::clamp (1.0f - p.d / fadeLength, 0.0f, 1.0f) : 1.0f;
        f.underwater = under;
        return &f;
    };

    if (c.kind != 0)
    {
        // Above water, kind 1 is held at -0.85, while other kinds follow their own height but not
        // below -4.
        const double y = under ? (double) c.y : (c.kind == 1 ? -0.85 : std::max ((double) c.y, -4.0));

        if (auto* f = place (CreaturePlacement::Painter::creature, c.x, y, c.z, 0.0f, 0.0f))
        {
            f->kind = c.kind;
            f->phase = c.phase;
        }

        return n;
    }

    // The whale: under water where it swims; above water only while it leaps.
    const int leapSlot = std::clamp (slot, 0, Snapshot::maxCreatures - 1);

    if (under)
        place (CreaturePlacement::Painter::whale, c.x, c.y, c.z, 4.0f, 0.0f);
    else
    {
        // Outside the 3.8 seconds of a leap no whale is placed, yet its pod below still is.
        const auto leap = leapAt (s.time - scene.effects.leaps[leapSlot].start);

        if (leap.leaping)
            place (CreaturePlacement::Painter::whale, c.x + leap.shift * dirX, leap.height, c.z + leap.shift * dirZ,
                   4.0f, leap.pitch);
    }

    // Its pod, trailing behind and to the side.
    const int companions = whaleSlot ? 1 : std::max ((int) c.podSize, 2) - 1;
    const double td = s.time;

    for (int k = 0; k < companions; ++k)
    {
        // Companions follow 9, 16, 23 and so on units behind, 6 to the side.
        const double behind = 9.0 + 7.0 * k;
        const double x = c.x - behind * dirX - 6.0 * dirZ + 3.0 * std::sin (0.1 * td + k);
        const double z = c.z - behind * dirZ + 6.0 * dirX;
        // Above water each back rises to 0.15 for half of its cycle and waits at -1.1 for the
        // other half, out of step with its neighbours.
        const double y = under ? c.y + 3.0 + 2.0 * k
                               : 1.25 * std::max (std::sin (0.6 * td + 2.1 * k), 0.0) - 1.1;
        place (CreaturePlacement::Painter::pod, x, y, z, 0.0f, 0.0f);
    }

    return n;
}

} // namespace sprites

void Picture::addCreature (const sprites::Scene& scene, const Snapshot::Creature& c, int slot)
{
    using Painter = sprites::CreaturePlacement::Painter;
    sprites::CreaturePlacement placed[sprites::maxCreatureFigures];
    const int n = sprites::placeCreature (scene, c, slot, placed);

    for (int i = 0; i < n; ++i)
    {
        // Copied for the closure, because the array ends with this call.
        const auto figure = placed[i].figure;

        switch (placed[i].painter)
        {
            case Painter::whale:
                sprites.push_back ({ placed[i].depth, [figure] (Pass& pass) { paintWhale (pass, figure); } });
                break;
            case Painter::pod:
                sprites.push_back ({ placed[i].depth, [figure] (Pass& pass) { paintPodWhale (pass, figure); } });
                break;
            case Painter::creature:
                sprites.push_back ({ placed[i].depth, [figure] (Pass& pass) { paintCreature (pass, figure); } });
                break;
        }
    }
}

} // namespace skerrows
