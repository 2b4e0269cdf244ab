// The whole plug-in's audio callback, block by block, in scripted scenes at 48 kHz.
//
// Each benchmark makes its own processor (live, in a private HOME, with the built sample bank
// when there is one), sets its scene up through the engine's state and times single
// processBlock calls. Reported per scene and block size: mean, p99 and worst block time, in
// microseconds and in percent of the block's own duration (the share of one core).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "PluginProcessor.h"
#include "SoundPack.h"
#include "Scenes.h"
#include "BenchHome.h"

namespace
{

using bench::SceneKind;

constexpr double rate = 48000.0;
constexpr double warmUpSeconds = 4.0;

/** With --checksums: each scene prints a hash of every bit of its timed blocks' output. */
bool printChecksums = false;
constexpr int checksumSeed = 20261227;

/** One processor in one scene, with the host's buffers made once. */
class Instrument
{
public:
    Instrument (SceneKind sceneKind, int blockSize)
        : kind (sceneKind), n (blockSize), buffer (2, blockSize)
    {
        midi.ensureSize (8192);
        processor.setPlayConfigDetails (0, 2, rate, n);
        processor.prepareToPlay (rate, n);
        if (printChecksums)
        {
            // The same world every run: the processor's own was built from a random seed.
            game().seedRequest = checksumSeed;
            game().newWorldClicks.fetch_add (1);
        }
        game().recordedSet = kind == SceneKind::calmSeaSynth ? 0 : 1;

        // A first second in the new world's pick state, then the scene.
        runSeconds (1.0);
        spot = bench::findOpenSea (game());

        if (kind == SceneKind::village)
        {
            game().stageWorld (bench::villageRecord (game()));
            for (int i = 0; i < 200 && game().village == 0; ++i)
                block();
        }
        else
        {
            bench::clearSkies (game(), spot);
            hold();
        }

        if (kind == SceneKind::adoption)
            record = bench::seaRecord (game(), spot);

        for (int i = 0, count = (int) (warmUpSeconds * rate / n); i < count; ++i)
        {
            hold();
            block();
        }
    }

    skerrows::Game& game() { return *processor.game; }

    /** Keeps the scene where it was set up; untimed, before each block. */
    void hold()
    {
        switch (kind)
        {
            case SceneKind::calmSea:
            case SceneKind::calmSeaSynth:
            case SceneKind::newWorld:
            case SceneKind::adoption:
                bench::holdPlayer (game(), spot, 60.0);
                break;
            case SceneKind::storm:
                bench::holdPlayer (game(), spot, 60.0);
                bench::holdStorm (game(), spot);
                break;
            case SceneKind::deepWater:
                bench::holdPlayer (game(), spot, -300.0);
                break;
            case SceneKind::village:
                break;
        }
    }

    /** For the event scenes: untimed blocks until the next one holds a control tick, then the
        event is posted so that this tick takes it. */
    void armEvent()
    {
        while (std::ceil (game().tickCountdown) >= (double) n)
        {
            hold();
            block();
        }
        hold();

        if (kind == SceneKind::newWorld)
        {
            seed += 2;
            game().seedRequest = seed;
            game().newWorldClicks.fetch_add (1);
        }
        else if (kind == SceneKind::adoption)
        {
            game().stageWorld (record);
        }
    }

    /** One host block; returns its time in seconds. */
    double block()
    {
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double> (end - start).count();
    }

    /** Whether the last block's tick took the posted event. */
    bool eventTaken()
    {
        if (kind == SceneKind::newWorld)
            return game().seenNewWorld == game().newWorldClicks.load();
        return game().worldPending.load() == 0;
    }

    /** Why the scene is not what it claims to be, or null. */
    const char* sceneFault()
    {
        if (game().paused.load() != 0)
            return "the processor is paused (not the live copy)";
        if (kind == SceneKind::village && game().village == 0)
            return "the village was not made";
        if (kind == SceneKind::storm && game().storm < 0.9f)
            return "the storm did not reach the player";
        if (kind == SceneKind::deepWater && ! game().underWater)
            return "the player is not under water";
        return nullptr;
    }

