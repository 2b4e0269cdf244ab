// The built VST3 and LV2 in JUCE's own hosting, driven the way careless or hostile hosts drive a
// plug-in: blocks longer than announced in prepare, and states made up or damaged. Meant to run
// in the sanitized build too, where any stray read or write ends the test.
//
// The bundles come from the build (compile definitions); each test gets a fresh instance.

#include "HostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int announcedBlock = 512;
constexpr float unwritten = 7.0f;

using hostsupport::Format;
using hostsupport::bothFormats;

class HostileHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        const bool vst3 = GetParam().vst3;
        manager.addDefaultFormats();
        juce::String error;
        plugin = hostsupport::loadBuilt (manager, vst3, vst3 ? VELTRANE_VST3_BUNDLE : VELTRANE_LV2_BUNDLE,
                                         VELTRANE_LV2_URI, sampleRate, announcedBlock, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override { plugin = nullptr; }

    /** One block of n samples with the given MIDI; every output sample must be written, finite
        and within +-1, and every MIDI event out must lie inside the block. Returns the MIDI out. */
    juce::MidiBuffer runBlock (int n, juce::MidiBuffer midi, const std::string& where)
    {
        juce::AudioBuffer<float> buffer (std::max (2, plugin->getTotalNumOutputChannels()), n);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), unwritten, n);

        plugin->processBlock (buffer, midi);

        int bad = 0;
        float example = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = buffer.getSample (ch, i);
                if (! std::isfinite (x) || std::abs (x) > 1.0f)
                {
                    if (bad++ == 0)
                        example = x;
                }
            }
        EXPECT_EQ (bad, 0) << where << ": samples unwritten, non-finite or beyond +-1, e.g. " << example;

        for (const auto meta : midi)
            EXPECT_TRUE (meta.samplePosition >= 0 && meta.samplePosition < n)
                << where << ": MIDI out at " << meta.samplePosition << " in a block of " << n;
        return midi;
    }

    /** About a second of plain blocks of n samples. */
    void play (int n, const std::string& where)
    {
        for (int done = 0; done < 48000 && ! HasFailure(); done += n)
            runBlock (n, {}, where);
    }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    }

    juce::AudioPluginFormatManager manager;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

//==============================================================================
TEST_P (HostileHost, BlocksLongerThanAnnouncedPlayCleanly)
{
    for (const int factor : { 2, 8 })
    {
        const int n = announcedBlock * factor;
        const auto where = std::to_string (factor) + "x the announced block";

        // Notes placed in the later pieces of the long block, and their releases.
        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), n - 3);
        notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), announcedBlock + 1);
        runBlock (n, notes, where + ", note-ons");
        play (n, where);

        juce::MidiBuffer releases;
        releases.addEvent (juce::MidiMessage::noteOff (1, 60), n - 1);
        releases.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        runBlock (n, releases, where + ", note-offs");
        play (n, where);
    }

    // And back to the announced size, then odd sizes around it.
    for (const int n : { announcedBlock, announcedBlock + 1, 1, 3 * announcedBlock - 7 })
        runBlock (n, {}, "a block of " + std::to_string (n) + " after the long ones");
}

//==============================================================================
/** The plug-in's own state bytes (before any wrapper trailer) for a tree made by make. */
juce::MemoryBlock pluginBytes (const std::function<std::unique_ptr<juce::XmlElement>()>& make)
{
    juce::MemoryBlock bytes;
    if (auto xml = make())
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    return bytes;
}

std::unique_ptr<juce::XmlElement> stateXml (const juce::String& fx, const juce::String& volume)
{
    auto xml = std::make_unique<juce::XmlElement> ("skerrows");
    for (const auto& [id, value] : { std::pair<const char*, juce::String> { "fx", fx }, { "volume", volume } })
    {
        auto* p = xml->createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    return xml;
}

/** The VST3 wrapper's trailer: a zero word, the private data, its length and the marker. */
juce::MemoryBlock withTrailer (juce::MemoryBlock bytes, const juce::MemoryBlock& privateData, juce::uint64 claimedLength)
{
    static const char marker[] = "JUCEPrivateData";
    juce::MemoryOutputStream out (bytes, true);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) claimedLength);
    out.write (marker, sizeof (marker) - 1);
    out.flush();
    return bytes;
}

juce::String nested (int depth)
{
    return "<skerrows>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
           + "</skerrows>";
}

