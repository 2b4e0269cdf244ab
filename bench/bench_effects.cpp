// The effects chain alone, fed noise on both buses at three amounts, and a silent tail.
// "realtime" is seconds of 48 kHz audio per second of CPU time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fx/Effects.h"

namespace
{
constexpr int tickSamples = 800; // one control tick at 48 kHz

// Holds a prepared chain with its buffers and noise state. The controls are applied once, in the
// constructor, and stay fixed while runTick advances the audio.
struct ChainRig
{
    std::unique_ptr<skerrows::Effects> fx = std::make_unique<skerrows::Effects>();
    skerrows::VoiceBus synthBus;
    // The other three buffers copy a, so a must stay declared first.
    std::vector<float> a = std::vector<float> (tickSamples), b = a, left = a, right = a;
    std::uint32_t noise = 1u;
    int tick = 0;

    explicit ChainRig (float h)
    {
        fx->prepare (48000.0);
        fx->setSpace (h);
        skerrows::Effects::TickControls controls;
        controls.altitude = 300.0;
        controls.fog = 0.3f;
        fx->tickControls (controls, synthBus);
    }

    void fill (float level)
    {
        for (int i = 0; i < tickSamples; ++i)
        {
            // A xorshift step: the state must never be 0, since 0 would repeat forever.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Maps the low 16 bits to [-1, 1). Both buses get the same noise, b at 0.3 of a's
            // level.
            const float x = (float) (noise & 0xFFFFu) / 32768.0f - 1.0f;
            a[(size_t) i] = level * x;
            b[(size_t) i] = 0.3f * level * x;
        }
    }

    void runTick()
    {
        // Throws on the first tick and every 60th after it, once per second of audio. tick is
        // already incremented in the call, so the first argument starts at 1/7.
        if (tick++ % 60 == 0)
            fx->throwNow ((float) (tick % 7) / 7.0f, 0.9f);
        fx->process (a.data(), b.data(), left.data(), right.data(), tickSamples);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
};

void reportRealtime (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * tickSamples);
    // kIsRate divides the audio seconds by the elapsed time.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * tickSamples / 48000.0,
                                                     benchmark::Counter::kIsRate);
}

void chainAtAmount (benchmark::State& state)
{
    ChainRig rig ((float) state.range (0) / 100.0f);
    rig.fill (0.3f);
    for (int i = 0; i < 120; ++i) // two seconds in: the tails are sounding
        rig.runTick();

    for (auto _ : state)
    {
        // New noise for each tick; generating it is part of the measured time.
        rig.fill (0.3f);
        rig.runTick();
    }
    reportRealtime (state);
}

void chainSilentTail (benchmark::State& state)
{
    ChainRig rig (1.0f);
    rig.fill (0.5f);
    for (int i = 0; i < 120; ++i)
        rig.runTick();
    // Silences the input once, outside the timing, while the periodic throws go on.
    rig.fill (0.0f);

    for (auto _ : state)
        rig.runTick();
    reportRealtime (state);
}
} // namespace

BENCHMARK (chainAtAmount)->ArgName ("amount%")->Arg (0)->Arg (50)->Arg (100);
BENCHMARK (chainSilentTail);
