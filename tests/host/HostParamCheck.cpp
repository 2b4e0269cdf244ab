// Loads the built plug-in through JUCE's own VST3 or LV2 hosting, lets it play and changes
// "volume" and "fx" through the host's parameters while it plays (in LV2 these are the
// plug-in's control ports). Checks that the output is audible, finite
// and unclipped throughout, that "volume" at -30 dB lowers it by at least 15 dB against the
// stretches before and after, and that "fx" at 100 widens it (side against mid) by at least
// 3 dB against fx 0 before and after.
//
//   veltrane_host_params VST3 <path of veltrane.vst3>
//   veltrane_host_params LV2 <path of veltrane.lv2> <plug-in URI>
//
// In VST3 the world plays with no input. JUCE's LV2 host makes a new plug-in instance in every
// prepareToPlay before it frees the old one, so the instance that plays is not the live copy
// and its world stays paused; in LV2 the host plays a chord instead, which a paused world
// still sounds.

#include "HostSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float quietDb = -30.0f;
constexpr double quietDropDb = 15.0;
constexpr double fxChangeDb = 3.0;
constexpr double silentDbfs = -70.0, loudDbfs = -3.0;
constexpr float clip = 0.999f;

/** Level and shape of a stretch of stereo output. */
struct Measure
{
    juce::String name;
    double rmsDb = 0.0, sideDb = 0.0;
    float peak = 0.0f;
    int bad = 0;   // non-finite or clipped samples

    juce::String describe() const
    {
        char text[160];
        std::snprintf (text, sizeof (text), "%-10s rms %6.1f dBFS, peak %.3f, side/mid %6.1f dB",
                       name.toRawUTF8(), rmsDb, (double) peak, sideDb);
        return text;
    }
};

struct Player
{
    explicit Player (juce::AudioPluginInstance& p) : plugin (p) {}

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    /** Renders seconds of output after settle seconds of unmeasured output. */
    Measure play (const juce::String& name, double seconds, double settle = 0.0)
    {
        for (int i = 0, count = (int) (settle * sampleRate / blockSize); i < count; ++i)
            block();

        Measure m;
        m.name = name;
        double energy = 0.0, mid = 0.0, side = 0.0;
        const int count = (int) (seconds * sampleRate / blockSize);
        for (int i = 0; i < count; ++i)
        {
            block();
            for (int s = 0; s < blockSize; ++s)
            {
                const float l = buffer.getSample (0, s), r = buffer.getSample (1, s);
                if (! std::isfinite (l) || ! std::isfinite (r) || std::abs (l) >= clip || std::abs (r) >= clip)
                {
                    ++m.bad;
                    continue;
                }
                m.peak = std::max ({ m.peak, std::abs (l), std::abs (r) });
                energy += (double) l * l + (double) r * r;
                mid += ((double) l + r) * ((double) l + r);
                side += ((double) l - r) * ((double) l - r);
            }
        }
        m.rmsDb = 10.0 * std::log10 (std::max (energy / (2.0 * count * blockSize), 1e-30));
        m.sideDb = 10.0 * std::log10 (std::max (side, 1e-30) / std::max (mid, 1e-30));
        std::cout << m.describe() << std::endl;
        return m;
    }

    void block()
    {
        buffer.clear();
        midi.clear();
        if (playNotes)
        {
            // A chord struck every 24 blocks (0.256 s) and let go 12 blocks later.
            const int phase = blocks % 24;
            for (int note : { 60, 64, 67 })
            {
                if (phase == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
                else if (phase == 12)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
        }
        ++blocks;
        plugin.processBlock (buffer, midi);
    }

    bool playNotes = false;
    int blocks = 0;
};

struct Checks
{
    int failed = 0;

    void expect (bool ok, const juce::String& what)
    {
        if (! ok)
        {
            ++failed;
            std::cerr << "FAIL: " << what << std::endl;
        }
    }

    void sane (const Measure& m, bool audible = true)
    {
        expect (m.bad == 0, m.name + ": " + juce::String (m.bad) + " samples non-finite or clipped");
        if (audible)
            expect (m.rmsDb > silentDbfs, m.name + ": silent (" + m.describe() + ")");
        expect (m.rmsDb < loudDbfs, m.name + ": too loud (" + m.describe() + ")");
    }
};

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

int run (bool vst3, const juce::String& location, const juce::String& uri)
{
    Checks c;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = hostsupport::findFormat (formats, vst3);
    if (format == nullptr)
    {
        std::cerr << "FAIL: this host was built without " << (vst3 ? "VST3" : "LV2") << " hosting\n";
        return 1;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    hostsupport::findDescriptions (*format, vst3, location, uri, found);
    if (found.size() != 1)
    {
        std::cerr << "FAIL: descriptions found: " << found.size() << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = hostsupport::createPrepared (formats, *found[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "FAIL: instantiation: " << error << "\n";
        return 1;
    }

    auto* volume = findByName (*plugin, "level");
    auto* fx = findByName (*plugin, "fx");
    if (volume == nullptr || fx == nullptr)
    {
        std::cerr << "FAIL: the parameters \"level\" and \"fx\" were not found\n";
        return 1;
    }

    const auto setVolume = [&] (float db) { volume->setValueNotifyingHost (hostsupport::normalised (vst3, -36.0f, 6.0f, 1.6f, db)); };
    const auto setFx = [&] (float amount) { fx->setValueNotifyingHost (hostsupport::normalised (vst3, 0.0f, 100.0f, 1.0f, amount)); };

    Player player (*plugin);
    player.playNotes = ! vst3;
    c.sane (player.play ("start", 1.5));
    const auto base = player.play ("base", 3.0);
    c.sane (base);

    setVolume (quietDb);
    const auto quiet = player.play ("quiet", 2.0, 0.5);
    c.sane (quiet, false);
    setVolume (0.0f);
    const auto loud = player.play ("loud", 2.0, 0.5);
    c.sane (loud);
    c.expect (quiet.rmsDb < std::min (base.rmsDb, loud.rmsDb) - quietDropDb,
              "\"volume\" at -30 dB did not lower the output by 15 dB: " + quiet.describe());

    setFx (0.0f);
    const auto dry = player.play ("fx 0", 3.0, 2.5);
    setFx (100.0f);
    const auto wet = player.play ("fx 100", 3.0, 2.5);
    setFx (0.0f);
    const auto dry2 = player.play ("fx 0 again", 3.0, 2.5);
    for (const auto* m : { &dry, &wet, &dry2 })
        c.sane (*m);
    c.expect (wet.sideDb > std::max (dry.sideDb, dry2.sideDb) + fxChangeDb,
              "\"fx\" at 100 did not widen the output by 3 dB: " + wet.describe());

    plugin->releaseResources();
    std::cout << (vst3 ? "VST3" : "LV2") << ": \"volume\" lowers the output by "
              << std::min (base.rmsDb, loud.rmsDb) - quiet.rmsDb << " dB, \"fx\" widens it by "
              << wet.sideDb - std::max (dry.sideDb, dry2.sideDb) << " dB; " << c.failed << " checks failed" << std::endl;
    return c.failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    return hostsupport::hostMain (argc, argv, "veltrane_host_params", run);
}
