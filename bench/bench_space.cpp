// The space chain's stages one at a time, each fed noise in the blocks the chain runs them in,
// at 48 kHz: items are samples, so "items_per_second" inverts to the time per sample. Where a
// stage has an AVX2 path, argument 1 takes it and 0 the scalar path.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Limiter.h"
#include "engine/dsp/ScopedFlushToZero.h"
#include "engine/fx/Effects.h"
#include "engine/fx/ReverbBank.h"
#include "engine/fx/ShifterBank.h"

namespace
{
constexpr float rate = 48000.0f;
// Divisible by 64, so the stages that step by 64 cover the run in 75 blocks with nothing left
// over.
constexpr int samples = 4800; // one run of a stage: 0.1 s

// A repeatable xorshift source with values in [-0.3, 0.3). Each benchmark starts its own from
// state 1, so runs see the same input; a state of 0 would stay 0.
struct Noise
{
    std::uint32_t state = 1u;

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return 0.3f * ((float) (state & 0xFFFFu) / 32768.0f - 1.0f);
    }
};

// n must be the number of samples one iteration really processes, or the time per sample comes out
// wrong.
void perSample (benchmark::State& state, int n)
{
    state.SetItemsProcessed (state.iterations() * n);
}

// Prepares four reverbs with different settings in one bank and then permits or forbids the wide
// path. The rate can differ from the 48 kHz default, which reverbReads uses to vary it.
std::unique_ptr<skerrows::fx::ReverbBank> makeReverbs (bool wide, float at = rate)
{
    auto bank = std::make_unique<skerrows::fx::ReverbBank>();
    const skerrows::fx::ReverbBank::Settings settings[] { { 3.4f, 0.35f, 1 }, { 6.5f, 0.75f, 2 },
                                                          { 4.4f, 0.9f, 3 }, { 0.5f, 0.6f, 4 } };
    bank->prepare (at, settings);
    bank->allowWidePath (wide);
    return bank;
}

// Noise for the four reverbs, interleaved as one group of four floats per sample.
struct ReverbInput
{
    std::vector<float> in = std::vector<float> (4 * samples);

    ReverbInput()
    {
        Noise noise;
        for (auto& x : in)
            x = noise.next();
    }

    // i counts samples, not floats, and the caller must keep i + block within the run. The pointer
    // is valid only while this object lives.
    const float (*at (int i) const)[4] { return reinterpret_cast<const float (*)[4]> (in.data() + 4 * i); }
};

