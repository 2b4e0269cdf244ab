// The operator synthesizer, the sampled voices and the space effects against FM, SoundFont and
// reverb plug-ins from Debian, side by side in one process at 48 kHz in blocks of 512 samples.
//
//   FM:      our synthesizer (program 89, two operators; program 55, four) against mda DX10
//            (two operators per voice) and hexter (six), eight held voices each: ns per
//            operator-sample.
//   Sampled: our sampled voices (programs 48 and 19) against FluidSynth on the FluidR3 General
//            MIDI SoundFont (the same program numbers, its reverb and chorus off), eight held
//            notes each: ns per voice-sample, counting the voices each one starts.
//   Space:   our effects chain (at fx 35 and 100) against Dragonfly Hall Reverb, fed the same
//            noise: CPU ms per second of stereo audio.
//
// Every workload is one instance, set up once. A round runs each of them for 93 blocks (0.99 s
// of audio) in an order shuffled with a fixed seed, timed by the thread's CPU clock around the
// whole round of blocks, so a load on the shared machine falls on every workload alike. The
// report gives per workload the median over the rounds with min-max and the quartiles, and per
// pair the median of the per-round ratios ours / peer, with their spread.
//
//     veltrane_bench_peers [--rounds N] [--seed S]
//     veltrane_bench_peers --list
//     veltrane_bench_peers --only NAME --seconds S   (one workload, untimed: for cachegrind)
//
// The LV2 peers run through JUCE's LV2 host, whose buffer copies they pay for; hexter is a DSSI
// plug-in run by the minimal host below straight into its own buffers; FluidSynth is linked as
// a library. A peer that is not installed is reported as skipped.

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <dssi.h>
#ifdef VELTRANE_HAVE_FLUIDSYNTH
 #include <fluidsynth.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/dsp/VoiceBus.h"
#include "engine/fx/Effects.h"
#include "engine/sampler/Sampler.h"
#include "engine/synth/Synth.h"
#include "engine/synth/SynthProgram.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int voices = 8;
constexpr int blocksPerRound = (int) (rate / block);   // 93 blocks, 0.992 s
constexpr int notes[voices] = { 48, 55, 60, 64, 67, 71, 74, 79 };

const char* const dx10Uri = "http://drobilla.net/plugins/mda/DX10";
const char* const hallUri = "https://github.com/michaelwillis/dragonfly-reverb";
const char* const hexterPath = "/usr/lib/dssi/hexter.so";
const char* const soundFontPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr unsigned long hexterProgram = 22;

double threadSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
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

//==============================================================================
/** One workload: set up once, then run a block at a time. `work` counts what its figure is
    per: operator-samples, voice-samples, or seconds of audio. */
class Workload
{
public:
    enum class Unit { operatorSample, voiceSample, second };

    Workload (std::string workloadName, Unit workUnit) : name (std::move (workloadName)), unit (workUnit) {}
    virtual ~Workload() = default;

    /** Empty when the workload can run, else why not. */
    std::string skipped;

    /** Runs `blocks` blocks; returns the work done. */
    virtual double run (int blocks) = 0;

    /** False when the workload fell silent or lost voices (its figures would mislead). */
    virtual bool stillSounding() const = 0;

    const std::string name;
    const Unit unit;
};

float peakOf (const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

class FmOurs final : public Workload
{
public:
    explicit FmOurs (int programNumber)
        : Workload ("FM/ours/program:" + std::to_string (programNumber), Unit::operatorSample), program (programNumber)
    {
        synth->prepare (rate);
        for (const int note : notes)
            synth->start (program, note, 0.7f, 1);
    }

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k)
        {
            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            synth->render (a.data(), b.data(), block);
        }
        return (double) blocks * block * voices * skerrows::kPrograms[program].count;
    }

    bool stillSounding() const override { return synth->activeVoiceCount() == voices; }

private:
    int program;
    std::unique_ptr<skerrows::Synth> synth = std::make_unique<skerrows::Synth>();
    std::vector<float> a = std::vector<float> ((size_t) block), b = a;
};

