#pragma once

#include <cmath>
#include <cstdint>

#include "engine/SynthProgram.h"
#include "engine/WaveTables.h"

namespace skerrows
{

/** The running state of one operator of a synthesized voice. Audio thread only. */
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
    float frequencyInput = 0.0f;   // summed per sample by the modulators
    float amplitudeInput = 0.0f;

    /** Envelope magnitudes below this (about -480 dB) are taken as silence. */
    static constexpr float denormalFloor = 1.0e-24f;

    /** Per-rate constants a voice passes to every operator. */
    struct Clock
    {
        double inverseRate;    // 1 / rate
        float delta;           // 1 / rate as f32, the envelope's step
        float noiseStep;       // 44100 / rate
    };

    /** One sample: envelope, glide, oscillator. Returns value * (envelope + amplitude input)
        and clears both inputs. w is the vibrato ratio (1 when the voice does not follow it). */
    inline float run (const WaveTables& tables, bool released, float w, const Clock& clock) noexcept;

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

private:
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

    /** frac(t + 0.5) for t already in [0, 1). */
    static double halfTurn (double t) noexcept
    {
        const double u = t + 0.5;
        return u >= 1.0 ? u - 1.0 : u;
    }

    /** Linear interpolation in a 2049-entry period table; phase is already in [0, 1). */
    static float periodLookup (const std::vector<float>& table, double phaseNow) noexcept
    {
        const double position = phaseNow * (double) WaveTables::periodLength;
        const int index = (int) position;
        const float fraction = (float) (position - (double) index);
        const float a = table[(size_t) index];
        return a + (table[(size_t) index + 1] - a) * fraction;
    }
};

inline float SynthOperator::run (const WaveTables& tables, bool released, float w, const Clock& clock) noexcept
{
    if (released)
        envelope += (0.0f - envelope) * releaseCoefficient;
    else if (age < attack)
        envelope = age / attack * peak;
    else if (age < holdEnd)
        envelope = peak;
    else
        envelope += (sustain - envelope) * decayCoefficient;

    // An exponential fall toward 0 would otherwise end in denormals and stay there.
    if (std::abs (envelope) < denormalFloor)
        envelope = 0.0f;

    age += clock.delta;

    if (glideCoefficient > 0.0f)
        frequency += (glideTarget - frequency) * glideCoefficient;

    double value = 0.0;

    if (wave <= synthwave::fourHarmonic)
    {
        const double increment = ((double) frequency * (double) w + (double) frequencyInput) * clock.inverseRate;
        phase = fractional (phase + increment);

        // frac() of a tiny negative value rounds up to 1.0; NaN fails both tests.
        if (! (phase >= 0.0 && phase < 1.0))
            phase = 0.0;

        const double d = std::abs (increment);

        switch (wave)
        {
            case synthwave::sine:
                value = periodLookup (tables.sine, phase);
                break;

            case synthwave::triangle:
                value = phase < 0.25 ? 4.0 * phase
                      : phase < 0.75 ? 2.0 - 4.0 * phase
                                     : 4.0 * phase - 4.0;
                break;

            case synthwave::saw:
            {
                const double t = halfTurn (phase);
                value = 2.0 * t - 1.0 - blep (t, d);
                break;
            }

            case synthwave::square:
                value = (phase < 0.5 ? 1.0 : -1.0) + blep (phase, d) - blep (halfTurn (phase), d);
                break;

            default:
                value = periodLookup (tables.fourHarmonic, phase);
                break;
        }
    }
    else
    {
        constexpr double length = (double) WaveTables::longTableSize;

        phase += (double) clock.noiseStep * ((double) frequencyInput + (double) w * (double) frequency / 440.0);
        if (! (phase >= 0.0 && phase < length))
            phase -= length * std::floor (phase / length);

        if (! (phase >= 0.0 && phase < length))
            phase = 0.0;

        const auto& table = wave == synthwave::noise ? tables.noise : tables.metallic;
        const int index = (int) phase;
        const int next = index + 1 < WaveTables::longTableSize ? index + 1 : 0;
        const float fraction = (float) (phase - (double) index);
        const float a = table[(size_t) index];
        value = a + (table[(size_t) next] - a) * fraction;
    }

    const float out = (float) value * (envelope + amplitudeInput);
    frequencyInput = 0.0f;
    amplitudeInput = 0.0f;
    return out;
}

} // namespace skerrows
