#pragma once

#include <cmath>
#include <cstdint>

#include "engine/synth/SynthProgram.h"
#include "engine/synth/WaveTables.h"

namespace skerrows
{

/** The running state of one operator of a synthesized voice. Audio thread only.

    An operator renders a span of samples at a time: its modulators (which always sit at
    higher indices) have already rendered the same span into its frequency and amplitude
    input buffers, so the result is the same as running every operator sample by sample. */
struct SynthOperator
{
    enum Route : std::int32_t
    {
        toVoice = 0,
        toFrequency = 1,
        toAmplitude = 2,
        nowhere = 3     // a malformed record whose target is not a lower operator
    };

    std::int32_t wave = 0;
    std::int32_t route = toVoice;
    std::int32_t target = -1;
    double phase = 0.0;            // cycles 0..1 for waves 0..4, table position for 5 and 6
    float frequency = 0.0f;        // Hz, current
    float glideTarget = 0.0f;
    float glideCoefficient = 0.0f;
    float envelope = 0.0f;
    float peak = 0.0f;
    float sustain = 0.0f;          // absolute
    float attack = 0.0f;
    float holdEnd = 0.0f;
    float decayCoefficient = 1.0f;
    float releaseCoefficient = 1.0f;
    float age = 0.0f;

    /** Envelope magnitudes below this (about -480 dB) are taken as silence. */
    static constexpr float denormalFloor = 1.0e-24f;

    /** Per-rate constants a voice passes to every operator. */
    struct Clock
    {
        double inverseRate;    // 1 / rate
        float delta;           // 1 / rate as f32, the envelope's step
        float noiseStep;       // 44100 / rate
    };

    /** Renders n samples: per sample the envelope, the glide and the oscillator, then
        dest[i] += value * (envelope + amplitudeIn[i]). vibrato[i] is the pitch ratio w,
        frequencyIn[i] the summed frequency modulation in Hz. No table is ever read outside
        its bounds, whatever the inputs. */
    void render (const WaveTables& tables, bool released, const float* vibrato, const float* frequencyIn,
                 const float* amplitudeIn, float* dest, int n, const Clock& clock) noexcept;

    /** One-pole coefficient for a time constant in seconds; 1 (an instant step) for times <= 0. */
    static float coefficientFor (double seconds, double rate) noexcept
    {
        return seconds > 0.0 ? (float) (1.0 - std::exp (-1.0 / (seconds * rate))) : 1.0f;
    }

    /** The band-limiting step around a discontinuity at t = 0 for an increment d. */
    static double blep (double t, double d) noexcept
    {
        if (d <= 0.0)
            return 0.0;

        if (t < d)
        {
            const double x = t / d;
            return 2.0 * x - x * x - 1.0;
        }

        if (t > 1.0 - d)
        {
            const double x = (t - 1.0) / d;
            return x * x + 2.0 * x + 1.0;
        }

        return 0.0;
    }

    /** x - floor(x), bit for bit, without a library call on the common path. */
    static double fractional (double x) noexcept
    {
        if (! (x > -9.0e15 && x < 9.0e15))
            return x - std::floor (x);   // huge, infinite or NaN

        double whole = (double) (std::int64_t) x;
        if (whole > x)
            whole -= 1.0;
        return x - whole;
    }

    /** frac(x), bit for bit, cheaply when x is within one turn of [0, 1). */
    static double wrapPhase (double x) noexcept
    {
        if (x >= 1.0)
            return x < 2.0 ? x - 1.0 : fractional (x);
        if (x < 0.0)
            return x >= -1.0 ? x + 1.0 : fractional (x);
        return x;
    }

    /** frac(t + 0.5) for t already in [0, 1). */
    static double halfTurn (double t) noexcept
    {
        const double u = t + 0.5;
        return u >= 1.0 ? u - 1.0 : u;
    }
};

} // namespace skerrows