class FmDx10 final : public Workload
{
public:
    FmDx10() : Workload ("FM/mda_DX10", Unit::operatorSample)
    {
        plugin = peers->load (dx10Uri);
        if (plugin == nullptr)
            skipped = "mda DX10 is not installed (Debian package mda-lv2)";
        else
            buffer.setSize (std::max (2, plugin->getTotalNumOutputChannels()), block);
    }

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k, ++count)
        {
            // Every voice struck anew each round's worth of blocks, so none has decayed away.
            midi.clear();
            if (count % blocksPerRound == 0)
                for (const int note : notes)
                {
                    if (count > 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 1);
                }
            buffer.clear();
            plugin->processBlock (buffer, midi);
        }
        level = buffer.getMagnitude (0, 0, block);
        return (double) blocks * block * voices * 2;
    }

    bool stillSounding() const override { return level > 0.0f; }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long count = 0;
    float level = 0.0f;
};

class FmHexter final : public Workload
{
public:
    FmHexter() : Workload ("FM/hexter", Unit::operatorSample)
    {
        if (::access (hexterPath, R_OK) != 0)
        {
            skipped = "hexter is not installed (Debian package hexter)";
            return;
        }
        peer = std::make_unique<DssiPeer> (hexterPath);
        // Its first program decays to silence within half a minute of holding, and a silent voice
        // is freed; program 22 (an organ) holds its sustain level for as long as the key is down.
        if (! peer->ready())
            skipped = "hexter did not load as a DSSI synth";
        else if (! peer->selectProgram (0, hexterProgram))
            skipped = "hexter has no program 22 in its bank";

        for (int v = 0; v < voices; ++v)
        {
            on[v].type = SND_SEQ_EVENT_NOTEON;
            on[v].time.tick = 1;
            on[v].data.note.channel = 0;
            on[v].data.note.note = (unsigned char) notes[v];
            on[v].data.note.velocity = 90;
        }
    }

    double run (int blocks) override
    {
        // Struck once in the very first block and held.
        for (int k = 0; k < blocks; ++k)
        {
            peer->clearAudio();
            peer->run (on, struck ? 0ul : (unsigned long) voices);
            struck = true;
        }
        level = peer->level();
        return (double) blocks * block * voices * 6;
    }

    bool stillSounding() const override { return level > 0.0f; }

private:
    std::unique_ptr<DssiPeer> peer;
    snd_seq_event_t on[voices] = {};
    bool struck = false;
    float level = 0.0f;
};

std::vector<unsigned char> readBank()
{
    std::ifstream in (VELTRANE_BANK_FILE, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

class SampledOurs final : public Workload
{
public:
    explicit SampledOurs (int program) : Workload ("Sampled/ours/program:" + std::to_string (program), Unit::voiceSample)
    {
        if (bank.empty() || ! sampler->attach (bank.data(), bank.size()))
        {
            skipped = "no sample bank at " VELTRANE_BANK_FILE " (build the sounds first)";
            return;
        }
        sampler->prepare (rate);
        bus.prepare (rate, skerrows::Sampler::chunk);
        for (int v = 0; v < voices; ++v)
            sampler->start (v + 1, program, notes[v], 90, 0.7f, 1);
        started = sampler->activeVoiceCount();
        if (started == 0)
            skipped = "the program starts no voice";
    }

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k)
        {
            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            sampler->render (a.data(), b.data(), block, bus);
        }
        level = peakOf (a.data(), block);
        return (double) blocks * block * started;
    }

    bool stillSounding() const override { return level > 0.0f && sampler->activeVoiceCount() == started; }

private:
    std::vector<unsigned char> bank = readBank();
    std::unique_ptr<skerrows::Sampler> sampler = std::make_unique<skerrows::Sampler>();
    skerrows::VoiceBus bus;
    std::vector<float> a = std::vector<float> ((size_t) block), b = a;
    int started = 0;
    float level = 0.0f;
};

#ifdef VELTRANE_HAVE_FLUIDSYNTH
/** FluidSynth on the FluidR3 SoundFont with its reverb and chorus off, no audio driver, no
    locking of its API (one thread uses it). */
