#pragma once

// Helpers shared by the effects tests: a deterministic noise source, a spectrum probe and a
// rig that drives the chain the way the engine does (controls at each 800-sample tick, then
// the tick's audio in runs).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/fx/Effects.h"

namespace effectstest
{

constexpr double twoPi = 6.283185307179586;

/** Uniform values in [-1, 1) from a private xorshift32. */
struct Noise
{
    std::uint32_t state = 12345u;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state & 0xFFFFu) / 32768.0f - 1.0f;
    }
};

/** The magnitude of one DFT bin of x[from, to) at frequency f (Goertzel), scaled to a
    sine's amplitude. */
inline double binMagnitude (const std::vector<float>& x, int from, int to, double f, double rate)
{
    const double c = 2.0 * std::cos (twoPi * f / rate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double s0 = x[(size_t) i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (to - from);
}

inline float decibels (float level) { return 20.0f * std::log10 (std::max (level, 1.0e-30f)); }

/** An effects chain at 48 kHz with its synthesized-bus block, run tick by tick. */
struct Rig
{
    static constexpr int tickSamples = 800;

    std::unique_ptr<skerrows::Effects> fx = std::make_unique<skerrows::Effects>();
    skerrows::VoiceBus synthBus;
    skerrows::Effects::TickControls controls;
    float space = 0.0f;
    bool paused = false;

    /** Called before each tick's audio with the tick's index, to fire throws or change things. */
    std::function<void (int)> onTick;

    /** Fills one tick's bus A and bus B; both start zeroed. */
    std::function<void (int tick, float* a, float* b)> source;

    std::vector<float> left, right;

    explicit Rig (double rate = 48000.0)
    {
        fx->prepare (rate);
        synthBus.prepare (rate, 1);
    }

    /** Runs `ticks` ticks; each tick's audio goes through process() in runs whose lengths
        `runLength` picks (a whole tick by default). Appends to left and right. */
    void run (int ticks, const std::function<int()>& runLength = {})
    {
        std::vector<float> a (tickSamples), b (tickSamples), l (tickSamples), r (tickSamples);

        for (int t = 0; t < ticks; ++t)
        {
            fx->setSpace (space);
            fx->setPaused (paused);
            fx->tickControls (controls, synthBus);
            if (onTick)
                onTick (tick);

            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            if (source)
                source (tick, a.data(), b.data());

            for (int done = 0; done < tickSamples;)
            {
                const int n = runLength ? std::clamp (runLength(), 1, tickSamples - done) : tickSamples;
                fx->process (a.data() + done, b.data() + done, l.data() + done, r.data() + done, n);
                done += n;
            }

            left.insert (left.end(), l.begin(), l.end());
            right.insert (right.end(), r.begin(), r.end());
            ++tick;
        }
    }

    int tick = 0;
};

/** The largest |left| or |right| over samples [from, to) of a rig's output. */
inline float peakOf (const Rig& rig, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min (to, rig.left.size()); ++i)
        peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
    return peak;
}

} // namespace effectstest
