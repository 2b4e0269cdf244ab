/*
 * Follows the louder side's peak, derives one gain for both sides and applies it to delayed
 * samples, so the gain starts falling before the peak comes out. Peak, gain and both lines carry
 * over between process() calls.
 */
#include "engine/dsp/Limiter.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

void Limiter::prepare (double rate)
{
    aheadSamples = (float) (0.004 * rate);
    // The 8 spare samples keep the delay under the line's limit: at 48000, 192 against 198.
    const int length = (int) (0.004 * rate) + 8;
    aheadLeft.resize (length);
    aheadRight.resize (length);
    peakFall = (float) std::exp (-1.0 / (0.09 * rate));
    downCoef = (float) (1.0 - std::exp (-1.0 / (0.0008 * rate)));
    upCoef = (float) (1.0 - std::exp (-1.0 / (0.02 * rate)));
    reset();
}

void Limiter::reset() noexcept
{
    aheadLeft.clear();
    aheadRight.clear();
    peak = 0.0f;
    gain = 1.0f;
}

void Limiter::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    // The peak and the gain in locals: the output stores could otherwise alias them.
    float held = peak, level = gain;

    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before either output is stored, so buffers can be shared.
        const float left = inLeft[i], right = inRight[i];
        held = std::max (std::max (std::abs (left), std::abs (right)), held * peakFall);
        // A held peak of 1.78 gives 0.5.
        const float target = held > threshold ? threshold / held : 1.0f;
        level += (target - level) * (target < level ? downCoef : upCoef);

        aheadLeft.write (left);
        aheadRight.write (right);
        outLeft[i] = clampTo (level * aheadLeft.read (aheadSamples), -clampLevel, clampLevel);
        outRight[i] = clampTo (level * aheadRight.read (aheadSamples), -clampLevel, clampLevel);
    }

    peak = held;
    gain = level;
}

} // namespace skerrows
