#pragma once

#include "engine/dsp/DelayLine.h"

namespace skerrows::fx
{

/** A delay-line pitch shifter: two taps half a window apart sweep the line at the rate that
    shifts the pitch by `ratio`, each faded by a raised cosine over its window. prepare()
    allocates; run() is for the audio thread. */
class Shifter
{
public:
    /** Sizes the line to lineSeconds x rate samples and sets ratio and window (s). */
    void prepare (float rate, float ratio, float window, float lineSeconds);

    /** Silences the line and restarts the window phase without allocating. */
    void reset() noexcept;

    float run (float in) noexcept;

private:
    DelayLine line;
    float ratio = 1.0f;
    float window = 0.1f;
    float phase = 0.0f;
    float rate = 48000.0f;
    float span = 0.0f;       // samples swept per window
    float phaseStep = 0.0f;  // 1 / (window x rate)
};

} // namespace skerrows::fx
