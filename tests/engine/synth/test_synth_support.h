#pragma once

// Helpers shared by the synthesizer tests: hand-made program rows, a rendering rig and
// single-bin spectra.

#include <cmath>
#include <memory>
#include <vector>

#include "engine/synth/Synth.h"

namespace synthtest
{

using skerrows::SynthProgram;

/** An operator that sounds steadily: attack 0, long hold, full sustain. */
inline SynthProgram::Operator steady (int source, int wave, float ratio, float level, float offset = 0.0f)
{
    return { source, wave, ratio, offset, level, 0.0f, 100.0f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 0.0f };
}

inline SynthProgram oneOperator (const SynthProgram::Operator& carrier)
{
    SynthProgram p {};
    p.count = 1;
    p.op[0] = carrier;
    return p;
}

inline SynthProgram twoOperators (const SynthProgram::Operator& carrier, const SynthProgram::Operator& modulator)
{
    SynthProgram p = oneOperator (carrier);
    p.count = 2;
    p.op[1] = modulator;
    return p;
}

/** A prepared synthesizer with bus buffers; render() returns bus A and bus B of n samples. */
struct Rig
{
    explicit Rig (double rate = 48000.0)
    {
        synth = std::make_unique<skerrows::Synth>();
        synth->prepare (rate);
    }

    void render (int n, std::vector<float>& a, std::vector<float>& b, int chunk = 8192)
    {
        a.assign ((size_t) n, 0.0f);
        b.assign ((size_t) n, 0.0f);

        for (int done = 0; done < n; done += chunk)
            synth->render (a.data() + done, b.data() + done, std::min (chunk, n - done));
    }

    std::vector<float> renderA (int n)
    {
        std::vector<float> a, b;
        render (n, a, b);
        return a;
    }

    std::unique_ptr<skerrows::Synth> synth;
};

/** Hann-windowed copy. */
inline std::vector<double> hann (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> w (n);

    for (size_t i = 0; i < n; ++i)
        w[i] = (double) x[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n));

    return w;
}

/** |X(f)|^2 of a (windowed) signal at one frequency, by Goertzel. */
inline double power (const std::vector<double>& x, double frequency, double rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;

    for (double v : x)
    {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

/** The strongest frequency in whole Hz between lo and hi. */
inline int peakFrequency (const std::vector<double>& x, int lo, int hi, double rate)
{
    int best = lo;
    double bestPower = -1.0;

    for (int f = lo; f <= hi; ++f)
    {
        const double p = power (x, (double) f, rate);

        if (p > bestPower)
        {
            bestPower = p;
            best = f;
        }
    }

    return best;
}

} // namespace synthtest
