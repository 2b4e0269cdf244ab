// The operator synthesizer and the space effects against FM and reverb plug-ins from Debian,
// side by side in one run at 48 kHz in blocks of 512 samples.
//
//   FM:     our synthesizer (program 89, two operators; program 55, four) against mda DX10
//           (two operators per voice) and hexter (six operators per voice), eight held voices
//           each: ns per operator-sample (on the shared build machine about 6.5 for ours,
//           1.6 for DX10 and 2.9 for hexter).
//   Space:  our effects chain (at fx 35 and 100) against Dragonfly Hall Reverb, fed the same
//           noise: CPU ms per second of stereo audio.
//
// The LV2 peers run through JUCE's LV2 host, whose buffer copies they pay for; hexter is a DSSI
// plug-in, run by the minimal host below straight into its own buffers. A peer that is not
// installed is reported as skipped. Every figure is also given as percent of one core.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <dssi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "engine/fx/Effects.h"
#include "engine/synth/Synth.h"
#include "engine/synth/SynthProgram.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int voices = 8;
constexpr int blocksPerSecond = (int) (rate / block);   // 93 blocks, 0.992 s
constexpr double secondsPerIteration = blocksPerSecond * block / rate;
constexpr int notes[voices] = { 48, 55, 60, 64, 67, 71, 74, 79 };

const char* const dx10Uri = "http://drobilla.net/plugins/mda/DX10";
const char* const hallUri = "https://github.com/michaelwillis/dragonfly-reverb";
const char* const hexterPath = "/usr/lib/dssi/hexter.so";
constexpr unsigned long hexterProgram = 22;

double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Debian's LV2 plug-ins, loaded by URI through JUCE's LV2 host. */
struct Peers
{
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* lv2 = nullptr;

    Peers()
    {
        formats.addDefaultFormats();
        for (auto* f : formats.getFormats())
            if (f->getName() == "LV2")
                lv2 = f;
        if (lv2 != nullptr)
            lv2->searchPathsForPlugins (juce::FileSearchPath ("/usr/lib/lv2"), true);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const char* uri)
    {
        if (lv2 == nullptr)
            return nullptr;
        juce::OwnedArray<juce::PluginDescription> found;
        lv2->findAllTypesForFile (found, uri);
        if (found.isEmpty())
            return nullptr;
        juce::String error;
        auto p = formats.createPluginInstance (*found[0], rate, block, error);
        if (p != nullptr)
        {
            p->enableAllBuses();
            p->prepareToPlay (rate, block);
        }
        return p;
    }
};

Peers* peers = nullptr;

/** A port's default from its LADSPA range hints; 0 when it gives none. */
float portDefault (const LADSPA_PortRangeHint& range, double sampleRate)
{
    const auto hints = range.HintDescriptor;
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE (hints) ? (float) sampleRate : 1.0f;
    const float lo = range.LowerBound * scale;
    const float hi = range.UpperBound * scale;
    const bool log = LADSPA_IS_HINT_LOGARITHMIC (hints) && lo > 0.0f && hi > 0.0f;
    const auto between = [&] (float w)
    {
        return log ? std::exp (std::log (lo) * (1.0f - w) + std::log (hi) * w) : lo * (1.0f - w) + hi * w;
    };
    switch (hints & LADSPA_HINT_DEFAULT_MASK)
    {
        case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
        case LADSPA_HINT_DEFAULT_LOW:     return between (0.25f);
        case LADSPA_HINT_DEFAULT_MIDDLE:  return between (0.5f);
        case LADSPA_HINT_DEFAULT_HIGH:    return between (0.75f);
        case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
        case LADSPA_HINT_DEFAULT_1:       return 1.0f;
        case LADSPA_HINT_DEFAULT_100:     return 100.0f;
        case LADSPA_HINT_DEFAULT_440:     return 440.0f;
        default:                          return 0.0f;
    }
}

/** The first synth of a DSSI library, instantiated, wired and activated; every control input
    holds its default, every audio port a block buffer of its own. Torn down in reverse. */
