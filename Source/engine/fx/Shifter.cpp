/*
 * Each sample is written to the line, read back at two moving delays and crossfaded; then the
 * phase both taps share advances by the step prepare() derived.
 */
#include "engine/fx/Shifter.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/DspMath.h"

namespace skerrows::fx
{

void Shifter::prepare (float sampleRate, float newRatio, float newWindow, float lineSeconds)
{
    rate = sampleRate;
    ratio = newRatio;
    window = newWindow;
    line.resize ((int) (lineSeconds * rate));
    span = rate * window * std::abs (1.0f - ratio);
    phaseStep = 1.0f / (window * rate);
    reset();
}

void Shifter::reset() noexcept
{
    line.clear();
    phase = 0.0f;
}

float Shifter::run (float in) noexcept
{
    line.write (in);

    const float o = phase;
    float f = phase + 0.5f;
    if (f >= 1.0f)
        f -= 1.0f;

    float delayA, delayB;

    // A shrinking delay raises the pitch: ratio 2, a 0.1 s window and 48 kHz give span 4800, so
    // the delay loses one sample per sample.
    if (ratio > 1.0f)
    {
        delayA = std::max (span * (1.0f - o) + 1.0f, 1.0f);
        delayB = std::max (span * (1.0f - f) + 1.0f, 1.0f);
    }
    else
    {
        delayA = std::max (span * o + 1.0f, 1.0f);
        delayB = std::max (span * f + 1.0f, 1.0f);
    }

    // The taps are half a window apart, so their raised-cosine fades sum to one.
    const float fadeA = 0.5f - 0.5f * sineTurns (o + 0.25f); // cos (2 pi o)
    // Tap A's weight is 0 at phase 0, which hides the jump of its delay across the span.
    const float out = line.read (delayA) * fadeA + line.read (delayB) * (1.0f - fadeA);

    phase += phaseStep;
    if (phase >= 1.0f)
        phase -= 1.0f;

    return out;
}

} // namespace skerrows::fx