// The reverb bank as the chain runs it: outputs, then inputs, a block at a time.
void reverbBank (benchmark::State& state)
{
    // Keeps decaying tails from reaching denormal values, which many processors handle far more
    // slowly.
    skerrows::ScopedFlushToZero noDenormals;
    auto bank = makeReverbs (state.range (0) != 0);
    const ReverbInput input;
    // The block size comes from the bank, so the loop runs whole blocks only and the item count
    // below leaves out the remainder.
    const int block = bank->blockLimit();
    float left[skerrows::fx::ReverbBank::maxBlock][4], right[skerrows::fx::ReverbBank::maxBlock][4];

    for (auto _ : state)
        for (int i = 0; i + block <= samples; i += block)
        {
            // Outputs are read before the block's inputs are written, the order in which the chain
            // uses the bank.
            bank->readOutputs (block, left, right);
            bank->writeInputs (block, input.at (i));
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    perSample (state, samples / block * block);
}

// Only the reads, the damping and the mix (the lines hold the last noise written).
void reverbReads (benchmark::State& state)
{
    skerrows::ScopedFlushToZero noDenormals;
    // The second argument is the sample rate given to the bank; the number of samples per
    // iteration does not change with it.
    auto bank = makeReverbs (state.range (0) != 0, (float) state.range (1));
    const ReverbInput input;
    const int block = bank->blockLimit();
    float left[skerrows::fx::ReverbBank::maxBlock][4], right[skerrows::fx::ReverbBank::maxBlock][4];
    // An untimed pass that puts noise into the lines, so the timed reads work on signal instead of
    // the initial contents.
    for (int i = 0; i + block <= samples; i += block)
    {
        bank->readOutputs (block, left, right);
        bank->writeInputs (block, input.at (i));
    }

    for (auto _ : state)
        for (int i = 0; i + block <= samples; i += block)
        {
            bank->readOutputs (block, left, right);
            benchmark::DoNotOptimize (left);
        }
    perSample (state, samples / block * block);
}

// Only the all-passes and the line writes.
void reverbWrites (benchmark::State& state)
{
    skerrows::ScopedFlushToZero noDenormals;
    auto bank = makeReverbs (state.range (0) != 0);
    const ReverbInput input;
    const int block = bank->blockLimit();

    // No outputs are read here, so the bank's state advances through its inputs alone.
    for (auto _ : state)
        for (int i = 0; i + block <= samples; i += block)
            bank->writeInputs (block, input.at (i));
    perSample (state, samples / block * block);
}

void shifterBank (benchmark::State& state)
{
    skerrows::ScopedFlushToZero noDenormals;
    skerrows::fx::ShifterBank bank;
    const skerrows::fx::ShifterBank::Settings settings[] { { 2.0f, 0.12f, 0.17f }, { 1.5f, 0.09f, 0.14f },
                                                           { 0.5f, 0.14f, 0.19f }, { 1.0f, 0.1f, 0.0f } };
    bank.prepare (rate, settings);
    bank.allowWidePath (state.range (0) != 0);
    // One Float4 carries a sample for each of the four shifters. The fourth lane is fed silence
    // but is still processed.
    std::vector<skerrows::Float4> in (samples), out (samples);
    Noise noise;
    for (auto& x : in)
        x = skerrows::Float4 { noise.next(), noise.next(), noise.next(), 0.0f };

    for (auto _ : state)
    {
        for (int i = 0; i < samples; i += 64)
            bank.run (in.data() + i, out.data() + i, 64);
        benchmark::DoNotOptimize (out.data());
    }
    // Each group of four lanes counts as one item, so the time per item covers all four shifters.
    perSample (state, samples);
}

// The chain's ten second-order sections, each over the whole run (they run one per stage loop).
void biquads (benchmark::State& state)
{
    skerrows::Biquad filters[10];
    // The ten filters share the same settings but keep separate states.
    for (auto& f : filters)
        f.set (skerrows::Biquad::Type::lowPass, 5000.0, 0.707, rate);
    std::vector<float> x (samples);
    Noise noise;
    for (auto& v : x)
        v = noise.next();

    for (auto _ : state)
    {
        // The buffer is filtered in place, so each filter takes the previous one's output and each
        // iteration continues from the last. The small loss and offset hold the signal near a
        // steady level instead of letting it fade to zero or grow.
        for (auto& f : filters)
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = f.process (x[(size_t) i]) * 0.999f + 0.001f;
        benchmark::DoNotOptimize (x.data());
    }
    // Counted once, although ten filters ran, so the time per item is that of all ten together.
    perSample (state, samples);
}

// Five compressors' detectors and laws over blocks of 64.
void compressors (benchmark::State& state)
{
    skerrows::Compressor comps[5];
    for (auto& c : comps)
        c.prepare ({ -18.0f, 6.0f, 12.0f, 2.0f, 0.003f, 0.25f }, rate);
    std::vector<float> x (samples), g (samples);
    Noise noise;
    // Scaled to just under 0.9 in magnitude.
    for (auto& v : x)
        v = noise.next() * 3.0f;

    for (auto _ : state)
    {
        for (auto& c : comps)
            for (int i = 0; i < samples; i += 64)
            {
                // Each compressor follows the same input and overwrites g, so none of them depends
                // on another's result.
                for (int j = i; j < i + 64; ++j)
                    g[(size_t) j] = c.follow (std::abs (x[(size_t) j]));
                // Works in place: the block of detector levels in g is replaced by the law's
                // output.
                c.applyLaw (g.data() + i, 64);
            }
        benchmark::DoNotOptimize (g.data());
    }
    perSample (state, samples);
}

void limiter (benchmark::State& state)
{
    skerrows::Limiter lim;
    lim.prepare (rate);
    std::vector<float> x (samples);
    Noise noise;
    // The factor 4 takes the noise to about 1.2 in magnitude, so some samples pass full scale.
    for (auto& v : x)
        v = noise.next() * 4.0f;

    // The second channel is the first with its sign flipped, so both have equal magnitudes at each
    // sample.
    std::vector<float> y = x, left (samples), right (samples);
    for (auto& v : y)
        v = -v;

    for (auto _ : state)
    {
        for (int i = 0; i < samples; i += 64)
            lim.process (x.data() + i, y.data() + i, left.data() + i, right.data() + i, 64);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    perSample (state, samples);
}

// The five delay lines of the chain: one write and one read each per sample.
void delayLines (benchmark::State& state)
{
    skerrows::DelayLine tape, chorus, ping1, ping2, throwLine;
    // 0.09 s is 4320 samples at 48 kHz, enough for the reads near 800 and 1440 below.
    for (auto* line : { &tape, &chorus })
        line->resize ((int) (0.09f * rate));
    // 2.1 s is about 100800 samples, well beyond the longest read of 27000.
    for (auto* line : { &ping1, &ping2, &throwLine })
        line->resize ((int) (2.1f * rate));
    Noise noise;
    std::vector<float> x (samples);
    for (auto& v : x)
        v = noise.next();

    // Collects the reads so that the compiler cannot drop them as unused.
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < samples; ++i)
        {
            const float v = x[(size_t) i];
            // These two lines are written before they are read, the other three read before they
            // are written.
            tape.write (v);
            chorus.write (v);
            // Adding v moves the read position by up to 0.3 of a sample, so the delay is
            // fractional and changes with each sample.
            sum += tape.read (800.0f + v) + chorus.read (1440.0f + v);
            sum += ping1.read (0.375f * rate) + ping2.read (0.5625f * rate) + throwLine.read (0.44f * rate);
            ping1.write (v);
            ping2.write (v);
            throwLine.write (v);
        }
        benchmark::DoNotOptimize (sum);
    }
    perSample (state, samples);
}

