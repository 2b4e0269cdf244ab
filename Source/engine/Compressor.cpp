/*
 * Computes the detector coefficients and the part of the gain law above the threshold. Levels go
 * to decibels, through the curve, and back to a linear gain.
 */
#include "engine/Compressor.h"

#include <algorithm>
#include <cmath>

#include "engine/DspMath.h"

namespace skerrows
{

namespace
{
float smoothingCoef (double seconds, double rate) noexcept
{
    // A time of 0 gives 1, so the detector follows at once; 1 ms at 48000 Hz gives about 0.0206.
    return seconds > 0.0 ? (float) (1.0 - std::exp (-1.0 / (seconds * rate))) : 1.0f;
}
} // namespace

void Compressor::prepare (const Settings& settings, double rate) noexcept
{
    s = settings;
    s.ratio = std::max (s.ratio, 1.0f);
    s.knee = std::max (s.knee, 0.0f);
    kneeStart = std::max (std::pow (10.0f, s.threshold / 20.0f), 1.0e-5f);
    attackCoef = smoothingCoef (s.attack, rate);
    releaseCoef = smoothingCoef (s.release, rate);
    envelope = 0.0f;
}

float Compressor::compressedGain (float e) const noexcept
{
    const float l = 6.0205999f * log2Positive (e); // 20 log10 e
    const float halfKnee = 0.5f * s.knee;
    const float c = s.threshold + halfKnee;
    const float v = l - c;
    float y = l;

    if (s.knee > 0.0f && std::abs (v) <= halfKnee)
    {
        const float over = l - s.threshold;
        // The knee spans threshold to threshold + knee. With -20, 10 and ratio 4, an input of -10
        // dB gives -13.75 here, and the straight line below starts from that same value.
        y = l + (1.0f / s.ratio - 1.0f) * over * over / (2.0f * s.knee);
    }
    else if (v > 0.0f)
    {
        y = c + v / s.ratio;
    }

    return s.makeUp * exp2Clamped ((y - l) * 0.16609640f); // 10^((y - l) / 20)
}

} // namespace skerrows