    /** Sum of squares of the last block's output, both channels. */
    double energy() const
    {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                sum += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);
        return sum;
    }

    /** Folds the last block's output bits into an FNV-1a hash. */
    void mixInto (std::uint64_t& hash) const
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample (c, i);
                std::uint32_t bits;
                std::memcpy (&bits, &v, sizeof bits);
                hash = (hash ^ bits) * 0x100000001b3ull;
            }
    }

    void runSeconds (double seconds)
    {
        for (int i = 0, count = (int) (seconds * rate / n); i < count; ++i)
            block();
    }

    const SceneKind kind;
    const int n;

private:
    SkerrowsProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bench::SeaSpot spot;
    skerrows::WorldRecord record {};
    int seed = 12345;
};

void runScene (benchmark::State& state, SceneKind kind, int blockSize)
{
    auto instrument = std::make_unique<Instrument> (kind, blockSize);
    std::vector<double> times;
    times.reserve ((size_t) state.max_iterations);
    const bool event = bench::isEventScene (kind);
    double energy = 0.0;
    int missed = 0;
    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (auto _ : state)
    {
        if (event)
            instrument->armEvent();
        else
            instrument->hold();

        const double t = instrument->block();
        state.SetIterationTime (t);
        times.push_back (t);
        energy += instrument->energy();
        if (printChecksums)
            instrument->mixInto (hash);
        if (event && ! instrument->eventTaken())
            ++missed;
    }

    if (times.empty())
        return;
    if (printChecksums)
        std::printf ("checksum %s/%d %016llx\n", bench::sceneName (kind), blockSize, (unsigned long long) hash);
    if (const char* fault = instrument->sceneFault())
        return state.SkipWithError (fault);
    if (missed > 0)
        return state.SkipWithError ("a timed block did not take its event");

    double sum = 0.0;
    for (double t : times)
        sum += t;
    std::sort (times.begin(), times.end());

    const double duration = blockSize / rate;
    const double mean = sum / (double) times.size();
    const double p99 = times[std::min (times.size() - 1, (size_t) (0.99 * (double) times.size()))];
    const double worst = times.back();

    state.counters["block_us"] = duration * 1e6;
    state.counters["mean_us"] = mean * 1e6;
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["mean_pct"] = 100.0 * mean / duration;
    state.counters["p99_pct"] = 100.0 * p99 / duration;
    state.counters["worst_pct"] = 100.0 * worst / duration;
    state.counters["rms_db"] = 10.0 * std::log10 (std::max (1e-20, energy / (2.0 * blockSize * (double) times.size())));
}

/** Keeps the sample bank loaded between the benchmarks' processors. */
std::unique_ptr<juce::SharedResourcePointer<SkerrowsProcessor::SoundPack>> bank;

} // namespace

int main (int argc, char** argv)
{
    const juce::File home = bench::makeHome (VELTRANE_BANK_FILE);
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        bank = std::make_unique<juce::SharedResourcePointer<SkerrowsProcessor::SoundPack>>();

        const SceneKind kinds[] = { SceneKind::calmSea, SceneKind::calmSeaSynth, SceneKind::storm,
                                    SceneKind::village, SceneKind::deepWater, SceneKind::newWorld,
                                    SceneKind::adoption };
        for (const auto kind : kinds)
            for (const int blockSize : { 64, 512 })
            {
                const bool event = bench::isEventScene (kind);
                const auto iterations = event ? 150 : (blockSize == 64 ? 15000 : 2000);
                const auto name = std::string ("BM_Instrument/") + bench::sceneName (kind) + "/" + std::to_string (blockSize);
                benchmark::RegisterBenchmark (name.c_str(), runScene, kind, blockSize)
                    ->UseManualTime()
                    ->Iterations (iterations)
                    ->Unit (benchmark::kMicrosecond);
            }

        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], "--checksums") == 0)
            {
                printChecksums = true;
                for (int j = i; j + 1 < argc; ++j)
                    argv[j] = argv[j + 1];
                --argc;
                break;
            }

        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        std::printf ("sample bank: %s\n", (*bank)->loaded() ? "loaded" : "none (synthesized set only)");
        bank.reset();
    }
    home.deleteRecursively();
    return status;
}
