/*
 * Computes the wave tables from sines and a seeded generator. Noise and metallic draw from one
 * generator in turn, so changing the number or order of draws changes everything after them.
 */
#include "engine/synth/WaveTables.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

namespace
{
    /** The tables' own xorshift32 (13, 17, 5); a draw is (state AND 0xFFFFFF) / 2^24. */
    struct TableRandom
    {
        // Must not be 0: the shifts and XORs would then yield 0 for ever.
        std::uint32_t state;

        double draw() noexcept
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (double) (state & 0xFFFFFFu) / 16777216.0;
        }
    };
}

void WaveTables::build()
{
    sine.resize ((size_t) periodTableSize);
    fourHarmonic.resize ((size_t) periodTableSize);
    noise.resize ((size_t) longTableSize);
    metallic.resize ((size_t) longTableSize);

    // The sums stay in double until the largest magnitude is known, then are scaled to peak at 1.
    std::vector<double> harmonics ((size_t) periodTableSize);
    double largest = 0.0;

    for (int k = 0; k < periodTableSize; ++k)
    {
        // The last k equals periodLength, a full turn, so the closing entry repeats the first up
        // to rounding.
        const double a = twoPi * (double) k / (double) periodLength;
        sine[(size_t) k] = (float) std::sin (a);

        const double g = std::sin (a) + std::sin (2.0 * a) + std::sin (3.0 * a) + std::sin (4.0 * a);
        harmonics[(size_t) k] = g;
        largest = std::max (largest, std::abs (g));
    }

    for (int k = 0; k < periodTableSize; ++k)
        fourHarmonic[(size_t) k] = (float) (harmonics[(size_t) k] / largest);

    TableRandom random { noiseSeed };

    for (auto& value : noise)
        value = (float) (2.0 * random.draw() - 1.0);

    // The metallic pairs continue the same generator after the noise table.
    std::vector<double> sum ((size_t) longTableSize, 0.0);

    for (int pair = 0; pair < metallicPairs; ++pair)
    {
        // Separate statements fix the order of the two draws.
        const double r1 = 1.0 + 10.0 * random.draw();
        const double r2 = 1.0 + 10.0 * random.draw();
        // Each ratio lies in 1 to 11, and a ratio of 2 makes 880 cycles across the table.
        const double w1 = twoPi * 440.0 * r1 / (double) longTableSize;
        const double w2 = twoPi * 440.0 * r2 / (double) longTableSize;

        for (int k = 0; k < longTableSize; ++k)
            sum[(size_t) k] += 0.125 * std::sin (w1 * (double) k) * std::sin (w2 * (double) k);
    }

    for (int k = 0; k < longTableSize; ++k)
        metallic[(size_t) k] = (float) sum[(size_t) k];

    built = true;
}

} // namespace skerrows