class DssiPeer
{
public:
    explicit DssiPeer (const char* path)
    {
        library = ::dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<DSSI_Descriptor_Function> (::dlsym (library, "dssi_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr || descriptor->LADSPA_Plugin == nullptr || descriptor->run_synth == nullptr)
            return;
        const LADSPA_Descriptor& d = *descriptor->LADSPA_Plugin;
        handle = d.instantiate (&d, (unsigned long) rate);
        if (handle == nullptr)
            return;

        // Sized once, before any pointer into them is handed out.
        controls.assign (d.PortCount, 0.0f);
        size_t audioPorts = 0;
        for (unsigned long i = 0; i < d.PortCount; ++i)
            if (LADSPA_IS_PORT_AUDIO (d.PortDescriptors[i]))
                ++audioPorts;
        audio.assign (audioPorts, std::vector<float> ((size_t) block, 0.0f));

        size_t next = 0;
        for (unsigned long i = 0; i < d.PortCount; ++i)
        {
            const auto kind = d.PortDescriptors[i];
            if (LADSPA_IS_PORT_AUDIO (kind))
            {
                if (LADSPA_IS_PORT_OUTPUT (kind))
                    outputs.push_back (next);
                d.connect_port (handle, i, audio[next++].data());
            }
            else
            {
                if (LADSPA_IS_PORT_INPUT (kind))
                    controls[i] = portDefault (d.PortRangeHints[i], rate);
                d.connect_port (handle, i, &controls[i]);
            }
        }
        if (outputs.empty())
            return;
        if (d.activate != nullptr)
            d.activate (handle);
        active = true;
    }

    ~DssiPeer()
    {
        if (handle != nullptr)
        {
            const LADSPA_Descriptor& d = *descriptor->LADSPA_Plugin;
            if (active && d.deactivate != nullptr)
                d.deactivate (handle);
            d.cleanup (handle);
        }
        if (library != nullptr)
            ::dlclose (library);
    }

    DssiPeer (const DssiPeer&) = delete;
    DssiPeer& operator= (const DssiPeer&) = delete;

    bool ready() const { return active; }

    /** Selects a program of the plug-in's own bank; false when it has no programs. Call it from
        the thread that runs the synth, between blocks. */
    bool selectProgram (unsigned long bank, unsigned long program)
    {
        if (descriptor->select_program == nullptr || descriptor->get_program == nullptr
            || descriptor->get_program (handle, program) == nullptr)
            return false;
        descriptor->select_program (handle, bank, program);
        return true;
    }

    /** One block of `block` samples with the given events (their tick is the sample offset). */
    void run (snd_seq_event_t* events, unsigned long count)
    {
        descriptor->run_synth (handle, (unsigned long) block, events, count);
    }

    /** Peak of every audio output over the last block. */
    float level() const
    {
        float peak = 0.0f;
        for (const size_t o : outputs)
            for (const float x : audio[o])
                peak = std::max (peak, std::abs (x));
        return peak;
    }

    void clearAudio()
    {
        for (auto& buffer : audio)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    }

private:
    void* library = nullptr;
    const DSSI_Descriptor* descriptor = nullptr;
    LADSPA_Handle handle = nullptr;
    bool active = false;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<size_t> outputs;
};

struct Noise
{
    std::uint32_t state = 1u;

    void fill (float* out, int n, float level)
    {
        for (int i = 0; i < n; ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            out[i] = level * ((float) (state & 0xFFFFu) / 32768.0f - 1.0f);
        }
    }
};

void reportSeconds (benchmark::State& state, double busy, double operatorsPerSample)
{
    const double audio = secondsPerIteration * (double) state.iterations();
    state.counters["cpu_pct"] = 100.0 * busy / audio;
    state.counters["ms_per_s"] = 1000.0 * busy / audio;
    if (operatorsPerSample > 0.0)
        state.counters["ns_per_op_sample"] = 1e9 * busy / (audio * rate * operatorsPerSample);
}

void fmOurs (benchmark::State& state)
{
    const int program = (int) state.range (0);
    auto synth = std::make_unique<skerrows::Synth>();
    synth->prepare (rate);
    for (int v = 0; v < voices; ++v)
        synth->start (program, notes[v], 0.7f, 1);

    std::vector<float> a ((size_t) block), b ((size_t) block);
    double busy = 0.0;
    for (auto _ : state)
    {
        const double start = now();
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            synth->render (a.data(), b.data(), block);
        }
        benchmark::DoNotOptimize (a.data());
        const double t = now() - start;
        busy += t;
        state.SetIterationTime (t);
    }
    if (synth->activeVoiceCount() != voices)
        return state.SkipWithError ("voices ended during the run");
    reportSeconds (state, busy, voices * skerrows::kPrograms[program].count);
}

void fmPeer (benchmark::State& state)
{
    auto p = peers->load (dx10Uri);
    if (p == nullptr)
        return state.SkipWithError ("mda DX10 is not installed (Debian package mda-lv2)");

    juce::AudioBuffer<float> buffer (std::max (2, p->getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    double busy = 0.0;
    int second = 0;
    float level = 0.0f;
    for (auto _ : state)
    {
        double t = 0.0;
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            // Every voice struck anew each second, so none has decayed away.
            midi.clear();
            if (k == 0)
                for (int v = 0; v < voices; ++v)
                {
                    if (second > 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, notes[v]), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, notes[v], (juce::uint8) 90), 1);
                }
            buffer.clear();
            const double start = now();
            p->processBlock (buffer, midi);
            t += now() - start;
        }
        level = buffer.getMagnitude (0, 0, block);
        ++second;
        busy += t;
        state.SetIterationTime (t);
    }
    if (! (level > 0.0f))
        return state.SkipWithError ("mda DX10 stayed silent");
    reportSeconds (state, busy, voices * 2);
}

