#pragma once

#include <cstdint>

namespace skerrows
{

/** The control block of one voice bus: eight lane gains, the pad pump and the vibrato, each as
    a target and a smoothed value, plus the pad low-pass.

    Lanes are routing classes: 0 pad, 1 plain, 2 filtered, 3 your playing; 4..7 carry no voice.

    The engine keeps two of these: one for the synthesized voices, stepped once per sample, and
    one for the sampled voices, stepped once per 16-sample chunk. prepare() fixes the step.
    The control tick writes the targets; the renderer calls advance() once per step and reads
    the smoothed values. Everything but prepare() is audio-thread only and never allocates.
*/
class VoiceBus
{
public:
    static constexpr int numLanes = 8;
    static constexpr float defaultLaneGain = 1.86f;

    /** Smoothing times in seconds. */
    static constexpr double laneTime = 0.02;
    static constexpr double pumpTime = 0.012;
    static constexpr double vibratoTime = 0.02;

    static constexpr double padCutoffHz = 18000.0;
    static constexpr double padQ = 0.9;

    VoiceBus() noexcept;

    /** Sets the rate and the smoothing step (1 = per sample, 16 = per chunk). Puts every lane,
        target and smoothed, at 1.86; builds the pad low-pass for the rate and clears its state.
        The pump and the vibrato keep their values. Non-positive or non-finite rates are
        replaced by 48000; steps below 1 by 1. */
    void prepare (double sampleRate, int samplesPerStep) noexcept;

    /** Target of a lane; lanes outside 0..7 are ignored, non-finite gains become 0. */
    void setLaneTarget (int lane, float gain) noexcept;

    /** Sets a lane's target and smoothed value at once (no glide). */
    void setLaneNow (int lane, float gain) noexcept;

    /** Target of the pump that multiplies the pad (1 = no dip). */
    void setPumpTarget (float pump) noexcept;

    /** Target of the vibrato in cents; the synthesized voices' pitch ratio target follows as
        2^(cents / 1200). */
    void setVibratoCents (float cents) noexcept;

    /** Moves every smoothed value one step toward its target. */
    void advance() noexcept;

    float laneTarget (int lane) const noexcept     { return isLane (lane) ? laneTargets[lane] : 0.0f; }
    float lane (int lane) const noexcept           { return isLane (lane) ? lanes[lane] : 0.0f; }
    float pumpTarget() const noexcept              { return pumpTargetValue; }
    float pump() const noexcept                    { return pumpValue; }
    float vibratoRatioTarget() const noexcept      { return vibratoRatioTargetValue; }
    float vibratoRatio() const noexcept            { return vibratoRatioValue; }
    float vibratoCentsTarget() const noexcept      { return vibratoCentsTargetValue; }
    float vibratoCents() const noexcept            { return vibratoCentsValue; }
    double sampleRate() const noexcept             { return rate; }

    /** Runs one sample through the pad low-pass (RBJ low-pass, transposed direct form II). */
    float padLowPass (float x) noexcept;

    /** Clears the pad low-pass state (coefficients stay). */
    void resetPadFilter() noexcept;

    /** True while the pad low-pass holds no state: a zero input then gives +0 and leaves it so. */
    bool padFilterAtRest() const noexcept          { return z1 == 0.0f && z2 == 0.0f; }

private:
    static bool isLane (int lane) noexcept { return lane >= 0 && lane < numLanes; }
    /** Designs the pad low-pass for the rate; its coefficients depend on nothing else. */
    void designPadFilter() noexcept;

    float laneTargets[numLanes];
    float lanes[numLanes];
    float pumpTargetValue = 1.0f, pumpValue = 1.0f;
    float vibratoRatioTargetValue = 1.0f, vibratoRatioValue = 1.0f;
    float vibratoCentsTargetValue = 0.0f, vibratoCentsValue = 0.0f;

    double rate = 48000.0;
    float laneCoefficient = 0.0f, pumpCoefficient = 0.0f, vibratoCoefficient = 0.0f;

    // Pad low-pass, normalised by a0.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
};

} // namespace skerrows
