// CPU time of the operator synthesizer per second of 48 kHz audio.
// Arguments: program, sounding voices. Each iteration renders one second in runs of 800
// samples (one control tick at 48 kHz); voices are started once and held. Voices of one
// program go through the vector lanes where the CPU has AVX2; synthSecondScalar keeps them
// on the scalar path.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/synth/Synth.h"

namespace
{
    void renderSecond (benchmark::State& state, bool lanes)
    {
        const int program = (int) state.range (0);
        const int voices = (int) state.range (1);
        constexpr int rate = 48000;
        constexpr int run = 800;

        auto synth = std::make_unique<skerrows::Synth>();
        synth->prepare ((double) rate);
        synth->allowLanes (lanes);
        for (int v = 0; v < voices; ++v)
            synth->start (program, 36 + (v * 7) % 60, 0.7f, v % 4);

        std::vector<float> a ((size_t) run), b ((size_t) run);

        for (auto _ : state)
        {
            for (int done = 0; done < rate; done += run)
            {
                std::fill (a.begin(), a.end(), 0.0f);
                std::fill (b.begin(), b.end(), 0.0f);
                synth->render (a.data(), b.data(), run);
            }
            benchmark::DoNotOptimize (a.data());
            benchmark::DoNotOptimize (b.data());
        }

        state.counters["voices"] = (double) synth->activeVoiceCount();
        state.counters["operators"] = (double) skerrows::kPrograms[program].count;
    }

    void synthSecond (benchmark::State& state)       { renderSecond (state, true); }

    // The same on the scalar path, as on a CPU without AVX2.
    void synthSecondScalar (benchmark::State& state) { renderSecond (state, false); }
}

// Program 89 (warm pad, two operators: saw carrier, sine modulator) and program 55
// (orchestra hit, the four-operator program: band-limited squares).
BENCHMARK (synthSecond)
    ->ArgNames ({ "program", "voices" })
    ->Args ({ 89, 1 })->Args ({ 89, 16 })->Args ({ 89, 64 })
    ->Args ({ 0, 64 })
    ->Args ({ 55, 1 })->Args ({ 55, 16 })->Args ({ 55, 64 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (synthSecondScalar)
    ->ArgNames ({ "program", "voices" })
    ->Args ({ 89, 16 })->Args ({ 55, 16 })
    ->Unit (benchmark::kMillisecond);
