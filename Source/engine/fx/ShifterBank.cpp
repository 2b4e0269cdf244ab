#include "engine/fx/ShifterBank.h"

#include <algorithm>
#include <cmath>

namespace skerrows::fx
{

void ShifterBank::prepare (float rate, const Settings (&settings)[numLanes])
{
    std::uint32_t longest = 4;

    for (int l = 0; l < numLanes; ++l)
    {
        const auto& s = settings[l];
        // Sized as a DelayLine of lineSeconds x rate samples.
        const int size = std::max ((int) (s.lineSeconds * rate), 4);
        std::uint32_t ring = 4;
        while (ring < (std::uint32_t) size)
            ring <<= 1;
        longest = std::max (longest, ring);

        mask[l] = ring - 1u;
        maxDelay[l] = (float) (size - 2);
        span[l] = rate * s.window * std::abs (1.0f - s.ratio);
        phaseStep[l] = 1.0f / (s.window * rate);
        rising[l] = s.ratio > 1.0f ? -1 : 0;
    }

    storage.assign ((std::size_t) numLanes * longest, 0.0f);
    reset();
}

void ShifterBank::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeCount = 0;
    phase = Float4 {};
}

Float4 ShifterBank::run (Float4 in) noexcept
{
    if (storage.empty()) // not prepared
        return Float4 {};

    const UInt4 laneOffset { 0, 1, 2, 3 };
    float* data = storage.data();

    const UInt4 writeAt = (((UInt4 {} + writeCount) & mask) << 2) + laneOffset;
    for (int l = 0; l < numLanes; ++l)
        data[writeAt[l]] = in[l];
    writeCount += 1u;
    const UInt4 count = UInt4 {} + writeCount;

    const Float4 o = phase;
    Float4 f = phase + 0.5f;
    f = f >= 1.0f ? f - 1.0f : f;

    // Rising lanes read at span (1 - phase) + 1, falling ones at span phase + 1; never below 1.
    const Float4 oSweep = rising != 0 ? 1.0f - o : o;
    const Float4 fSweep = rising != 0 ? 1.0f - f : f;
    Float4 delay[2] { span * oSweep + 1.0f, span * fSweep + 1.0f };
    Float4 read[2];

    for (int t = 0; t < 2; ++t)
    {
        Float4 d = delay[t] < 1.0f ? Float4 {} + 1.0f : delay[t];
        // The line's own clamp to [1, length - 2].
        d = d > 1.0f ? d : Float4 {} + 1.0f;
        d = d < maxDelay ? d : maxDelay;
        const Int4 whole = __builtin_convertvector (d, Int4);
        const Float4 frac = d - __builtin_convertvector (whole, Float4);
        const UInt4 at = (count - (UInt4) whole) & mask;
        const UInt4 later4 = (at << 2) + laneOffset;
        const UInt4 earlier4 = (((at - 1u) & mask) << 2) + laneOffset;
        const Float4 later { data[later4[0]], data[later4[1]], data[later4[2]], data[later4[3]] };
        const Float4 earlier { data[earlier4[0]], data[earlier4[1]], data[earlier4[2]], data[earlier4[3]] };
        read[t] = later + (earlier - later) * frac;
    }

    // The taps are half a window apart, so their raised-cosine fades sum to one.
    const Float4 fadeA = 0.5f - 0.5f * sineTurns (o + 0.25f); // cos (2 pi o)
    const Float4 out = read[0] * fadeA + read[1] * (1.0f - fadeA);

    phase += phaseStep;
    phase = phase >= 1.0f ? phase - 1.0f : phase;
    return out;
}

} // namespace skerrows::fx