juce::MemoryBlock rawXmlState (const juce::String& text)
{
    // copyXmlToBinary's framing around text that no XmlElement would produce.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The component bytes as the host passes them to the VST3, inside JUCE's own host framing. */
juce::MemoryBlock asVst3HostState (const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

/** A state of the LV2 host (a lilv state in text) with its plug-in string replaced. */
juce::MemoryBlock asLv2HostState (const juce::MemoryBlock& real, const juce::MemoryBlock& pluginState)
{
    auto text = juce::String::fromUTF8 ((const char*) real.getData(), (int) real.getSize());
    const auto key = text.indexOf ("StateString>");
    const auto open = text.indexOfChar (key, '"');
    const auto close = text.indexOfChar (open + 1, '"');
    if (key < 0 || open < 0 || close < 0)
        return {};

    text = text.substring (0, open + 1) + pluginState.toBase64Encoding() + text.substring (close);
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

struct HostileState
{
    const char* name;
    std::function<juce::MemoryBlock()> pluginState;   // what reaches the plug-in's wrapper
};

juce::MemoryBlock privateBypass (bool bypassed)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

const HostileState hostileStates[] = {
    { "lying trailer length", [] { return withTrailer (pluginBytes ([] { return stateXml ("72", "-12"); }),
                                                        privateBypass (false), 0x7fffffffffffull); } },
    { "trailer length one past the data", [] {
          auto bytes = pluginBytes ([] { return stateXml ("72", "-12"); });
          const auto size = bytes.getSize();
          return withTrailer (bytes, privateBypass (false), size + privateBypass (false).getSize() + 9);
      } },
    { "private data nested deep", [] {
          // A value tree stream of 30000 nested children, written by hand.
          juce::MemoryOutputStream out;
          out.writeString ("JUCEPrivateData");
          for (int i = 0; i < 30000; ++i)
          {
              out.writeCompressedInt (0);
              out.writeCompressedInt (1);
              out.writeString ("a");
          }
          out.writeCompressedInt (0);
          out.writeCompressedInt (0);
          return withTrailer (pluginBytes ([] { return stateXml ("72", "-12"); }), out.getMemoryBlock(), out.getDataSize());
      } },
    { "private data claiming 2^31 children", [] {
          juce::MemoryOutputStream out;
          out.writeString ("JUCEPrivateData");
          out.writeCompressedInt (0);
          out.writeCompressedInt (0x7fffffff);
          return withTrailer (pluginBytes ([] { return stateXml ("72", "-12"); }), out.getMemoryBlock(), out.getDataSize());
      } },
    { "XML nested 30000 deep", [] { return rawXmlState (nested (30000)); } },
    { "NaN parameter values", [] { return pluginBytes ([] { return stateXml ("nan", "NaN"); }); } },
    { "huge state", [] { return rawXmlState ("<skerrows>" + juce::String::repeatedString ("a", 4 * 1024 * 1024) + "</skerrows>"); } },
    { "empty", [] { return juce::MemoryBlock(); } },
    { "one byte", [] { return juce::MemoryBlock ("x", 1); } },
    { "another tree type", [] { return pluginBytes ([] {
          auto xml = std::make_unique<juce::XmlElement> ("SomethingElse");
          xml->createNewChildElement ("PARAM")->setAttribute ("id", "fx");
          return xml;
      }); } },
    { "random bytes with the marker at the end", [] {
          juce::Random random (7);
          juce::MemoryBlock noise (300);
          random.fillBitsRandomly (noise.getData(), noise.getSize());
          return withTrailer (noise, noise, (juce::uint64) random.nextInt64());
      } },
};

TEST_P (HostileHost, HostileStatesLeaveAWorkingPlugin)
{
    const bool vst3 = GetParam().vst3;
    runBlock (announcedBlock, {}, "before any state");
    const auto real = hostState();
    ASSERT_GT (real.getSize(), 0u);

    for (const auto& hostile : hostileStates)
    {
        SCOPED_TRACE (hostile.name);
        const auto bytes = hostile.pluginState();
        const auto state = vst3 ? asVst3HostState (bytes) : asLv2HostState (real, bytes);
        ASSERT_TRUE (state.getSize() > 0 || ! vst3);

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        for (int i = 0; i < 4; ++i)
            runBlock (announcedBlock, {}, std::string ("after the state \"") + hostile.name + "\"");

        for (auto* param : plugin->getParameters())
            EXPECT_TRUE (std::isfinite (param->getValue())) << param->getName (100) << " after " << hostile.name;

        // The plug-in still takes a real state afterwards.
        plugin->setStateInformation (real.getData(), (int) real.getSize());
        runBlock (announcedBlock, {}, std::string ("real state after \"") + hostile.name + "\"");
    }
}

//==============================================================================
// Host notes come back through either wrapper at the sample they were sent at, wherever in the
// block, and so do their releases.
TEST_P (HostileHost, HostNotesEchoAtTheirSample)
{
    const int n = announcedBlock;
    int key = 60;
    for (const int offset : { 0, 1, n / 2, n - 1 })
    {
        for (const bool press : { true, false })
        {
            const auto where = std::string (press ? "a note-on" : "a note-off") + " at " + std::to_string (offset);
            juce::MidiBuffer in;
            in.addEvent (press ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), offset);

            int echoes = 0;
            for (const auto meta : runBlock (n, in, where))
            {
                const auto m = meta.getMessage();
                // The host's notes come back on the seventh channel, the "your playing" layer.
                if (m.getChannel() == 7 && m.getNoteNumber() == key && (press ? m.isNoteOn() : m.isNoteOff()))
                {
                    ++echoes;
                    EXPECT_EQ (meta.samplePosition, offset) << where;
                }
            }
            EXPECT_EQ (echoes, 1) << where;
            runBlock (n, {}, where + ", the block after");
        }
        ++key;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostileHost, ::testing::ValuesIn (bothFormats),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The plug-in writes its world and lock files under HOME: give it a folder of its own.
    std::string pattern = "/tmp/veltrane-hostile-XXXXXX";
    const char* home = ::mkdtemp (pattern.data());
    if (home == nullptr)
        return 2;
    ::setenv ("HOME", home, 1);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::File (home).deleteRecursively();
    return result;
}
