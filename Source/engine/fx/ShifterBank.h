#pragma once

#include <cstdint>
#include <vector>

#include "engine/dsp/DspMath.h"

namespace skerrows::fx
{

/** Four delay-line pitch shifters run side by side, one per SIMD lane, each exactly the
    Shifter of the same settings: two taps half a window apart sweep its line at the rate that
    shifts the pitch by its ratio, each faded by a raised cosine over the window.

    prepare() allocates; everything else is for the audio thread and never allocates. */
class ShifterBank
{
public:
    static constexpr int numLanes = 4;

    struct Settings
    {
        float ratio = 1.0f;
        float window = 0.1f;      // s
        float lineSeconds = 0.1f; // the line holds lineSeconds x rate samples
    };

    void prepare (float rate, const Settings (&settings)[numLanes]);

    /** Silences every line and restarts the window phases without allocating. */
    void reset() noexcept;

    /** n samples into each lane, n shifted samples out of each (in[i][lane]); the arrays may
        be the same. */
    void run (const Float4* in, Float4* out, int n) noexcept;

    /** Whether run() takes the AVX2 path (both taps of every lane in one register, each read
        and its neighbour in one 64-bit load); true after prepare() when the CPU has AVX2. Both
        paths give the same bits. */
    bool widePath() const noexcept { return wide; }

    /** Test seam: false keeps the four-lane path; true takes the AVX2 path only where the CPU
        has it. */
    void allowWidePath (bool allow) noexcept;

private:
    Float4 step (Float4 in) noexcept;
    void runWide (const Float4* in, Float4* out, int n) noexcept;

    /** Writes one sample into each lane's ring at the write count. */
    void write (Float4 in) noexcept;

    // A ring per lane, a power of two long (its own mask). The float before each ring repeats
    // its last one, so a read and the sample before it are always two neighbours in memory.
    std::vector<float> storage;
    float* rings[numLanes] {};
    UInt4 mask {};
    Float4 maxDelay {};
    std::uint32_t writeCount = 0;

    Float4 span {};      // samples swept per window
    Float4 phaseStep {}; // 1 / (window x rate)
    Int4 rising {};      // all ones where the ratio is above 1
    Float4 phase {};
    bool wide = false;
};

} // namespace skerrows::fx
