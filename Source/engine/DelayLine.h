#pragma once

#include <cstddef>
#include <vector>

namespace skerrows
{

/** A circular sample line with fractional reads. write() stores at the write index and
    advances it; read (d) interpolates linearly at (write index - d), with d limited to
    [1, length - 2], so a read after a write at d = 1 returns the sample just written.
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
        data[(std::size_t) writeIndex] = x;
        if (++writeIndex >= size)
            writeIndex = 0;
    }

    float read (float delay) const noexcept
    {
        const float maxDelay = (float) (size - 2);
        const float d = ! (delay >= 1.0f) ? 1.0f : (delay > maxDelay ? maxDelay : delay); // NaN reads at 1

        // The position (write index - d) lies between the sample d rounded down behind the
        // write index and the one before it; integer indexes keep the fraction exact.
        const int whole = (int) d;
        const float frac = d - (float) whole;
        int later = writeIndex - whole;
        if (later < 0)
            later += size;
        const int earlier = later > 0 ? later - 1 : size - 1;
        // Reads walk forward about a sample per call, long after the write: fetch ahead.
        __builtin_prefetch (data.data() + (later + 64 < size ? later + 64 : later + 64 - size));
        return data[(std::size_t) later] + (data[(std::size_t) earlier] - data[(std::size_t) later]) * frac;
    }

private:
    std::vector<float> data = std::vector<float> (4, 0.0f);
    int size = 4;
    int writeIndex = 0;
};

} // namespace skerrows
