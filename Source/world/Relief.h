#pragma once

#include <cstdint>

namespace skerrows::fendrel
{

/** The fine relief added to the winning isle's height at the wrapped world point (wx, wz).
    rel is the point's distance from the centre over the shore radius and shape the clamped
    profile there (both from Terrain::islandHeight). Answers 0 off shore (rel >= 1) and for
    an empty row (radius not above 0), so the relief never reaches into the sea.
    Single precision, shared operation for operation with the world shader. Any thread. */
float detail (std::int32_t type, float rel, float height, float radius, float phase, float shape,
              float wx, float wz) noexcept;

} // namespace skerrows::fendrel
