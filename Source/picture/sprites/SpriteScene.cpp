/*
 * Holds the shared maths under the sprite steps and the painting that follows them. Projection
 * turns world points into overlay positions and depths, cell hashes give repeatable random values
 * without stored state, and two writers move sorted candidates into the shader's fixed-size lists.
 * At the end the sprites are ordered by depth and each is painted into both a colour and a depth
 * image.
 */
#include "picture/sprites/SpriteScene.h"

#include <algorithm>
#include <cmath>

#include "picture/frame/FrameGeometry.h"
#include "world/Wrap.h"

namespace skerrows::sprites
{

Projected project (const CameraPose& camera, float width, float height, double x, double y, double z) noexcept
{
    // The same wrap as the world shader's, so overlay and scene agree across the seams.
    const double dx = wrapDx (x, camera.x);
    const double dz = wrapDz (z, camera.z);
    const double dy = y - camera.y;
    const auto& f = camera.forward;
    const auto& r = camera.right;
    const auto& u = camera.up;

    Projected p;
    p.d = (float) (dx * f.x + dy * f.y + dz * f.z);

    // Stops before the division by depth. The screen position stays at 0, 0, so callers must check
    // the depth before using it.
    if (! p.inFront())
        return p;

    const double scale = (double) p.d * 0.85;
    // With height 1000, a point 10 deep and 1.7 to the right lands 1.7 / 8.5 * 500 = 100 pixels
    // right of the middle.
    p.sx = (float) (width * 0.5 + (dx * r.x + dy * r.y + dz * r.z) / scale * height * 0.5);
    p.sy = (float) (height * 0.5 - (dx * u.x + dy * u.y + dz * u.z) / scale * height * 0.5);
    return p;
}

bool Scene::facesLeft (const Projected& here, double x, double y, double z, double dx, double dy, double dz) const noexcept
{
    const auto ahead = at (x + dx, y + dy, z + dz);
    // A point ahead that falls behind the camera counts as facing right.
    return ahead.inFront() && ahead.sx < here.sx;
}

//==============================================================================
namespace
{
    float frac (float v) noexcept { return v - std::floor (v); }
}

void writeLandmarks (Near* near, int count, const CameraPose& camera, EffectState::ShaderLists& lists) noexcept
{
    std::stable_sort (near, near + count, [] (const Near& a, const Near& b) { return a.distance < b.distance; });
    const int n = std::min (count, 16);

    for (int i = 0; i < n; ++i)
    {
        const auto& m = near[i];
        auto* l = lists.uL[i];
        l[0] = (float) wrapDx (m.x, camera.x);
        // A jetty over ground below sea level is set at height 0.
        l[1] = (m.kind == landmarkJetty && m.ground < 0.0f) ? 0.0f : m.ground;
        l[2] = (float) wrapDz (m.z, camera.z);
        l[3] = m.scale;

        auto* k = lists.uM[i];
        // Kinds above landmarkHouse are all passed on as landmarkWreck.
        k[0] = (float) (m.kind > landmarkHouse ? (std::int32_t) landmarkWreck : m.kind);
        k[1] = m.kind == landmarkJetty ? m.angle - 1.5708f : m.angle * 1.7f;
        k[2] = frac (m.size * 0.37f + m.angle * 0.61f);
        k[3] = (float) m.index;
    }

    // Assigned, not added: a second call in a frame would replace the first list.
    lists.uLn = n;
}

void writeLights (Gl* lights, int count, EffectState::ShaderLists& lists) noexcept
{
    std::stable_sort (lights, lights + count, [] (const Gl& a, const Gl& b) { return a.distance < b.distance; });

    // Nearest first, so the farthest lights are lost when the slots run out.
    for (int i = 0; i < count && lists.uGn < 12; ++i)
    {
        auto* g = lists.uG[lists.uGn++];
        g[0] = lights[i].x;
        g[1] = lights[i].height;
        g[2] = lights[i].z;
        g[3] = lights[i].phase;
    }
}

std::uint32_t lightCellHash (std::int64_t cx, std::int64_t cz) noexcept
{
    // Negative cells wrap modulo 2^32 in the cast, which is well defined, so they hash as
    // repeatably as positive ones.
    return ((std::uint32_t) cx * 73856093u) ^ ((std::uint32_t) cz * 19349663u);
}

std::uint32_t seaLifeHash (std::int64_t cx, std::int64_t cz, int layer) noexcept
{
    std::uint32_t h = lightCellHash (cx, cz) * 0x9e3779b1u;

    if (layer > 0)
        h = (h ^ ((std::uint32_t) layer * 83492791u)) * 0x85ebca77u;

    return h;
}

Layers seaLifeLayers (double y) noexcept
{
    // Held far inside int: below the deepest floor the layers only move further down.
    const double l = std::floor ((-8.0 - std::clamp (y, -1.0e6, 1.0e6)) / 60.0);
    const int l0 = std::isfinite (l) ? (int) l : 0;
    return { l0 < 3 ? 0 : l0 - 2, l0 < 0 ? 2 : l0 + 2 };
}

bool cellOf (double v, double size, std::int64_t& cell) noexcept
{
    // Floor rather than truncation, so -10 with size 40 is cell -1 and cell 0 is not twice as
    // wide. On failure cell is left untouched.
    const double c = std::floor (v / size);

    if (! (std::fabs (c) < 1.0e12))
        return false;

    cell = (std::int64_t) c;
    return true;
}

//==============================================================================
void sortFarToNear (std::vector<Picture::Sprite>& list)
{
    // The comparison needs depths that are numbers; the range checks before each push see to that.
    std::stable_sort (list.begin(), list.end(),
                      [] (const Picture::Sprite& a, const Picture::Sprite& b) { return a.depth > b.depth; });
}

void paintAll (const std::vector<Picture::Sprite>& list, juce::Image& colour, juce::Image& depth)
{
    // Cleared before the empty check, so a frame without sprites does not keep the last picture.
    colour.clear (colour.getBounds());
    depth.clear (depth.getBounds());

    if (list.empty())
        return;

    juce::Graphics colourGraphics (colour), depthGraphics (depth);
    Picture::Pass colourPass { colourGraphics, false, juce::Colours::black };
    Picture::Pass depthPass { depthGraphics, true, juce::Colours::black };

    for (const auto& sprite : list)
    {
        if (sprite.paint == nullptr)
            continue;

        const auto v = frame::depthGrey (sprite.depth);
        // Set anew for each sprite before its depth pass. As the list runs far to near, nearer
        // sprites overwrite farther ones in both images.
        depthPass.depthColour = juce::Colour (v, v, v);
        sprite.paint (colourPass);
        sprite.paint (depthPass);
    }
}

} // namespace skerrows::sprites
