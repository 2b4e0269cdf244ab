#include "engine/dsp/Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace skerrows
{

namespace
{
float smoothingCoef (double seconds, double rate) noexcept
{
    return seconds > 0.0 ? (float) (1.0 - std::exp (-1.0 / (seconds * rate))) : 1.0f;
}
} // namespace

void Compressor::prepare (const Settings& settings, double rate) noexcept
{
    s = settings;
    s.ratio = std::max (s.ratio, 1.0f);
    s.knee = std::max (s.knee, 0.0f);
    s.threshold = std::max (s.threshold, -90.0f); // levels under 1e-5 must stay below it
    slope = 1.0f / s.ratio - 1.0f;
    kneeCurve = s.knee > 0.0f ? slope / (2.0f * s.knee) : 0.0f;
    attackCoef = smoothingCoef (s.attack, rate);
    releaseCoef = smoothingCoef (s.release, rate);
    envelope = 0.0f;

    // 0.1 dB under the threshold; any level there has a reduction of exactly zero.
    quietBelow = (float) std::pow (10.0, ((double) s.threshold - 0.1) / 20.0);
    quietGain = gainFor (Float4 {})[0];
}

Float4 Compressor::gainFor (Float4 e) const noexcept
{
    // With l the level in dB, the output level y is l below the threshold T, bends through
    // the knee as l + (1/R - 1)(l - T)^2 / 2K and then rises 1/R dB per dB. Written as the
    // reduction y - l: a quadratic over the clamped depth into the knee plus a line above
    // it, which is the same curve without a branch (and 0 for silence, so M alone).
    e = e > 1.0e-30f ? e : Float4 {} + 1.0e-30f;
    const Float4 l = 6.0205999f * log2Positive (e); // 20 log10 e
    const Float4 over = l - s.threshold;
    Float4 intoKnee = over > 0.0f ? over : Float4 {};
    intoKnee = intoKnee < s.knee ? intoKnee : Float4 {} + s.knee;
    const Float4 beyond = over - s.knee;
    const Float4 aboveKnee = beyond > 0.0f ? beyond : Float4 {};
    const Float4 reduction = kneeCurve * intoKnee * intoKnee + slope * aboveKnee;
    return s.makeUp * exp2Clamped (reduction * 0.16609640f); // 10^(reduction / 20)
}

void Compressor::run (const float* levels, float* gains, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        gains[i] = follow (levels[i]);
    applyLaw (gains, n);
}

void Compressor::applyLaw (float* gains, int n) const noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 e;
        std::memcpy (&e, gains + i, sizeof (e));
        const Int4 quiet = e < quietBelow;
        const Float4 g = (quiet[0] & quiet[1] & quiet[2] & quiet[3]) != 0 ? Float4 {} + quietGain : gainFor (e);
        std::memcpy (gains + i, &g, sizeof (g));
    }

    if (i < n)
    {
        Float4 e {};
        std::memcpy (&e, gains + i, sizeof (float) * (std::size_t) (n - i));
        const Float4 g = gainFor (e);
        std::memcpy (gains + i, &g, sizeof (float) * (std::size_t) (n - i));
    }
}

} // namespace skerrows
