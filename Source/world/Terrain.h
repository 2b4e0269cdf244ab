#pragma once

#include <cstdint>

#include "world/Island.h"

namespace skerrows
{

/** The terrain questions about the calling thread's current isle table (skerrowsNow): which
    isles are near a point, how high the ground or sea floor is, which tree stands where.
    Each owner keeps its own Terrain and asks from one thread at a time. Height and tree
    answers hold only near the centre of the last pick: a caller that wants a point far from
    it picks there first. Nothing here allocates or locks. */
class Terrain
{
public:
    /** An isle found by pick: its row, the wrapped offset of its centre from the pick centre
        (isle minus centre) and the length of that offset. */
    struct Picked
    {
        std::int32_t isle = -1;
        float dx = 0.0f, dz = 0.0f;
        float distance = 0.0f;
    };

    /** The answer of treeAt. x and z are the tree's foot in the caller's frame, ground is the
        height there, radius the crown size 1.8 .. 2.6. */
    struct Tree
    {
        bool found = false;
        double x = 0.0, z = 0.0;
        float ground = 0.0f;
        float radius = 0.0f;
    };

    static constexpr int maxPicked = 12;

    /** The owner's 1007 isle states (only the gone flag is read), or null when none is gone. */
    const IsleState* states = nullptr;

    /** Sea-level offset: every height returned is minus this value. */
    float tide = 0.0f;

    /** The isles of the last pick, nearest first, and how many of them are valid. */
    Picked picked[maxPicked] {};
    std::int32_t count = 0;

    /** The centre of the last pick, in the caller's frame. */
    double centreX = 0.0, centreZ = 0.0;

    /** Refills the pick list with the (at most 12) nearest isles strictly within reach of
        (x, z): 2300 units, plus 2.2 per unit of altitude y above 0. Gone and empty rows are
        skipped; equal distances keep the lower row first. */
    void pick (double x, double y, double z) noexcept;

    /** Ground or sea-floor height at (x, z), minus the tide, over the picked isles. */
    float height (double x, double z) const noexcept;

    /** The tree of the 8-unit ground cell under (x, z), if that cell has one. */
    Tree treeAt (double x, double z) const noexcept;

    /** The height of one isle at the local offset (lx, lz) from its centre (point minus
        centre), with (wx, wz) the wrapped world position of the point. Writes the point's
        distance over the shore radius to rel and, on the isle, the clamped profile to shape;
        either may be null. An empty row (radius not above 0) answers emptyRowHeight with
        rel 9 and leaves shape alone. Single precision; any thread. */
    static float islandHeight (const Island& isle, float lx, float lz, float wx, float wz,
                               float* rel, float* shape) noexcept;

    /** What islandHeight answers for an empty row: lower than any ground, so it never wins. */
    static constexpr float emptyRowHeight = -1.0e9f;

    /** The sea floor at a wrapped point: -400, down to -1000 along the trench at z = 32000. */
    static float seaFloor (float wx, float wz) noexcept;

private:
    float ground (double x, double z, float wx, float wz) const noexcept;
};

} // namespace skerrows
