/*
 * Answers height and tree queries from a short list of nearby isles. pick fills the list from the
 * thread's current table; ground then takes the highest of the sea floor and the listed isles and
 * adds relief to the winner alone. treeAt derives a tree from its ground cell, finds the isle that
 * owns the spot and calls height for the tree's foot. Both read the list as it stands, so pick
 * must run first and again after moving far.
 */
#include "world/Terrain.h"

#include <algorithm>
#include <cmath>

#include "world/Noise.h"
#include "world/Relief.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace skerrows
{

using namespace noise;

namespace
{

// The isle's local offset is taken straight from the point, never through the pick centre,
// so that one point gives one answer whichever centre the list was picked around.
float offsetX (double x, const Island& isle) noexcept { return (float) wrapDx (x, isle.x); }
float offsetZ (double z, const Island& isle) noexcept { return (float) wrapDz (z, isle.z); }

// Gives the height fraction at t, the distance over the shore radius. It reaches 0 at t = 1 for
// each type, which lets the land meet the underwater slope without a step.
float profile (IsleType type, float t) noexcept
{
    switch (type)
    {
        case IsleType::sandbar:  return std::min (3.0f * (1.0f - t), 1.0f);
        case IsleType::forest:   return 1.0f - t * std::sqrt (t);
        case IsleType::rocks:    return 1.0f - t * t * t * t;
        case IsleType::iceField: return 1.0f - smooth (0.9f, 1.0f, t);
        // The second term sinks the middle: up to t = 0.25 the result is 1 - 1.5 = -0.5, a lagoon,
        // and from 0.6 outwards the ring matches the sandbar.
        case IsleType::reef:     return std::min (3.0f * (1.0f - t), 1.0f) - 1.5f * (1.0f - smooth (0.25f, 0.6f, t));
        case IsleType::volcano:  break;
    }

    // Volcano, and any row of an unknown type: a cone with a crater and its rim.
    const float p = (1.0f - t) - 0.3f * (1.0f - smooth (0.0f, 0.2f, t));
    // w blends in the rim around t = 0.4. The profile is 0.7 at the centre, 0.8 at t = 0.2 and 0.6
    // on the rim.
    const float w = 1.0f - smooth (0.07f, 0.14f, std::fabs (t - 0.4f));
    return mix (p, 0.6f - 0.45f * (t - 0.4f), w);
}

} // namespace

float Terrain::islandHeight (const Island& isle, float lx, float lz, float wx, float wz,
                             float* rel, float* shape) noexcept
{
    if (! (isle.radius > 0.0f))
    {
        if (rel != nullptr)
            *rel = 9.0f;

        return emptyRowHeight;
    }

    const float phase = isle.phase;
    const float a = std::atan2 (lz, lx);
    // The whole multiples of the angle close the outline where atan2 jumps from pi to -pi. The
    // amplitudes sum to 0.42, so shore stays within 0.58 to 1.42 radii and never reaches 0.
    const float shore = isle.radius * (1.0f + 0.22f * std::sin (3.0f * a + phase)
                                            + 0.13f * std::sin (5.0f * a + 2.3f * phase)
                                            + 0.07f * std::sin (9.0f * a + 4.1f * phase));
    const float t = std::hypot (lx, lz) / shore;

    if (rel != nullptr)
        *rel = t;

    // Equals -0.35 per unit beyond the shore, so 100 units out gives -35. shape is not written
    // here, so callers must initialise it.
    if (t >= 1.0f)
        return -0.35f * shore * (t - 1.0f);

    const float p = profile (isle.kind(), t);

    if (shape != nullptr)
        *shape = clamp (p, 0.0f, 1.0f);

    // Uses the unclamped p, which keeps a reef's lagoon below zero. The sine product varies the
    // height by up to 30%, and the last term fades to 0 at the shore.
    return p * isle.height * (1.0f + 0.3f * std::sin (0.045f * wx + phase) * std::sin (0.039f * wz + 1.7f * phase))
         + 1.2f * (1.0f - t);
}

float Terrain::seaFloor (float wx, float wz) noexcept
{
    const float g = std::fabs (wz - 32000.0f) / 1300.0f;
    // m ramps the trench in over 1500 units from each end, x = 20500 and x = 42500. Halfway along
    // it at z = 32650, g is 0.5 and f 0.75, so the floor is -850.
    const float m = std::min (42500.0f - wx, wx - 20500.0f) / 1500.0f;
    const float f = (g < 1.0f && m > 0.0f) ? (1.0f - g * g) * std::min (m, 1.0f) : 0.0f;
    return -400.0f - 600.0f * f;
}

void Terrain::pick (double x, double y, double z) noexcept
{
    const IsleTable& table = skerrowsNow();
    const float reach = 2300.0f + 2.2f * (float) std::max (y, 0.0);

    count = 0;
    centreX = x;
    centreZ = z;

    for (int j = 0; j < numIsles; ++j)
    {
        const Island& isle = table[(size_t) j];

        if (! (isle.radius > 0.0f) || (states != nullptr && states[j].gone != 0))
            continue;

        const auto dx = (float) wrapDx (isle.x, x);
        if (std::fabs (dx) >= reach)   // hypot is never shorter
            continue;

        const auto dz = (float) wrapDz (isle.z, z);
        if (std::fabs (dz) >= reach)
            continue;

        const float distance = std::hypot (dx, dz);

        if (! (distance < reach))
            continue;

        // After every entry not farther than this one; a 13th place falls off the end.
        int at = count;
        // The strict comparison leaves an equal distance in front, which keeps the lower row
        // first.
        while (at > 0 && picked[at - 1].distance > distance)
            --at;

        if (at >= maxPicked)
            continue;

        // Shifts from the back so that no entry is overwritten before it is copied; with a full
        // list the last one is dropped.
        for (int k = std::min (count, maxPicked - 1); k > at; --k)
            picked[k] = picked[k - 1];

        picked[at] = { j, dx, dz, distance };
        count = std::min (count + 1, (std::int32_t) maxPicked);
    }
}

float Terrain::ground (double x, double z, float wx, float wz) const noexcept
{
    // The list holds row numbers, so the isle data comes from the table bound now, not the one
    // bound during pick.
    const IsleTable& table = skerrowsNow();
    float best = seaFloor (wx, wz);
    const Island* winner = nullptr;
    float winnerRel = 9.0f, winnerShape = 0.0f;

    for (int k = 0; k < count; ++k)
    {
        const Island& isle = table[(size_t) picked[k].isle];
        float rel = 9.0f, shape = 0.0f;
        const float v = islandHeight (isle, offsetX (x, isle), offsetZ (z, isle), wx, wz, &rel, &shape);

        if (v > best)
        {
            best = v;
            winner = &isle;
            winnerRel = rel;
            winnerShape = shape;
        }
    }

    // Relief is added after the choice, so it cannot change which isle wins.
    if (winner != nullptr)
        best += fendrel::detail (winner->type, winnerRel, winner->height, winner->radius,
                                 winner->phase, winnerShape, wx, wz);

    return best;
}

float Terrain::height (double x, double z) const noexcept
{
    return ground (x, z, wrapXf (x), wrapZf (z)) - tide;
}

Terrain::Tree Terrain::treeAt (double x, double z) const noexcept
{
    Tree tree;

    const float wx = wrapXf (x);
    const float wz = wrapZf (z);
    // Both world sides are whole multiples of 8, so wrapped cells meet at the seam without a
    // partial one.
    const Vec2 id = floor (Vec2 { wx, wz } / 8.0f);

    if (hash (id + 3.1f) > 0.58f || count == 0)
        return tree;

    const float rr = 1.8f + 0.8f * hash (id + 1.9f);
    // The shift is limited so that 1.08 crown radii stay inside the cell: for rr = 2.6 it is at
    // most 1.192, and 1.192 + 2.808 = 4, half a cell.
    const Vec2 c = (id + 0.5f) * 8.0f + (Vec2 { hash (id), hash (id + 7.7f) } - 0.5f) * 2.0f * (4.0f - 1.08f * rr);
    // Adds the wrapped offset to the caller's own x, so the tree stays in the caller's frame even
    // beyond the seam.
    const double tx = x + ((double) c.x - (double) wx);
    const double tz = z + ((double) c.y - (double) wz);

    const IsleTable& table = skerrowsNow();
    const Island* owner = nullptr;
    float best = -1.0e9f, ownerRel = 9.0f;

    for (int k = 0; k < count; ++k)
    {
        const Island& isle = table[(size_t) picked[k].isle];
        float rel = 9.0f;
        const float v = islandHeight (isle, offsetX (tx, isle), offsetZ (tz, isle), c.x, c.y, &rel, nullptr);

        if (v > best)
        {
            best = v;
            owner = &isle;
            ownerRel = rel;
        }
    }

    if (owner == nullptr || owner->kind() != IsleType::forest || ! (ownerRel > 0.46f && ownerRel < 0.86f))
        return tree;

    const float groundHere = height (tx, tz);

    // Adding the tide back tests the height before the tide, so trees do not come and go with it.
    if (! (groundHere + tide > 2.6f) || ! (fbm (0.018f * c + owner->phase) > 0.47f))
        return tree;

    tree.found = true;
    tree.x = tx;
    tree.z = tz;
    tree.ground = groundHere;
    tree.radius = rr;
    return tree;
}

} // namespace skerrows
