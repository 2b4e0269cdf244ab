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

    /** Where a span may play without a test per sample. */
    struct SpanBounds
    {
        double end = 0.0;                   // every position below: no loop end, no one-shot end
        std::int64_t firstIndex = 0;        // floor of every position above (the zone's first
                                            // sample is its own left neighbour)
        std::int64_t lastIndex = 0;         // floor + 2 of every position at most (last stored)
    };

    /** Catmull-Rom of stored (the bank's little-endian i16 samples) at n (1..maxSpan)
        positions, from `position` on in steps of `step` (summed one at a time as the
        per-sample code sums them). When every position keeps within `bounds`, writes
        values[0 .. n rounded up to 8), moves position on by n steps and returns true;
        otherwise changes nothing and returns false. lastIndex must be below 2^28. */
    bool interpolate (const unsigned char* stored, double& position, double step, const SpanBounds& bounds,
                      float* values, int n) noexcept;

    /** Up to 8 voices' low-passes (transposed direct form II) over their rows of the current
        segment, laid out as the kernel reads them. Lanes 0 .. count-1 are filled by the
        caller; the kernel pads the rest. */
    struct FilterGroup
    {
        float before[5][8];     // b0 b1 b2 a1 a2 before the split
        float after[5][8];      // from the split on
        float z1[8];            // the voices' states as the segment begins
        float z2[8];
        int split[8];           // each voice's chunk starts here: coefficients change and a
                                // tiny state is flushed; n or more for none
        float* values[8];       // rows, filtered in place
        float* z1Of[8];         // where the states go back to
        float* z2Of[8];
        int count = 0;
    };

    /** Runs n (1..maxSpan) samples of the group's filters side by side and writes the
        states back. */
    void filter (FilterGroup& group, int n) noexcept;

    /** out[k] += 0.5 values[k] gains[k] for k < n (n <= rowLength). */
    void accumulate (float* out, const float* values, const float* gains, int n) noexcept;
}

} // namespace skerrows
