#include "engine/dsp/Limiter.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

void Limiter::prepare (double rate)
{
    aheadSamples = (float) (0.004 * rate);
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

void Limiter::process (float& left, float& right) noexcept
{
    peak = std::max (std::max (std::abs (left), std::abs (right)), peak * peakFall);
    const float target = peak > threshold ? threshold / peak : 1.0f;
    gain += (target - gain) * (target < gain ? downCoef : upCoef);

    aheadLeft.write (left);
    aheadRight.write (right);
    left = clampTo (gain * aheadLeft.read (aheadSamples), -clampLevel, clampLevel);
    right = clampTo (gain * aheadRight.read (aheadSamples), -clampLevel, clampLevel);
}

} // namespace skerrows