void fmHexter (benchmark::State& state)
{
    if (::access (hexterPath, R_OK) != 0)
        return state.SkipWithError ("hexter is not installed (Debian package hexter)");
    DssiPeer p (hexterPath);
    if (! p.ready())
        return state.SkipWithError ("hexter did not load as a DSSI synth");
    // Its first program decays to silence within half a minute of holding, and a silent voice is
    // freed; program 22 (an organ) holds its sustain level for as long as the key is down.
    if (! p.selectProgram (0, hexterProgram))
        return state.SkipWithError ("hexter has no program 22 in its bank");

    // Struck once in the very first block and held.
    snd_seq_event_t on[voices] = {};
    for (int v = 0; v < voices; ++v)
    {
        on[v].type = SND_SEQ_EVENT_NOTEON;
        on[v].time.tick = 1;
        on[v].data.note.channel = 0;
        on[v].data.note.note = (unsigned char) notes[v];
        on[v].data.note.velocity = 90;
    }
    bool struck = false;
    double busy = 0.0;
    float level = 0.0f;
    for (auto _ : state)
    {
        double t = 0.0;
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            p.clearAudio();
            const unsigned long count = struck ? 0ul : (unsigned long) voices;
            struck = true;
            const double start = now();
            p.run (on, count);
            t += now() - start;
        }
        level = p.level();
        busy += t;
        state.SetIterationTime (t);
    }
    if (! (level > 0.0f))
        return state.SkipWithError ("hexter stayed silent");
    reportSeconds (state, busy, voices * 6);
}

void spaceOurs (benchmark::State& state)
{
    auto fx = std::make_unique<skerrows::Effects>();
    skerrows::VoiceBus synthBus;
    fx->prepare (rate);
    fx->setSpace ((float) state.range (0) / 100.0f);
    skerrows::Effects::TickControls controls;
    fx->tickControls (controls, synthBus);

    std::vector<float> a ((size_t) block), b ((size_t) block), left ((size_t) block), right ((size_t) block);
    Noise noise;
    double busy = 0.0;
    for (auto _ : state)
    {
        double t = 0.0;
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            noise.fill (a.data(), block, 0.3f);
            noise.fill (b.data(), block, 0.1f);
            const double start = now();
            fx->process (a.data(), b.data(), left.data(), right.data(), block);
            t += now() - start;
        }
        benchmark::DoNotOptimize (left.data());
        busy += t;
        state.SetIterationTime (t);
    }
    reportSeconds (state, busy, 0.0);
}

void spacePeer (benchmark::State& state)
{
    auto p = peers->load (hallUri);
    if (p == nullptr)
        return state.SkipWithError ("Dragonfly Hall Reverb is not installed (Debian package dragonfly-reverb-lv2)");

    const int channels = std::max (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    Noise noise;
    double busy = 0.0;
    float level = 0.0f;
    for (auto _ : state)
    {
        double t = 0.0;
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            noise.fill (buffer.getWritePointer (0), block, 0.3f);
            if (channels > 1)
                noise.fill (buffer.getWritePointer (1), block, 0.3f);
            midi.clear();
            const double start = now();
            p->processBlock (buffer, midi);
            t += now() - start;
        }
        level = buffer.getMagnitude (0, block);
        busy += t;
        state.SetIterationTime (t);
    }
    if (! (level > 0.0f))
        return state.SkipWithError ("Dragonfly Hall Reverb stayed silent");
    reportSeconds (state, busy, 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    // Plug-ins may write settings under HOME: give them a folder of their own.
    char pattern[] = "/tmp/veltrane-bench-peers-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home != nullptr)
        ::setenv ("HOME", home, 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        Peers found;
        peers = &found;

        benchmark::RegisterBenchmark ("FM/ours/program:89", fmOurs)->Arg (89)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("FM/ours/program:55", fmOurs)->Arg (55)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("FM/mda_DX10", fmPeer)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("FM/hexter", fmHexter)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Space/ours/fx:35", spaceOurs)->Arg (35)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Space/ours/fx:100", spaceOurs)->Arg (100)->UseManualTime()->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("Space/Dragonfly_Hall", spacePeer)->UseManualTime()->Unit (benchmark::kMillisecond);

        benchmark::Initialize (&argc, argv);
        if (! benchmark::ReportUnrecognizedArguments (argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        peers = nullptr;
    }

    if (home != nullptr)
        juce::File (home).deleteRecursively();
    return 0;
}
