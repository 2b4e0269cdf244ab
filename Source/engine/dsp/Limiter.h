#pragma once

#include "engine/dsp/DelayLine.h"

namespace skerrows
{

/** The stereo look-ahead limiter at the end of the chain: a peak hold with a 90 ms fall
    sets a gain toward 0.89 / peak (0.8 ms down, 20 ms up), applied to the signal 4 ms
    late, then a hard clamp at +-0.98. prepare() allocates; process() is for the audio
    thread. */
class Limiter
{
public:
    static constexpr float threshold = 0.89f;
    static constexpr float clampLevel = 0.98f;

    void prepare (double rate);

    /** Empties the look-ahead, the peak and sets the gain to 1, without allocating. */
    void reset() noexcept;

    /** n samples of each side in, n out; an output may be its own input. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

private:
    DelayLine aheadLeft, aheadRight;
    float aheadSamples = 0.0f;
    float peakFall = 0.0f;
    float downCoef = 1.0f, upCoef = 1.0f;
    float peak = 0.0f;
    float gain = 1.0f;
};

} // namespace skerrows
