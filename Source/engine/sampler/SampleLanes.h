#pragma once

#include <cstdint>

namespace skerrows
{

/** The sampled voices' AVX2 kernels. Every function gives the same bits as the per-sample
    scalar code of SampleVoice (separate multiplies and adds, never fused, in the same order).
    Call them only when available() is true. Audio thread; nothing here allocates. */
namespace SampleLanes
{
    /** Longest span a kernel takes, in samples. */
    constexpr int maxSpan = 16;

    /** Floats in a row of values or gains: a span may begin anywhere in the first maxSpan
        and its kernel writes whole groups of 8. */
    constexpr int rowLength = 2 * maxSpan;

    /** Whether this CPU runs the kernels. */
    bool available() noexcept;

    /** Catmull-Rom at n (1..maxSpan) positions; stored holds the bank's little-endian i16
        samples. Every position's four neighbours, floor(p) - 1 .. floor(p) + 2, must be
        stored samples and floor(p) below 2^28. Writes values[0 .. n rounded up to 8). */
    void interpolate (const unsigned char* stored, const double* positions, float* values, int n) noexcept;

    /** One voice's low-pass (transposed direct form II) over a row of the current segment. */
    struct FilterLane
    {
        float* values = nullptr;    // filtered in place
        float* z1 = nullptr;        // the voice's state, read and written
        float* z2 = nullptr;
        float before[5] {};         // b0 b1 b2 a1 a2 before the split
        float after[5] {};          // from the split on
        int split = maxSpan;        // the voice's chunk starts here: coefficients change and a
                                    // tiny state is flushed; n or more for none
    };

    /** Runs n (1..maxSpan) samples of up to 8 voices' filters side by side. */
    void filter (const FilterLane* lanes, int count, int n) noexcept;

    /** out[k] += 0.5 values[k] gains[k] for k < n (n <= rowLength). */
    void accumulate (float* out, const float* values, const float* gains, int n) noexcept;
}

} // namespace skerrows
