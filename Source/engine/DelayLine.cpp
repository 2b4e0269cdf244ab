/*
 * Sizes or silences the circular line; the minimum of 4 keeps read's upper limit, size - 2, above
 * 1.
 */
#include "engine/DelayLine.h"

#include <algorithm>

namespace skerrows
{

void DelayLine::resize (int length)
{
    size = std::max (length, 4);
    data.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    writeIndex = 0;
}

} // namespace skerrows