class SampledFluid final : public Workload
{
public:
    explicit SampledFluid (int program) : Workload ("Sampled/FluidSynth/program:" + std::to_string (program), Unit::voiceSample)
    {
        if (::access (soundFontPath, R_OK) != 0)
        {
            skipped = "the FluidR3 SoundFont is not installed (Debian package fluid-soundfont-gm)";
            return;
        }
        fluid_set_log_function (FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function (FLUID_INFO, nullptr, nullptr);
        settings = new_fluid_settings();
        fluid_settings_setnum (settings, "synth.sample-rate", rate);
        fluid_settings_setint (settings, "synth.reverb.active", 0);
        fluid_settings_setint (settings, "synth.chorus.active", 0);
        fluid_settings_setint (settings, "synth.threadsafe-api", 0);
        fluid_settings_setint (settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth (settings);
        const int font = synth != nullptr ? fluid_synth_sfload (synth, soundFontPath, 1) : FLUID_FAILED;
        if (font == FLUID_FAILED || fluid_synth_program_select (synth, 0, font, 0, program) != FLUID_OK)
        {
            skipped = "FluidSynth could not load the SoundFont's program";
            return;
        }
        for (const int note : notes)
            fluid_synth_noteon (synth, 0, note, 90);
        // Voices start on the first rendered block.
        fluid_synth_write_float (synth, block, left.data(), 0, 1, right.data(), 0, 1);
        started = fluid_synth_get_active_voice_count (synth);
        if (started <= 0)
            skipped = "the program starts no voice";
    }

    ~SampledFluid() override
    {
        if (synth != nullptr)
            delete_fluid_synth (synth);
        if (settings != nullptr)
            delete_fluid_settings (settings);
    }

    SampledFluid (const SampledFluid&) = delete;
    SampledFluid& operator= (const SampledFluid&) = delete;

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k)
            fluid_synth_write_float (synth, block, left.data(), 0, 1, right.data(), 0, 1);
        level = peakOf (left.data(), block);
        return (double) blocks * block * started;
    }

    bool stillSounding() const override
    {
        return level > 0.0f && fluid_synth_get_active_voice_count (synth) == started;
    }

private:
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::vector<float> left = std::vector<float> ((size_t) block), right = left;
    int started = 0;
    float level = 0.0f;
};
#endif

/** A round's worth of noise, made before the round so that none of it is timed. */
struct NoiseBlocks
{
    std::vector<float> a = std::vector<float> ((size_t) (block * blocksPerRound));
    std::vector<float> b = a;
    Noise noise;

    NoiseBlocks()
    {
        noise.fill (a.data(), (int) a.size(), 0.3f);
        noise.fill (b.data(), (int) b.size(), 0.3f);
    }

    const float* blockA (long k) const { return a.data() + (size_t) (k % blocksPerRound) * block; }
    const float* blockB (long k) const { return b.data() + (size_t) (k % blocksPerRound) * block; }
};

class SpaceOurs final : public Workload
{
public:
    explicit SpaceOurs (int amount) : Workload ("Space/ours/fx:" + std::to_string (amount), Unit::second)
    {
        fx->prepare (rate);
        fx->setSpace ((float) amount / 100.0f);
        skerrows::Effects::TickControls controls;
        fx->tickControls (controls, synthBus);
        for (size_t i = 0; i < quieter.size(); ++i)
            quieter[i] = noise.b[i] * (1.0f / 3.0f);
    }

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k, ++count)
            fx->process (noise.blockA (count), quieter.data() + (size_t) (count % blocksPerRound) * block,
                         left.data(), right.data(), block);
        level = peakOf (left.data(), block);
        return (double) blocks * block / rate;
    }

    bool stillSounding() const override { return level > 0.0f; }

private:
    std::unique_ptr<skerrows::Effects> fx = std::make_unique<skerrows::Effects>();
    skerrows::VoiceBus synthBus;
    NoiseBlocks noise;
    std::vector<float> quieter = noise.b; // bus B at a third of bus A
    std::vector<float> left = std::vector<float> ((size_t) block), right = left;
    long count = 0;
    float level = 0.0f;
};

class SpaceHall final : public Workload
{
public:
    SpaceHall() : Workload ("Space/Dragonfly_Hall", Unit::second)
    {
        plugin = peers->load (hallUri);
        if (plugin == nullptr)
        {
            skipped = "Dragonfly Hall Reverb is not installed (Debian package dragonfly-reverb-lv2)";
            return;
        }
        channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        buffer.setSize (channels, block);
    }

    double run (int blocks) override
    {
        for (int k = 0; k < blocks; ++k, ++count)
        {
            buffer.copyFrom (0, 0, noise.blockA (count), block);
            if (channels > 1)
                buffer.copyFrom (1, 0, noise.blockB (count), block);
            midi.clear();
            plugin->processBlock (buffer, midi);
        }
        level = buffer.getMagnitude (0, block);
        return (double) blocks * block / rate;
    }

