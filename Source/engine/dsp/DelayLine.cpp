/*
 * Sizes and zeroes the ring; both calls rewind the write index, so nothing written earlier can be
 * read back.
 */
#include "engine/dsp/DelayLine.h"

#include <algorithm>

namespace skerrows
{

void DelayLine::resize (int length)
{
    size = std::max (length, 4);
    maxDelay = (float) (size - 2);
    std::uint32_t ring = 4;
    // Length 200 gives ring 256, mask 255.
    while (ring < (std::uint32_t) size)
        ring <<= 1;
    mask = ring - 1u;
    data.assign (ring, 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    writeIndex = 0;
}

} // namespace skerrows
