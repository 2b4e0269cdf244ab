// CPU time of the sampled voices per second of 48 kHz audio.
// Arguments: sounding voices (8, 32, 96), filter (0 off, 1 on with a moving cutoff).
// Each iteration renders one second in runs of 800 samples (one control tick at 48 kHz)
// from a bank written here: looped 44.1 kHz sines, so every voice resamples.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/sampler/Sampler.h"
#include "engine/dsp/VoiceBus.h"

namespace
{
    // Writes a complete one-zone bank into memory: header words, a program table, the zone, then
    // 16-bit samples. The filter flag changes only the cutoff, the resonance and the modulation
    // depth, so both variants play the same wave through the same loop.
    std::vector<unsigned char> benchBank (bool filter)
    {
        using skerrows::SampleBank;
        namespace vltb = skerrows::vltb;

        constexpr std::uint32_t length = 44100;
        skerrows::SampleZone z;
        z.start = 0;
        z.end = length;
        z.loopStart = 100;
        z.loopEnd = length - 100;
        z.loopMode = 1;
        z.sampleRate = 44100.0f;
        z.volAttack = 0.005f;
        z.volHold = 100.0f;
        z.volDecay = 1.0f;
        z.volRelease = 0.3f;
        z.vibLfoDelay = 0.1f;
        z.vibLfoFreq = 5.0f;
        z.vibLfoToPitch = 12.0f;
        z.filterCutoff = filter ? 9000.0f : 13500.0f;
        z.filterQ = filter ? 3.0f : 0.0f;
        z.modLfoFreq = 2.0f;
        z.modLfoToFilter = filter ? 1200.0f : 0.0f;

        // The vector starts zero-filled, and the header and table words not written below rely on
        // that.
        std::vector<unsigned char> out (vltb::zonesOffset + vltb::zoneBytes + 2 * length);
        SampleBank::writeU32 (vltb::magic, out.data());
        SampleBank::writeU32 (vltb::version, out.data() + 4);
        SampleBank::writeU32 (vltb::programCount, out.data() + 8);
        SampleBank::writeU32 (1, out.data() + 12);
        SampleBank::writeU32 (length, out.data() + 16);
        for (int p = 0; p < 128; ++p)
            SampleBank::writeU32 (1, out.data() + 24 + 8 * p);   // every program: zone 0
        SampleBank::writeZone (z, out.data() + vltb::zonesOffset);
        for (std::uint32_t i = 0; i < length; ++i)
        {
            // 220.5 Hz at 44100 Hz makes one cycle exactly 200 samples long, and the peak of 12000
            // fits a signed 16-bit value.
            const auto s = (std::int16_t) std::lround (12000.0 * std::sin (6.283185307179586 * 220.5 * i / 44100.0));
            // Stored low byte first; the unsigned cast makes the shift well defined for negative
            // samples.
            out[vltb::zonesOffset + vltb::zoneBytes + 2 * i] = (unsigned char) ((std::uint16_t) s & 0xFF);
            out[vltb::zonesOffset + vltb::zoneBytes + 2 * i + 1] = (unsigned char) ((std::uint16_t) s >> 8);
        }
        return out;
    }

    void sampledSecond (benchmark::State& state)
    {
        const int voices = (int) state.range (0);
        const bool filter = state.range (1) != 0;
        constexpr int rate = 48000;
        constexpr int run = 800;

        // Declared before the sampler and so destroyed after it, which keeps the attached bytes
        // valid for the sampler's whole life.
        const auto bank = benchBank (filter);
        auto sampler = std::make_unique<skerrows::Sampler>();
        skerrows::VoiceBus bus;
        bus.prepare (rate, 16);
        sampler->prepare (rate);
        sampler->attach (bank.data(), bank.size());
        // The third argument steps by 7 within 36 to 95 and takes 60 different values before
        // repeating, so only the 96-voice case has duplicates. The last argument cycles through 0
        // to 3.
        for (int v = 0; v < voices; ++v)
            sampler->start (v + 1, 0, 36 + (v * 7) % 60, 100, 0.8f, v % 4);

        std::vector<float> a ((size_t) run), b ((size_t) run);
        for (auto _ : state)
        {
            // 48000 / 800 gives 60 runs per iteration.
            for (int done = 0; done < rate; done += run)
            {
                // Clearing both buffers before each run keeps earlier output out of the next one.
                // The cost is small but counts in the measured time.
                std::fill (a.begin(), a.end(), 0.0f);
                std::fill (b.begin(), b.end(), 0.0f);
                sampler->render (a.data(), b.data(), run, bus);
            }
            benchmark::DoNotOptimize (a.data());
            benchmark::DoNotOptimize (b.data());
        }

        // Read after the timing loop, so voices that stopped during the run show up as a lower
        // count.
        state.counters["voices"] = (double) sampler->activeVoiceCount();
    }
}

BENCHMARK (sampledSecond)
    ->ArgNames ({ "voices", "filter" })
    ->Args ({ 8, 0 })->Args ({ 32, 0 })->Args ({ 96, 0 })
    ->Args ({ 8, 1 })->Args ({ 32, 1 })->Args ({ 96, 1 })
    ->Unit (benchmark::kMillisecond);