    bool stillSounding() const override { return level > 0.0f; }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    NoiseBlocks noise;
    int channels = 0;
    long count = 0;
    float level = 0.0f;
};

std::vector<std::unique_ptr<Workload>> makeWorkloads (const char* only)
{
    std::vector<std::unique_ptr<Workload>> all;
    const auto add = [&] (const std::string& name, auto make)
    {
        if (only == nullptr || name == only)
            all.push_back (make());
    };
    add ("FM/ours/program:89", [] { return std::make_unique<FmOurs> (89); });
    add ("FM/ours/program:55", [] { return std::make_unique<FmOurs> (55); });
    add ("FM/mda_DX10", [] { return std::make_unique<FmDx10>(); });
    add ("FM/hexter", [] { return std::make_unique<FmHexter>(); });
    add ("Sampled/ours/program:48", [] { return std::make_unique<SampledOurs> (48); });
    add ("Sampled/ours/program:19", [] { return std::make_unique<SampledOurs> (19); });
#ifdef VELTRANE_HAVE_FLUIDSYNTH
    add ("Sampled/FluidSynth/program:48", [] { return std::make_unique<SampledFluid> (48); });
    add ("Sampled/FluidSynth/program:19", [] { return std::make_unique<SampledFluid> (19); });
#endif
    add ("Space/ours/fx:35", [] { return std::make_unique<SpaceOurs> (35); });
    add ("Space/ours/fx:100", [] { return std::make_unique<SpaceOurs> (100); });
    add ("Space/Dragonfly_Hall", [] { return std::make_unique<SpaceHall>(); });
    return all;
}

/** Which ours / peer ratios to report, by workload name. */
struct Pair
{
    const char* ours;
    const char* peer;
};

constexpr Pair pairs[] {
    { "FM/ours/program:89", "FM/mda_DX10" },
    { "FM/ours/program:55", "FM/mda_DX10" },
    { "FM/ours/program:89", "FM/hexter" },
    { "FM/ours/program:55", "FM/hexter" },
    { "Sampled/ours/program:48", "Sampled/FluidSynth/program:48" },
    { "Sampled/ours/program:19", "Sampled/FluidSynth/program:19" },
    { "Space/ours/fx:35", "Space/Dragonfly_Hall" },
    { "Space/ours/fx:100", "Space/Dragonfly_Hall" },
};

struct Spread
{
    double median = 0.0, low = 0.0, high = 0.0, q1 = 0.0, q3 = 0.0;
};

double quantile (const std::vector<double>& sorted, double q)
{
    const double at = q * (double) (sorted.size() - 1);
    const auto below = (size_t) at;
    const size_t above = std::min (below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - (double) below);
}

Spread spreadOf (std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort (values.begin(), values.end());
    s.median = quantile (values, 0.5);
    s.q1 = quantile (values, 0.25);
    s.q3 = quantile (values, 0.75);
    s.low = values.front();
    s.high = values.back();
    return s;
}

/** A workload's figure from one round: ns per operator- or voice-sample, ms per second. */
double figureOf (const Workload& w, double cpuSeconds, double work)
{
    return (w.unit == Workload::Unit::second ? 1.0e3 : 1.0e9) * cpuSeconds / work;
}

const char* unitName (Workload::Unit unit)
{
    switch (unit)
    {
        case Workload::Unit::operatorSample: return "ns/operator-sample";
        case Workload::Unit::voiceSample:    return "ns/voice-sample";
        case Workload::Unit::second:         return "CPU ms/s of audio";
    }
    return "";
}

