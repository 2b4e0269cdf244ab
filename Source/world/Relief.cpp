/*
 * Computes the fine relief that Terrain::ground adds to the winning isle's height. A warped ridge
 * pattern and a slower fbm swell are summed in detail, and the isle's type sets their strength
 * through roughness and walkable. One shore fade scales both parts, and nothing is stored, so the
 * answer depends on the arguments alone.
 */
#include "world/Relief.h"

#include <algorithm>
#include <cmath>

#include "world/Island.h"
#include "world/Noise.h"

namespace skerrows::fendrel
{

using namespace noise;

namespace
{

float roughness (IsleType type) noexcept
{
    switch (type)
    {
        case IsleType::sandbar:  return 0.05f;
        case IsleType::forest:   return 0.38f;
        case IsleType::rocks:    return 0.85f;
        case IsleType::iceField: return 0.10f;
        case IsleType::volcano:  return 0.30f;
        case IsleType::reef:     break;
    }

    return 0.06f;
}

// Flattens the relief where the bird walks: the inner parts of forests and rocks and the crater rim.
float walkable (IsleType type, float rel) noexcept
{
    switch (type)
    {
        case IsleType::forest:  return smooth (0.42f, 0.62f, rel);
        case IsleType::rocks:   return smooth (0.5f, 0.68f, rel);
        // Flattest for rel 0.34 to 0.46, with full relief again once rel is 0.14 or more from 0.4.
        case IsleType::volcano: return smooth (0.0f, 0.08f, std::fabs (rel - 0.4f) - 0.06f);
        case IsleType::sandbar:
        case IsleType::iceField:
        case IsleType::reef:    break;
    }

    return 1.0f;
}

} // namespace

float detail (std::int32_t type, float rel, float height, float radius, float phase, float shape,
              float wx, float wz) noexcept
{
    // The negated comparisons make a NaN answer 0 too, and leave radius above 0 for the division
    // below.
    if (! (rel < 1.0f) || ! (radius > 0.0f))
        return 0.0f;

    const auto kind = static_cast<IsleType> (type);
    const float rough = roughness (kind);

    const Vec2 dp = Vec2 { wx, wz } / (0.3f * radius) + 7.0f * phase;
    const Vec2 warp = 0.7f * dp;
    const float r = ridge (dp + 0.35f * Vec2 { fbm (warp), fbm (warp + 4.0f) });

    const float edge = smooth (1.0f, 0.55f, rel);
    const float walk = walkable (kind, rel);

    // Ridge values under 0.42 carve and those above raise. Where walk is 0, 12% of the ridge and
    // half of the swell remain.
    return (r - 0.42f) * height * rough * edge * (0.35f + 0.65f * shape) * 1.25f * (0.12f + 0.88f * walk)
         + fbm (0.12f * Vec2 { wx, wz }) * 0.9f * edge * std::min (1.0f, 3.0f * rough) * (0.5f + 0.5f * walk);
}

} // namespace skerrows::fendrel
