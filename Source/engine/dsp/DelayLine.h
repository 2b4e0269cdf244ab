#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skerrows
{

/** A circular sample line of a given length with fractional reads. write() stores at the
    write index and advances it; read (d) interpolates linearly at (write index - d), with d
    limited to [1, length - 2], so a read after a write at d = 1 returns the sample just
    written. The storage is a power-of-two ring at least as long, so indexes are masked.
    resize() allocates and is for prepare only; everything else is audio-thread safe. */
class DelayLine
{
public:
    /** Makes the line hold at least 4 samples, all zero, write index 0. */
    void resize (int length);

    /** Zeroes the samples and the write index without allocating. */
    void clear() noexcept;

    int length() const noexcept { return size; }

    void write (float x) noexcept
    {
        data[writeIndex] = x;
        writeIndex = (writeIndex + 1u) & mask;
    }

    float read (float delay) const noexcept { return readAfter (delay, 0u); }

    /** What read (delay) will give after `ahead` more writes, for a delay that reaches back
        past them (delay >= ahead + 2): lets a block read a line before it writes it. */
    float readAfter (float delay, std::uint32_t ahead) const noexcept
    {
        // The position (write index - d) lies between the sample d rounded down behind the
        // write index and the one before it; integer indexes keep the fraction exact.
        const float d = clampDelay (delay);
        const auto whole = (std::uint32_t) d;
        const float frac = d - (float) whole;
        const std::uint32_t later = (writeIndex + ahead - whole) & mask;
        const float a = data[later];
        return a + (data[(later - 1u) & mask] - a) * frac;
    }

private:
    float clampDelay (float delay) const noexcept
    {
        // max (1, NaN) is 1: a NaN delay reads at 1.
        const float atLeastOne = delay > 1.0f ? delay : 1.0f;
        return atLeastOne < maxDelay ? atLeastOne : maxDelay;
    }

    std::vector<float> data = std::vector<float> (4, 0.0f);
    int size = 4;
    float maxDelay = 2.0f;
    std::uint32_t mask = 3;
    std::uint32_t writeIndex = 0;
};

} // namespace skerrows
