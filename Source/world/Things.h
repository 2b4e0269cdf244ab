#pragma once

#include <cstdint>

namespace skerrows
{

/** One findable thing as laid out in the world: its place in world units and its placement
    kind (0 on a shore, 1 afloat, 2 in the sky, 3 high in the sky, 4 under water, 5 on the sea
    floor). Thing i has the icon kind i + 1. */
struct ThingRow
{
    std::int32_t x = 0, z = 0, kind = 0;
};

constexpr int numThings = 100;

/** The hundred things, in index order. */
extern const ThingRow kThings[numThings];

} // namespace skerrows
