/*
 * Renders a span of one operator: per sample it works out the envelope, the pitch glide and the
 * oscillator, and adds the product into the caller's buffer. render() chooses the wave once per
 * span and hands over to the renderShape instance for it, so the sample loop has no wave switch.
 * That instance reads phase, frequency, envelope and age from the operator, advances them and
 * writes them back at the end, which is how successive spans join without a click. Both modulation
 * inputs must be complete for the span before the call.
 */
#include "engine/synth/SynthOperator.h"

namespace skerrows
{

namespace
{
    enum class Shape { sine, triangle, saw, square, fourHarmonic, noise, metallic };

    /** Linear interpolation in a 2049-entry period table; phase is in [0, 1). */
    inline float periodLookup (const float* table, double phase) noexcept
    {
        // Multiplying by 2048 is exact, so a phase below 1 gives an index of at most 2047 and the
        // entry after it is at most the closing one, 2048. A phase of exactly 1 would read past
        // the table.
        const double position = phase * (double) WaveTables::periodLength;
        const int index = (int) position;
        const float fraction = (float) (position - (double) index);
        const float a = table[index];
        return a + (table[index + 1] - a) * fraction;
    }

    template <Shape shape>
    void renderShape (SynthOperator& o, const WaveTables& tables, bool released, const float* vibrato,
                      const float* frequencyIn, const float* amplitudeIn, float* dest, int n,
                      const SynthOperator::Clock& clock) noexcept
    {
        // The state lives in locals for the span so it can stay in registers.
        double phase = o.phase;
        float frequency = o.frequency;
        float envelope = o.envelope;
        float age = o.age;

        const float glideTarget = o.glideTarget, glideCoefficient = o.glideCoefficient;
        const float peak = o.peak, sustain = o.sustain, attack = o.attack, holdEnd = o.holdEnd;
        const float decayCoefficient = o.decayCoefficient, releaseCoefficient = o.releaseCoefficient;
        const float delta = clock.delta;
        const double inverseRate = clock.inverseRate;

        // The computed waves get no table; their branches below never touch the pointer.
        const float* table = shape == Shape::sine          ? tables.sine.data()
                           : shape == Shape::fourHarmonic  ? tables.fourHarmonic.data()
                           : shape == Shape::noise         ? tables.noise.data()
                           : shape == Shape::metallic      ? tables.metallic.data()
                                                           : nullptr;

        // The envelope is taken before age advances, so an attack begins at exactly 0, while the
        // frequency has already made one glide step when the first sample sounds.
        for (int i = 0; i < n; ++i)
        {
            // Release is tested first and falls from the current level, so a note let go during
            // its attack does not jump to the peak. The division cannot meet a zero attack,
            // because age starts at 0 and must be below it. With attack 0.01, age 0.0025 and peak
            // 0.8 the envelope is 0.2.
            if (released)
                envelope += (0.0f - envelope) * releaseCoefficient;
            else if (age < attack)
                envelope = age / attack * peak;
            else if (age < holdEnd)
                envelope = peak;
            else
                envelope += (sustain - envelope) * decayCoefficient;

            // An exponential fall toward 0 would otherwise end in denormals and stay there.
            if (std::abs (envelope) < SynthOperator::denormalFloor)
                envelope = 0.0f;

            age += delta;

            // A coefficient of 0 means no glide; 1 lands on the target in one step.
            if (glideCoefficient > 0.0f)
                frequency += (glideTarget - frequency) * glideCoefficient;

            double value;

            if constexpr (shape == Shape::noise || shape == Shape::metallic)
            {
                constexpr double length = (double) WaveTables::longTableSize;

                // The position moves in table entries, not cycles: at 44100 Hz, a 440 Hz operator
                // with vibrato 1 advances one entry per sample and an 880 Hz one two. The
                // frequency input is added in the same unit, so it must arrive already divided by
                // 440.
                phase += (double) clock.noiseStep * ((double) frequencyIn[i] + (double) vibrato[i] * (double) frequency / 440.0);
                // Wraps either way, 22051.5 to 1.5 and -0.5 to 22049.5. The negated test also lets
                // NaN in, which a plain out-of-range test would miss.
                if (! (phase >= 0.0 && phase < length))
                    phase -= length * std::floor (phase / length);

                // Floor modulo of a tiny negative position rounds to the length itself; NaN stays NaN.
                if (! (phase >= 0.0 && phase < length))
                    phase = 0.0;

                const int index = (int) phase;
                // The long tables have no closing entry, so the last one interpolates toward entry
                // 0.
                const int next = index + 1 < WaveTables::longTableSize ? index + 1 : 0;
                const float fraction = (float) (phase - (double) index);
                const float a = table[index];
                value = a + (table[next] - a) * fraction;
            }
            else
            {
                // Vibrato scales only the operator's own frequency; modulation is added afterwards
                // in Hz. Deep modulation can make the increment negative, and the phase then runs
                // backwards.
                const double increment = ((double) frequency * (double) vibrato[i] + (double) frequencyIn[i]) * inverseRate;
                phase = SynthOperator::wrapPhase (phase + increment);

                // frac() of a tiny negative value rounds up to 1.0, the entry past the period; NaN fails too.
                if (! (phase >= 0.0 && phase < 1.0))
                    phase = 0.0;

                if constexpr (shape == Shape::sine || shape == Shape::fourHarmonic)
                {
                    value = periodLookup (table, phase);
                }
                else if constexpr (shape == Shape::triangle)
                {
                    // Starts at 0, reaches 1 at phase 0.25, crosses 0 at 0.5 and reaches -1 at
                    // 0.75.
                    value = phase < 0.25 ? 4.0 * phase
                          : phase < 0.75 ? 2.0 - 4.0 * phase
                                         : 4.0 * phase - 4.0;
                }
                else if constexpr (shape == Shape::saw)
                {
                    // The half turn makes the saw start at 0 and puts its jump at phase 0.5. On
                    // the jump t is 0 and blep gives -1, so the value is -1 + 1 = 0, midway. The
                    // step width needs the magnitude, since blep returns 0 for a negative
                    // increment.
                    const double t = SynthOperator::halfTurn (phase);
                    value = 2.0 * t - 1.0 - SynthOperator::blep (t, std::abs (increment));
                }
                else
                {
                    const double d = std::abs (increment);
                    // The rise at phase 0 and the fall at 0.5 are smoothed separately; the half
                    // turn brings the fall to 0, where blep expects a discontinuity.
                    value = (phase < 0.5 ? 1.0 : -1.0) + SynthOperator::blep (phase, d)
                          - SynthOperator::blep (SynthOperator::halfTurn (phase), d);
                }
            }

            // Amplitude modulation is added to the envelope, not multiplied by it, so it can make
            // an operator sound even at envelope 0. The output accumulates because several
            // operators may share one destination.
            dest[i] += (float) value * (envelope + amplitudeIn[i]);
        }

        o.phase = phase;
        o.frequency = frequency;
        o.envelope = envelope;
        o.age = age;
    }
}

void SynthOperator::render (const WaveTables& tables, bool released, const float* vibrato, const float* frequencyIn,
                            const float* amplitudeIn, float* dest, int n, const Clock& clock) noexcept
{
    switch (wave)
    {
        case synthwave::sine:         renderShape<Shape::sine> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock); break;
        case synthwave::triangle:     renderShape<Shape::triangle> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock); break;
        case synthwave::saw:          renderShape<Shape::saw> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock); break;
        case synthwave::square:       renderShape<Shape::square> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock); break;
        case synthwave::noise:        renderShape<Shape::noise> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock); break;
        default:
            // Wave 7 plays as metallic, and 4 or a negative number as fourHarmonic.
            // SynthVoice::start splits the waves at the same point when it scales modulation
            // depth, so the two must change together.
            if (wave > synthwave::noise)
                renderShape<Shape::metallic> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock);
            else
                renderShape<Shape::fourHarmonic> (*this, tables, released, vibrato, frequencyIn, amplitudeIn, dest, n, clock);
            break;
    }
}

} // namespace skerrows
