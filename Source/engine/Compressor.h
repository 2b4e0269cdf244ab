#pragma once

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
        envelope += (level - envelope) * (level > envelope ? attackCoef : releaseCoef);
        return gainFor (envelope);
    }

    /** The static law: the gain for a detector level e. Levels below 1e-5 or under the
        threshold get the make-up gain alone. */
    float gainFor (float e) const noexcept
    {
        // Under the threshold the output level equals the input level: no logarithms.
        return e >= kneeStart ? compressedGain (e) : s.makeUp;
    }

    float detector() const noexcept { return envelope; }

private:
    float compressedGain (float e) const noexcept;

    Settings s;
    float kneeStart = 0.0f; // the threshold as a linear level: below it the law is flat
    float attackCoef = 1.0f, releaseCoef = 1.0f;
    float envelope = 0.0f;
};

} // namespace skerrows