// The whole chain in 512-sample blocks, as the peers benchmark runs it.
void wholeChain (benchmark::State& state)
{
    auto fx = std::make_unique<skerrows::Effects>();
    skerrows::VoiceBus synthBus;
    fx->prepare (rate);
    // The argument is a percentage, so 35 sets the space to 0.35.
    fx->setSpace ((float) state.range (0) / 100.0f);
    skerrows::Effects::TickControls controls;
    // Applied once with default controls, so the timed loop measures audio processing without
    // control updates.
    fx->tickControls (controls, synthBus);
    std::vector<float> a (samples), b (samples), left (samples), right (samples);
    Noise noise;
    for (int i = 0; i < samples; ++i)
    {
        a[(size_t) i] = noise.next();
        // The second bus draws its own noise at a third of the level, so it is not a copy of the
        // first.
        b[(size_t) i] = noise.next() / 3.0f;
    }

    for (auto _ : state)
    {
        // 4800 holds nine blocks of 512, or 4608 samples; the last 192 are neither processed nor
        // counted.
        for (int i = 0; i + 512 <= samples; i += 512)
            fx->process (a.data() + i, b.data() + i, left.data() + i, right.data() + i, 512);
        benchmark::DoNotOptimize (left.data());
    }
    perSample (state, samples / 512 * 512);
}
} // namespace

BENCHMARK (reverbBank)->ArgName ("wide")->Arg (0)->Arg (1);
// Runs both paths at each of the four rates, eight cases in all.
BENCHMARK (reverbReads)->ArgNames ({ "wide", "rate" })->ArgsProduct ({ { 0, 1 }, { 8000, 16000, 48000, 96000 } });
BENCHMARK (reverbWrites)->ArgName ("wide")->Arg (0)->Arg (1);
BENCHMARK (shifterBank)->ArgName ("wide")->Arg (0)->Arg (1);
BENCHMARK (biquads);
BENCHMARK (compressors);
BENCHMARK (limiter);
BENCHMARK (delayLines);
BENCHMARK (wholeChain)->ArgName ("fx")->Arg (35)->Arg (100);
