#pragma once

#include <cstdint>
#include <vector>

#include "Picture.h"
#include "picture/painters/ScenePainters.h"

namespace skerrows::sprites
{

/** A world point on the overlay: screen position in overlay pixels and depth along the
    camera's forward axis. A point with d below 0.5 (or not a number) is behind the camera. */
struct Projected
{
    float sx = 0.0f, sy = 0.0f, d = 0.0f;

    bool inFront() const noexcept { return d >= 0.5f; }

    /** In front of the camera and at most `far` deep. */
    bool within (float far) const noexcept { return d >= 0.5f && d <= far; }
};

/** Projects (x, y, z) for a camera on a width x height overlay: x and z differences wrapped
    across the world's seams in doubles, both screen axes scaled by the height. Any thread. */
Projected project (const CameraPose& camera, float width, float height, double x, double y, double z) noexcept;

/** What one frame's sprite steps read: the snapshot copy, the camera, the overlay size, the
    terrain picked around the player, the frame's isle table and the effect state. */
struct Scene
{
    const Snapshot& s;
    const CameraPose& camera;
    float width, height;
    const Terrain& terrain;
    const IsleTable& isles;
    const EffectState& effects;

    Projected at (double x, double y, double z) const noexcept { return project (camera, width, height, x, y, z); }

    /** True when the point one world unit along (dx, dy, dz) from (x, y, z) is in front of
        the camera and lands left of `here`. */
    bool facesLeft (const Projected& here, double x, double y, double z, double dx, double dy, double dz) const noexcept;

    /** The ground under (x, z) over the terrain's picked isles. */
    float ground (double x, double z) const noexcept { return terrain.height (x, z); }

    /** The snapshot's time as the painters take it. */
    float time() const noexcept { return (float) s.time; }
};

//==============================================================================
/** A landmark that may reach the world shader's list. */
struct Near
{
    float distance = 0.0f, ground = 0.0f;
    float x = 0.0f, z = 0.0f, size = 0.0f, scale = 0.0f, angle = 0.0f;
    std::int32_t variant = 0, kind = 0, index = 0;
};

/** A small light that may reach the world shader's list; x and z relative to the camera. */
struct Gl
{
    float distance = 0.0f, x = 0.0f, height = 0.0f, z = 0.0f, phase = 0.0f;
};

/** Sorts the candidates nearest first (equal distances keep their order) and writes the
    first 16 into uL / uM and their count into uLn. */
void writeLandmarks (Near* near, int count, const CameraPose& camera, EffectState::ShaderLists& lists) noexcept;

/** Sorts the lights nearest first (stable) and appends them after the uGn entries already
    stored, up to 12 in all. */
void writeLights (Gl* lights, int count, EffectState::ShaderLists& lists) noexcept;

/** The deep-floor light cell hash, in 32-bit unsigned arithmetic. */
std::uint32_t lightCellHash (std::int64_t cx, std::int64_t cz) noexcept;

/** The sea-life cell hash of layer j, in 32-bit unsigned arithmetic. */
std::uint32_t seaLifeHash (std::int64_t cx, std::int64_t cz, int layer) noexcept;

/** The sea-life layers around a diver at height y: first and last, inclusive. */
struct Layers { int first = 0, last = 2; };
Layers seaLifeLayers (double y) noexcept;

/** floor (v / size) as a cell number, false when v is not finite or too far out to be one. */
bool cellOf (double v, double size, std::int64_t& cell) noexcept;

//==============================================================================
/** One figure of a creature: which painter, its sort depth and what it captures. */
struct CreaturePlacement
{
    enum class Painter { whale, pod, creature };

    Painter painter = Painter::creature;
    float depth = 0.0f;
    CreatureFigure figure;
};

/** The most figures one creature yields: the whale and up to 254 companions. */
constexpr int maxCreatureFigures = 256;

/** The figures of the creature in slot `slot` (not a flock): the whale's leap and its pod,
    or one creature; each visible, with its alpha, waterline point and scale. Returns how
    many it wrote into out (room for maxCreatureFigures). */
int placeCreature (const Scene& scene, const Snapshot::Creature& c, int slot, CreaturePlacement* out) noexcept;

//==============================================================================
/** The sprite steps, in the order buildSprites runs them; each appends to out. Render
    thread. The landmark step also writes uL / uM / uLn, the light steps uG / uGn / uGk. */
void addThings (const Scene& scene, std::vector<Picture::Sprite>& out);
void addLandmarks (const Scene& scene, std::vector<Picture::Sprite>& out, EffectState::ShaderLists& lists);
void addBirds (const Scene& scene, const Picture& picture, std::vector<Picture::Sprite>& out);
void addFlock (const Scene& scene, const Picture& picture, const Snapshot::Creature& c, std::vector<Picture::Sprite>& out);
void addRings (const Scene& scene, std::vector<Picture::Sprite>& out);
void addDeepLights (const Scene& scene, EffectState::ShaderLists& lists) noexcept;
void addShootingStar (const Scene& scene, std::vector<Picture::Sprite>& out);
void addSeaLife (const Scene& scene, std::vector<Picture::Sprite>& out);
void addIsleLife (const Scene& scene, std::vector<Picture::Sprite>& out, EffectState::ShaderLists& lists);
void addFigures (const Scene& scene, std::vector<Picture::Sprite>& out);
void addPlayer (const Scene& scene, const Picture& picture, std::vector<Picture::Sprite>& out);

/** Far to near by depth; sprites of equal depth keep their list order, so they do not swap
    from frame to frame. */
void sortFarToNear (std::vector<Picture::Sprite>& list);

/** Clears both images and paints every sprite in list order, first into the colour image,
    then into the depth image in its depth grey. */
void paintAll (const std::vector<Picture::Sprite>& list, juce::Image& colour, juce::Image& depth);

} // namespace skerrows::sprites
