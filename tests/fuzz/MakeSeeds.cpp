// fuzz_seeds <folder>: writes the seed corpora of the fuzz targets into <folder>/<target>/,
// each made by the code that makes the real file: a world saved by the processor and its
// legacy form, a small bank from the converter, the sound panel's default palette, a host
// state from getStateInformation, the theme's own settings file, a version document and the
// update cache written from it.

#include "FuzzSupport.h"

#include "PluginProcessor.h"
#include "editor/panels/SoundPanel.h"
#include "kit/Theme.h"
#include "kit/updates/Updates.h"

#include "Flattener.h"
#include "test_sf2_support.h"

#include <cmath>
#include <cstring>

namespace
{
    // The corpus root, set by main from its argument before any of the writers below runs.
    juce::File out;

    // Each target gets a folder of its own, made on first use. An existing seed of the same name
    // is replaced, and a failed write ends the process through fail, so a run that exits with 0
    // left no seed out.
    void write (const char* target, const char* name, const void* data, size_t size)
    {
        const auto folder = out.getChildFile (target);
        folder.createDirectory();
        if (! folder.getChildFile (name).replaceWithData (data, size))
            fuzzsupport::fail ("cannot write a seed");
    }

    // Writes the UTF-8 bytes without the terminating null, as a text file on disk holds them.
    void writeText (const char* target, const char* name, const juce::String& text)
    {
        write (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Runs silent-input blocks of 512 samples, the size main prepares the processor for. The MIDI
    // buffer is cleared each time because processBlock may leave its own output in it.
    void runBlocks (SkerrowsProcessor& p, int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            midi.clear();
            p.processBlock (buffer, midi);
        }
    }

    void worlds (SkerrowsProcessor& p)
    {
        // 200 blocks of 512 are 102400 samples, a little over two seconds at 48 kHz, so the saved
        // world has already been running.
        runBlocks (p, 200);
        const auto file = p.worldFolder().getChildFile ("seed.skerrows");
        if (! p.saveWorldTo (file))
            fuzzsupport::fail ("no world saved");
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        write ("world", "saved.skerrows", bytes.getData(), bytes.getSize());

        // The legacy layout of the same world: version 2, 457 isle states, things, finds, pick state.
        const auto* v3 = static_cast<const unsigned char*> (bytes.getData());
        // The copies below fill this without gaps: 68 header bytes plus 457 * 12 = 5484 end at
        // 5552, then 1600 reach 7152, 2400 reach 9552, and 4 more end it. In the newer file the
        // isle states run to 12152, so everything after them is read from 6600 bytes further on.
        std::vector<unsigned char> legacy (skerrows::WorldRecord::legacySize, 0);
        std::memcpy (legacy.data(), v3, 68);
        legacy[4] = 2;
        std::memcpy (legacy.data() + 68, v3 + 68, 457 * 12);
        std::memcpy (legacy.data() + 5552, v3 + 12152, 1600);
        std::memcpy (legacy.data() + 7152, v3 + 13752, 2400);
        std::memcpy (legacy.data() + 9552, v3 + 16152, 4);
        write ("world", "legacy.skerrows", legacy.data(), legacy.size());
    }

    void bank()
    {
        // Two programs: 0 one looping zone, 40 a zone each side of middle C, over two short sines.
        sf2test::Sf2Writer w;
        // A period of 50 samples gives 12 whole cycles in 600 samples, 441 Hz at the rate of
        // 22050.
        for (int i = 0; i < 600; ++i)
            w.data.push_back ((std::int16_t) std::lround (12000.0 * std::sin (i * 2.0 * 3.14159265 / 50.0)));
        // SoundFont samples are followed by 46 zero points. They put the start of the second
        // sample at 600 + 46 = 646 and its end at 1046.
        for (int i = 0; i < 46; ++i)
            w.data.push_back (0);
        for (int i = 0; i < 400; ++i)
            w.data.push_back ((std::int16_t) std::lround (9000.0 * std::sin (i * 2.0 * 3.14159265 / 20.0)));
        // The loop from 100 to 550 spans nine whole periods of 50, so it joins without a step. The
        // second sample loops over its full 20 periods.
        w.samples.push_back (sf2test::sampleHeader ("low", 0, 600, 100, 550, 22050, 60));
        w.samples.push_back (sf2test::sampleHeader ("high", 646, 1046, 646, 1046, 22050, 72));

        // Generator numbers of the SoundFont format. Envelope times are in timecents, so an attack
        // of -8000 is 2^(-8000/1200), about 10 ms, and a release of -2000 about 0.3 s.
        constexpr std::uint16_t keyRange = 43, sampleModes = 54, sampleId = 53, instrument = 41, attack = 34, release = 38;
        // sampleId closes each zone's list and a key range opens it, the order the format asks
        // for. In "split" only the upper zone sets sampleModes, so the bank has both looped and
        // unlooped zones.
        w.instruments.push_back ({ "looped", { { { { sampleModes, 1 }, { attack, -8000 }, { release, -2000 }, { sampleId, 0 } } } } });
        w.instruments.push_back ({ "split", { { { sf2test::Gen::range (keyRange, 0, 59), { sampleId, 0 } } },
                                              { { sf2test::Gen::range (keyRange, 60, 127), { sampleModes, 1 }, { sampleId, 1 } } } } });
        w.presets.push_back ({ "first", 0, 0, { { { { instrument, 0 } } } } });
        w.presets.push_back ({ "second", 40, 0, { { { { instrument, 1 } } } } });

        // The SoundFont is only the converter's input. It lies outside the target folders and is
        // deleted afterwards, so no corpus picks it up.
        const auto sf2 = out.getChildFile ("small.sf2");
        const auto bytes = w.bytes();
        sf2.replaceWithData (bytes.data(), bytes.size());
        const auto vltb = out.getChildFile ("bank").getChildFile ("small.vltb");
        // This seed does not pass through write(), so its folder is made here.
        vltb.getParentDirectory().createDirectory();
        std::string error;
        if (! vltbtool::convert (sf2.getFullPathName().toStdString(), vltb.getFullPathName().toStdString(), error))
            fuzzsupport::fail (error.c_str());
        sf2.deleteFile();
    }

    void palette (SkerrowsProcessor& p)
    {
        std::int32_t programs[skerrows::numTones];
        for (int i = 0; i < skerrows::numTones; ++i)
            programs[i] = p.game->tonePrograms[i].load();
        // As the sound panel saves it: CR LF between lines.
        const auto text = SkerrowsEditor::SoundPanel::paletteText (true, programs);
        writeText ("palette", "default.txt", text.replace ("\n", "\r\n"));
    }

    void hints()
    {
        // The number is a set of four bits: 0 has none, 15 has all, and 5 (binary 0101) has two.
        // The last one also carries a line ending.
        writeText ("hints", "none.txt", "0");
        writeText ("hints", "all.txt", "15");
        writeText ("hints", "some.txt", "5\r\n");
    }

    void state (SkerrowsProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        write ("state", "default.state", block.getData(), block.getSize());

        // These are normalised values: 0.8 is 80 on the fx range of 0 to 100, and 1.0 is the last
        // density choice.
        p.apvts.getParameter (skerrows::id::fx)->setValueNotifyingHost (0.8f);
        p.apvts.getParameter (skerrows::id::density)->setValueNotifyingHost (1.0f);
        p.editorSize.store (1000);
        p.getStateInformation (block);
        write ("state", "changed.state", block.getData(), block.getSize());
    }

    void settings()
    {
        ombry::ui::Theme theme;
        theme.initialise();
        theme.setLight (false);
        // One colour for each mode, in two spellings: six digits after a hash, and eight digits
        // without one.
        theme.settings->setValue (juce::String (ombry::ui::Theme::lightPrefix) + "key ink", "#1a2b3c");
        theme.settings->setValue (juce::String (ombry::ui::Theme::darkPrefix) + "teal", "80ffeedd");
        // The values must be on disk before the file is read back as bytes.
        theme.settings->save();
        juce::MemoryBlock bytes;
        ombry::ui::Theme::settingsFile().loadFileAsData (bytes);
        write ("settings", "family.settings", bytes.getData(), bytes.getSize());
    }

    void updates()
    {
        const juce::String text = "{\"skerrows\": \"2.0.0\", \"downloads\": \"https://elsewhere.example/\", \"other\": [1, 2]}";
        writeText ("versions", "versions.json", text);
        writeText ("versions", "older.json", "{\"skerrows\": \"0.9.12\"}");
        // The cache seed comes from the same document as versions.json, with 20448 as its day
        // number.
        writeText ("update_cache", "updates.json", ombry::Updates::cacheText (juce::JSON::parse (text), 20448));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    // A relative argument is taken from the working directory; an absolute one stands as it is.
    out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    fuzzsupport::useOwnHome();
    fuzzsupport::startJuce();

    {
        // The processor lives only for the seeds that need it. worlds comes first because it runs
        // the blocks, and state last because it changes parameters and the editor size.
        SkerrowsProcessor p;
        p.game->paused.store (0);
        p.prepareToPlay (48000.0, 512);
        worlds (p);
        palette (p);
        state (p);
    }
    bank();
    hints();
    settings();
    updates();
    return 0;
}
