#pragma once

#include "engine/dsp/DspMath.h"

namespace skerrows
{

/** A feed-forward compressor: a one-pole detector on a level (attack time while rising,
    release time while falling) and a soft-knee gain law with make-up gain. The caller gives
    the level to detect (an absolute value or the larger of two), so one law serves mono and
    linked stereo. Audio thread only. */
class Compressor
{
public:
    struct Settings
    {
        float threshold = 0.0f; // dB
        float knee = 0.0f;      // dB, 0 for a hard knee
        float ratio = 1.0f;
        float makeUp = 1.0f;    // linear
        float attack = 0.001f;  // s
        float release = 0.1f;   // s
    };

    /** Takes the settings and the rate; the detector starts at 0. */
    void prepare (const Settings& settings, double rate) noexcept;

    /** Clears the detector. */
    void reset() noexcept { envelope = 0.0f; }

    /** Feeds one non-negative level into the detector and returns the gain to apply. */
    float run (float level) noexcept
    {
        detect (level);
        return envelope < quietBelow ? quietGain : gainFor (envelope);
    }

    /** Feeds n levels and writes their n gains; the arrays may be the same. The law runs
        four samples at a time, so a block costs far less than n single calls. */
    void run (const float* levels, float* gains, int n) noexcept;

    /** run() in two halves, for a caller that detects inside the loop that makes the levels:
        follow() feeds one level and returns the detector, applyLaw() turns n such detector
        values into their gains in place. follow() for each level, then applyLaw() over them,
        gives what run() gives. */
    float follow (float level) noexcept
    {
        detect (level);
        return envelope;
    }

    void applyLaw (float* detectorLevels, int n) const noexcept;

    /** The static law: the gain for a detector level e >= 0. Levels below 1e-5 or under
        the threshold get the make-up gain alone. */
    Float4 gainFor (Float4 e) const noexcept;
    float gainFor (float e) const noexcept { return gainFor (Float4 {} + e)[0]; }

    float detector() const noexcept { return envelope; }

private:
    void detect (float level) noexcept
    {
        envelope += (level - envelope) * (level > envelope ? attackCoef : releaseCoef);
    }

    Settings s;
    float kneeCurve = 0.0f; // dB of reduction per dB squared into the knee
    float slope = 0.0f;     // dB of reduction per dB above the knee (negative)
    float attackCoef = 1.0f, releaseCoef = 1.0f;
    float envelope = 0.0f;

    // Detector levels below quietBelow lie under the threshold with a margin far wider than
    // the error of log2Positive, so the law gives them exactly quietGain (the make-up gain
    // through the same arithmetic as gainFor) without its log and exp.
    float quietBelow = 0.0f;
    float quietGain = 1.0f;
};

} // namespace skerrows
