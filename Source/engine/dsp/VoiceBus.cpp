/*
 * Glides lane gains, pump and vibrato toward their targets by a fixed fraction of the remaining
 * gap per step, and filters pad samples one at a time. Setters replace non-finite input before
 * storing it, and advance() then moves the smoothed values. prepare() comes before any lane
 * setting: it fixes the fractions and the filter coefficients and discards earlier lane gains.
 */
#include "engine/dsp/VoiceBus.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

namespace
{
    // One step covers this share of the gap, so about 63% is closed after `time` seconds: 0.02 s
    // at 48000 steps per second gives about 0.00104.
    float smoothingCoefficient (double time, double stepsPerSecond) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (time * stepsPerSecond)));
    }

    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    // Lands exactly on the target once the remaining gap is negligible, so a glide toward 0
    // does not end in denormals.
    void smoothToward (float& value, float target, float coefficient) noexcept
    {
        value += (target - value) * coefficient;

        if (std::abs (target - value) < 1.0e-20f)
            value = target;
    }
}

VoiceBus::VoiceBus() noexcept
{
    for (int i = 0; i < numLanes; ++i)
        laneTargets[i] = lanes[i] = defaultLaneGain;

    prepare (48000.0, 1);
}

void VoiceBus::prepare (double sampleRate, int samplesPerStep) noexcept
{
    rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    // Steps of 16 samples at 48000 make 3000 per second, so a glide lasts equally long at either
    // step size.
    const double stepsPerSecond = rate / (double) std::max (1, samplesPerStep);

    laneCoefficient = smoothingCoefficient (laneTime, stepsPerSecond);
    pumpCoefficient = smoothingCoefficient (pumpTime, stepsPerSecond);
    vibratoCoefficient = smoothingCoefficient (vibratoTime, stepsPerSecond);

    for (int i = 0; i < numLanes; ++i)
        laneTargets[i] = lanes[i] = defaultLaneGain;

    designPadFilter();
    resetPadFilter();
}

void VoiceBus::setLaneTarget (int laneIndex, float gain) noexcept
{
    if (isLane (laneIndex))
        laneTargets[laneIndex] = finiteOr (gain, 0.0f);
}

void VoiceBus::setLaneNow (int laneIndex, float gain) noexcept
{
    if (isLane (laneIndex))
        laneTargets[laneIndex] = lanes[laneIndex] = finiteOr (gain, 0.0f);
}

void VoiceBus::setPumpTarget (float pumpLevel) noexcept
{
    pumpTargetValue = finiteOr (pumpLevel, 1.0f);
}

void VoiceBus::setVibratoCents (float cents) noexcept
{
    vibratoCentsTargetValue = finiteOr (cents, 0.0f);
    vibratoRatioTargetValue = (float) std::pow (2.0, (double) vibratoCentsTargetValue / 1200.0);
}

void VoiceBus::advance() noexcept
{
    for (int i = 0; i < numLanes; ++i)
        smoothToward (lanes[i], laneTargets[i], laneCoefficient);

    smoothToward (pumpValue, pumpTargetValue, pumpCoefficient);
    // Ratio and cents glide separately, so mid-glide the ratio only approximates 2^(cents / 1200).
    smoothToward (vibratoRatioValue, vibratoRatioTargetValue, vibratoCoefficient);
    smoothToward (vibratoCentsValue, vibratoCentsTargetValue, vibratoCoefficient);
}

float VoiceBus::padLowPass (float x) noexcept
{
    const float y = b0 * x + z1;
    // Needs z2 from the previous sample, so it must run before z2 is replaced.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;

    // Ringing out on silence would otherwise leave the states denormal.
    if (std::abs (z1) < 1.0e-25f) z1 = 0.0f;
    if (std::abs (z2) < 1.0e-25f) z2 = 0.0f;

    return y;
}

void VoiceBus::resetPadFilter() noexcept
{
    z1 = z2 = 0.0f;
}

void VoiceBus::designPadFilter() noexcept
{
    // Keeps the cutoff below half the rate: at 32000 it is 14400, not 18000.
    const double frequency = std::min (padCutoffHz, 0.45 * rate);
    const double omega = 2.0 * 3.14159265358979323846 * frequency / rate;
    const double cosOmega = std::cos (omega);
    const double alpha = std::sin (omega) / (2.0 * padQ);
    const double a0 = 1.0 + alpha;

    // The three b terms sum to 1 + a1 + a2, so a steady input passes at gain 1.
    b0 = (float) ((1.0 - cosOmega) * 0.5 / a0);
    b1 = (float) ((1.0 - cosOmega) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cosOmega / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

} // namespace skerrows