int runRounds (std::vector<std::unique_ptr<Workload>>& all, int rounds, unsigned seed)
{
    std::vector<Workload*> live;
    for (auto& w : all)
    {
        if (w->skipped.empty())
            live.push_back (w.get());
        else
            std::printf ("skipped %s: %s\n", w->name.c_str(), w->skipped.c_str());
    }

    std::vector<std::vector<double>> figures (live.size()), cores (live.size());
    std::mt19937 shuffle (seed);
    std::vector<size_t> order (live.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;

    // Round 0 warms caches, branch predictors and lazily built tables; it is not counted.
    for (int round = 0; round <= rounds; ++round)
    {
        for (size_t i = order.size(); i > 1; --i) // Fisher-Yates, the same on every library
            std::swap (order[i - 1], order[shuffle() % i]);

        for (const size_t i : order)
        {
            const double start = threadSeconds();
            const double work = live[i]->run (blocksPerRound);
            const double cpu = threadSeconds() - start;
            if (round > 0)
            {
                figures[i].push_back (figureOf (*live[i], cpu, work));
                cores[i].push_back (100.0 * cpu * rate / (blocksPerRound * block));
            }
        }
    }

    std::printf ("%d rounds of %d blocks of %d samples at %.0f Hz, shuffled with seed %u; thread CPU time\n\n",
                 rounds, blocksPerRound, block, rate, seed);
    std::printf ("%-32s %-20s %9s %19s %19s %9s\n", "workload", "unit", "median", "min-max", "IQR", "% core");
    int failures = 0;
    for (size_t i = 0; i < live.size(); ++i)
    {
        const Spread s = spreadOf (figures[i]);
        const bool sounding = live[i]->stillSounding();
        failures += sounding ? 0 : 1;
        std::printf ("%-32s %-20s %9.3f %9.3f-%-9.3f %9.3f-%-9.3f %9.2f%s\n", live[i]->name.c_str(),
                     unitName (live[i]->unit), s.median, s.low, s.high, s.q1, s.q3, spreadOf (cores[i]).median,
                     sounding ? "" : "  (fell silent or lost voices: not valid)");
    }

    std::printf ("\n%-32s %-30s %9s %19s %19s\n", "ours", "peer", "ratio", "min-max", "IQR");
    for (const auto& pair : pairs)
    {
        const auto find = [&] (const char* name) -> long
        {
            for (size_t i = 0; i < live.size(); ++i)
                if (live[i]->name == name)
                    return (long) i;
            return -1;
        };
        const long o = find (pair.ours), p = find (pair.peer);
        if (o < 0 || p < 0)
            continue;
        std::vector<double> ratios;
        for (size_t r = 0; r < figures[(size_t) o].size(); ++r)
            ratios.push_back (figures[(size_t) o][r] / figures[(size_t) p][r]);
        const Spread s = spreadOf (ratios);
        std::printf ("%-32s %-30s %9.3f %9.3f-%-9.3f %9.3f-%-9.3f\n", pair.ours, pair.peer, s.median, s.low, s.high, s.q1, s.q3);
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    int rounds = 15;
    unsigned seed = 34u;
    const char* only = nullptr;
    double seconds = 1.0;
    bool list = false;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp (argv[i], "--list") == 0) list = true;
        else if (hasValue && std::strcmp (argv[i], "--rounds") == 0) rounds = std::max (1, std::atoi (argv[++i]));
        else if (hasValue && std::strcmp (argv[i], "--seed") == 0) seed = (unsigned) std::strtoul (argv[++i], nullptr, 10);
        else if (hasValue && std::strcmp (argv[i], "--only") == 0) only = argv[++i];
        else if (hasValue && std::strcmp (argv[i], "--seconds") == 0) seconds = std::atof (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: %s [--rounds N] [--seed S] | --list | --only NAME --seconds S\n", argv[0]);
            return 2;
        }
    }

    // Plug-ins may write settings under HOME: give them a folder of their own.
    char pattern[] = "/tmp/veltrane-bench-peers-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home != nullptr)
        ::setenv ("HOME", home, 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Peers found;
        peers = &found;
        auto all = makeWorkloads (list ? nullptr : only);

        if (list)
        {
            for (const auto& w : all)
                std::printf ("%s%s\n", w->name.c_str(), w->skipped.empty() ? "" : "  (skipped)");
        }
        else if (only != nullptr)
        {
            // Untimed: the work done is printed for the instruction-count script.
            if (all.empty() || ! all[0]->skipped.empty())
            {
                std::fprintf (stderr, "%s: %s\n", only, all.empty() ? "no such workload" : all[0]->skipped.c_str());
                result = 1;
            }
            else
            {
                const int blocks = std::max (1, (int) std::lround (seconds * rate / block));
                const double work = all[0]->run (blocks);
                std::printf ("samples %ld work %.6f %s\n", (long) blocks * block, work,
                             all[0]->unit == Workload::Unit::second ? "seconds" : unitName (all[0]->unit));
            }
        }
        else
            result = runRounds (all, rounds, seed);

        all.clear();
        peers = nullptr;
    }

    if (home != nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
