// Loads the built plug-in through JUCE's own VST3 or LV2 hosting and checks what a host sees:
// the description, buses, MIDI flags and parameters, blocks of awkward sizes with host notes
// going in and coming back on channel 6, and host state restored into a second instance.
//
//   veltrane_host_check VST3 <path of veltrane.vst3>
//   veltrane_host_check LV2 <path of veltrane.lv2> <plug-in URI>
//
// Every failed check is printed; the exit status is 0 only when all of them passed.

#include "HostSupport.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// Instances are prepared for this size, so no block passed to runBlock may be larger. checkBlocks
// goes right up to it.
constexpr int maxBlock = 4096;
constexpr int layerChannel = 7;     // channel 6 (0-based): the "your playing" layer
// Lies outside +-1, so a sample the plug-in leaves alone fails the range test in runBlock.
constexpr float unwritten = 7.0f;   // put into every output sample before a block
constexpr int maxReported = 20;     // a broken block loop stops after this many failures

// The running tally, passed by reference through every check so that one failure does not hide the
// next.
struct Checks
{
    int run = 0;
    int failed = 0;

    // Returns the condition itself, so a caller can guard the code that depends on it. The message
    // is built even when the check passes, so it must be valid to evaluate in both cases.
    bool expect (bool ok, const juce::String& what)
    {
        ++run;
        if (! ok)
        {
            ++failed;
            std::cerr << "FAIL: " << what << std::endl;
        }
        return ok;
    }
};

// Decides how ids are formed, how plain values are normalised and which texts are expected.
enum class Format { vst3, lv2 };

/** One host parameter as the processor defines it. */
struct ParamDef
{
    const char* id;
    const char* name;
    // For a choice the maximum is the last index, so the number of steps is one more.
    float minimum, maximum, skew;
    float defaultValue;   // plain units; a choice index for choices
    bool choice;
};

// checkState picks entries by index (0 density, 1 fx, 3 volume), so a change of order here must be
// followed there.
const ParamDef params[] = {
    { "density", "chord density", 0.0f, 7.0f, 1.0f, 3.0f, true },
    { "fx", "fx", 0.0f, 100.0f, 1.0f, 35.0f, false },
    { "quality", "quality", 0.0f, 1.0f, 1.0f, 1.0f, true },
    { "volume", "level", -36.0f, 6.0f, 1.6f, 0.0f, false },
};

// Hosts hold parameters as values from 0 to 1. Every plain value goes through here before it is
// set or compared, with the format passed on as a flag.
float normalise (Format format, const ParamDef& p, float plain)
{
    return hostsupport::normalised (format == Format::vst3, p.minimum, p.maximum, p.skew, plain);
}

// The hash is made unsigned before the mask, so the decimal text never has a minus sign: a hash of
// -1 becomes 2147483647.
juce::String expectedId (Format format, const ParamDef& p)
{
    // JUCE's VST3 wrapper numbers a parameter by the hash of its id, top bit cleared.
    if (format == Format::vst3)
        return juce::String ((juce::int64) ((juce::uint32) juce::String (p.id).hashCode() & 0x7fffffffu));
    // JUCE's LV2 host names a control port's parameter by the port's symbol.
    return juce::String ("sym:") + p.id;
}

// A parameter without a hosted id gives an empty string, which equals no expected id: those are
// digits or start with "sym:".
juce::String idOf (juce::AudioProcessorParameter* p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        return hosted->getParameterID();
    return {};
}

// Lets messages posted by the plug-in or its wrapper be handled. It has to be called on the
// message thread.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// What is needed to make further instances of the one plug-in under test. run() fills in the
// format, the format list and the description before the first create().
struct Host
{
    Format format;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;

    // Each call gives a new, already prepared instance. A failure is counted here and comes back
    // as null, so callers only have to leave.
    std::unique_ptr<juce::AudioPluginInstance> create (Checks& c)
    {
        juce::String error;
        auto instance = hostsupport::createPrepared (formats, description, sampleRate, maxBlock, error);
        c.expect (instance != nullptr, "instantiation: " + error);
        return instance;
    }

    // The result belongs to the instance and is null when no parameter has the id.
    juce::AudioProcessorParameter* find (juce::AudioPluginInstance& p, const ParamDef& def) const
    {
        const auto id = expectedId (format, def);
        for (auto* param : p.getParameters())
            if (idOf (param) == id)
                return param;
        return nullptr;
    }
};

/** One block of n samples: checks that every output sample was written, finite and within ±1
    and that every MIDI event lies inside the block; returns the channel-6 events. */
std::vector<juce::MidiMessage> runBlock (Checks& c, juce::AudioPluginInstance& p, int n,
                                         const std::vector<juce::MidiMessage>& in, const juce::String& where)
{
    // At least two channels, so the loop over channels 0 and 1 below stays in bounds even if the
    // plug-in reports fewer outputs.
    juce::AudioBuffer<float> buffer (std::max (2, p.getTotalNumOutputChannels()), n);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), unwritten, n);

    // The same buffer takes the host's events in, all at sample 0, and brings the plug-in's events
    // out.
    juce::MidiBuffer midi;
    for (const auto& m : in)
        midi.addEvent (m, 0);

    p.processBlock (buffer, midi);

    // Bad samples are counted and reported as one check for the block, not one each. The value
    // kept as an example is the last bad one found, not the largest.
    int bad = 0;
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float x = buffer.getSample (ch, i);
            if (! std::isfinite (x) || std::abs (x) > 1.0f)
            {
                ++bad;
                worst = x;
            }
        }
    c.expect (bad == 0, where + ": " + juce::String (bad) + " output samples unwritten, non-finite or beyond +-1 (e.g. "
                            + juce::String (worst) + ")");

    std::vector<juce::MidiMessage> layer;
    // Positions are checked for events on every channel, but only the layer's events are returned.
    // getChannel() counts from 1, hence 7 for 0-based channel 6.
    for (const auto meta : midi)
    {
        c.expect (meta.samplePosition >= 0 && meta.samplePosition < n,
                  where + ": MIDI out at sample " + juce::String (meta.samplePosition) + " of a block of " + juce::String (n));
        const auto m = meta.getMessage();
        if (m.getChannel() == layerChannel)
            layer.push_back (m);
    }
    return layer;
}

// Used in failure messages; an empty list reads "[]".
juce::String describe (const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray parts;
    for (const auto& m : messages)
        parts.add (m.getDescription());
    return "[" + parts.joinIntoString (", ") + "]";
}

// isNoteOn() leaves out a note-on of velocity 0 and isNoteOff (true) includes it, so no message
// counts as both.
bool isOn (const juce::MidiMessage& m, int note) { return m.isNoteOn() && m.getNoteNumber() == note; }
bool isOff (const juce::MidiMessage& m, int note) { return m.isNoteOff (true) && m.getNoteNumber() == note; }

//==============================================================================
void checkShape (Checks& c, Host& host, juce::AudioPluginInstance& p)
{
    c.expect (p.getName() == "veltrane", "instance name is \"" + p.getName() + "\"");
    c.expect (p.getBusCount (true) == 0, "input buses: " + juce::String (p.getBusCount (true)));
    c.expect (p.getTotalNumInputChannels() == 0, "input channels: " + juce::String (p.getTotalNumInputChannels()));

    // The bus is only looked at when there is exactly one, since getBus may otherwise have nothing
    // to return.
    if (c.expect (p.getBusCount (false) == 1, "output buses: " + juce::String (p.getBusCount (false))))
    {
        auto* bus = p.getBus (false, 0);
        c.expect (bus->getName() == "Output", "output bus name is \"" + bus->getName() + "\"");
        c.expect (bus->isEnabled(), "output bus enabled");
        c.expect (bus->getCurrentLayout() == juce::AudioChannelSet::stereo(),
                  "output bus layout is " + bus->getCurrentLayout().getDescription());
    }

    c.expect (p.acceptsMidi(), "accepts MIDI");
    c.expect (p.producesMidi(), "produces MIDI");

    for (const auto& def : params)
    {
        // A missing parameter is reported once and its other checks are skipped; the remaining
        // definitions are still tested.
        auto* param = host.find (p, def);
        if (! c.expect (param != nullptr, juce::String ("parameter \"") + def.id + "\" with id " + expectedId (host.format, def)))
            continue;

        const juce::String where = juce::String ("parameter \"") + def.id + "\"";
        c.expect (param->getName (100) == def.name, where + " is named \"" + param->getName (100) + "\"");
        c.expect (param->isAutomatable(), where + " is automatable");

        // Both the declared default and the current value must match, so an instance that starts
        // somewhere other than its default is caught.
        const float defaultNormalised = normalise (host.format, def, def.defaultValue);
        c.expect (std::abs (param->getDefaultValue() - defaultNormalised) < 1.0e-4f,
                  where + " default " + juce::String (param->getDefaultValue()) + ", expected " + juce::String (defaultNormalised));
        c.expect (std::abs (param->getValue() - defaultNormalised) < 1.0e-4f,
                  where + " value " + juce::String (param->getValue()) + ", expected " + juce::String (defaultNormalised));
        // Choices run from 0 to the maximum inclusive: density has 7 + 1 = 8 steps, quality 1 + 1
        // = 2.
        if (def.choice)
            c.expect (param->getNumSteps() == (int) def.maximum + 1, where + " steps: " + juce::String (param->getNumSteps()));
    }

    // Anything else is what the wrappers add: a bypass switch and, in VST3, hidden MIDI-controller stand-ins.
    std::vector<juce::AudioProcessorParameter*> ours;
    // May hold null for a parameter already reported missing, which matches nothing in the list
    // searched below.
    for (const auto& def : params)
        ours.push_back (host.find (p, def));

    for (auto* param : p.getParameters())
    {
        if (std::find (ours.begin(), ours.end(), param) != ours.end())
            continue;

        const auto name = param->getName (100);
        // The controller parameters pass only in VST3 and only while they are not automatable; one
        // that a host could automate is reported.
        const bool wrapperOwn = name == "Bypass"
                                || (host.format == Format::vst3 && name.startsWith ("MIDI CC ") && ! param->isAutomatable());
        c.expect (wrapperOwn, "unexpected parameter \"" + name + "\" (" + idOf (param) + ")");
    }
}

/** What the host shows for parameter values. */
void checkTexts (Checks& c, Host& host, juce::AudioPluginInstance& p)
{
    struct Case { const char* id; float plain; const char* text; };
    const Case cases[] = {
        { "density", 0.0f, "1x" }, { "density", 3.0f, "4x" }, { "density", 7.0f, "8x" },
        { "fx", 0.0f, "0" }, { "fx", 35.0f, "35" }, { "fx", 100.0f, "100" },
        { "quality", 0.0f, "low" }, { "quality", 1.0f, "high" },
        { "volume", -36.0f, "-36.0 db" }, { "volume", -12.0f, "-12.0 db" }, { "volume", 0.0f, "0.0 db" },
        { "volume", 3.5f, "+3.5 drive" }, { "volume", 6.0f, "+6.0 drive" },
    };

    for (const auto& k : cases)
    {
        // Each id in the cases above has an entry in params, so the search ends with a definition.
        // A new case must keep to that.
        const ParamDef* def = nullptr;
        for (const auto& s : params)
            if (juce::String (s.id) == k.id)
                def = &s;

        auto* param = host.find (p, *def);
        // checkShape has already counted the missing parameter.
        if (param == nullptr)
            continue;

        // Asks for the text of a given value without setting the parameter, so the cases do not
        // affect each other.
        const auto text = param->getText (normalise (host.format, *def, k.plain), 100);
        const juce::String where = juce::String ("text of \"") + k.id + "\" at " + juce::String (k.plain);

        if (host.format == Format::vst3)
        {
            c.expect (text == k.text, where + " is \"" + text + "\", expected \"" + k.text + "\"");
        }
        else if (! def->choice)
        {
            // LV2 carries no value-text function: the host prints the plain number.
            c.expect (text.containsOnly ("-+.0123456789") && std::abs (text.getFloatValue() - k.plain) < 0.01f,
                      where + " is \"" + text + "\"");
        }
        else
        {
            // A choice's port carries the choice names as its scale points.
            c.expect (text == k.text, where + " is \"" + text + "\", expected \"" + k.text + "\"");
        }
    }
}

// Works on an instance of its own, so no note or parameter change from the other checks is in
// play.
void checkBlocks (Checks& c, Host& host)
{
    auto p = host.create (c);
    if (p == nullptr)
        return;

    // From a single sample up to maxBlock, with odd sizes between that are no multiple of a power
    // of two.
    const int sizes[] = { 1, 7, 64, 511, 4096 };
    for (int k = 0; k < (int) std::size (sizes); ++k)
    {
        const int n = sizes[k];
        // A different key for each size, 60 to 64, so a late event from an earlier size cannot
        // pass for the expected one.
        const int note = 60 + k;
        const juce::String where = "block of " + juce::String (n);

        // The echo must come out of the same block, even when that block is one sample long.
        auto out = runBlock (c, *p, n, { juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }, where + " with a note-on");
        // The size test comes first, because out[0] does not exist when nothing came back.
        c.expect (out.size() == 1 && isOn (out[0], note) && out[0].getVelocity() > 0,
                  where + ": note-on " + juce::String (note) + " should come back on channel 6 at once, got " + describe (out));

        // Odd steps release with a note-on of velocity 0, which must act as a note-off.
        const auto release = (k % 2) != 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 0)
                                          : juce::MidiMessage::noteOff (1, note);
        out = runBlock (c, *p, n, { release }, where + " with a note-off");
        c.expect (out.size() == 1 && isOff (out[0], note),
                  where + ": the note-off of " + juce::String (note) + " should come back on channel 6, got " + describe (out));

        // Half a second more at this size.
        int quiet = 0;
        // 24000 samples take 24000 blocks at size 1 but only 6 at size 4096. The failure limit
        // ends the loop early, so a plug-in broken in every block does not print thousands of
        // lines.
        for (int done = 0; done < 24000 && c.failed <= maxReported; done += n)
            quiet += (int) runBlock (c, *p, n, {}, where).size();
        c.expect (quiet == 0, where + ": " + juce::String (quiet) + " channel-6 events without host notes");

        // Past the limit the remaining sizes and the key tests below are dropped as well.
        if (c.failed > maxReported)
            return;
    }

    // A second press of a held key ends the held note first.
    const int note = 72;
    // Sent on channel 2, unlike the notes above: the layer's channel must not depend on the one
    // the host used.
    auto out = runBlock (c, *p, 256, { juce::MidiMessage::noteOn (2, note, (juce::uint8) 90) }, "first press");
    c.expect (out.size() == 1 && isOn (out[0], note), "first press: " + describe (out));
    out = runBlock (c, *p, 256, { juce::MidiMessage::noteOn (2, note, (juce::uint8) 90) }, "second press");
    // The order matters: with the note-off last, a receiver would silence the new note at once.
    c.expect (out.size() == 2 && isOff (out[0], note) && isOn (out[1], note),
              "second press of a held key should give note-off then note-on, got " + describe (out));
    // Exactly one note-off, since the second press must leave a single held note behind.
    out = runBlock (c, *p, 256, { juce::MidiMessage::noteOff (2, note) }, "release");
    c.expect (out.size() == 1 && isOff (out[0], note), "release after a second press: " + describe (out));

    // A release of a key that is not held sends nothing.
    out = runBlock (c, *p, 256, { juce::MidiMessage::noteOff (1, 40) }, "stray release");
    // Key 40 is pressed nowhere in this function, so there is nothing to end.
    c.expect (out.empty(), "a note-off for a key not held should send nothing, got " + describe (out));

    p->releaseResources();
}

void checkState (Checks& c, Host& host)
{
    const ParamDef& fx = params[1];
    const ParamDef& density = params[0];
    const ParamDef& volume = params[3];

    // The state is saved from a and restored into b, with both alive at the same time, as two
    // tracks in a host would be.
    auto a = host.create (c);
    if (a == nullptr)
        return;

    struct Change { const ParamDef* def; float plain; };
    // Every value differs from its default (35, 3 and 0), so a restore that does nothing fails the
    // comparison at the end.
    const Change changes[] = { { &fx, 72.0f }, { &density, 6.0f }, { &volume, -12.0f } };

    for (const auto& change : changes)
        if (auto* param = host.find (*a, *change.def))
            param->setValueNotifyingHost (normalise (host.format, *change.def, change.plain));

    // Parameter changes reach the plug-in with the next block.
    for (int i = 0; i < 4; ++i)
    {
        runBlock (c, *a, 512, {}, "state source");
        // Gives the message thread a turn between blocks, for changes that are passed on there.
        pump (20);
    }

    juce::MemoryBlock state;
    a->getStateInformation (state);
    c.expect (state.getSize() > 0, "saved state is empty");

    auto b = host.create (c);
    if (b == nullptr)
        return;

    // Run before the restore, this shows that b does not pick up a's settings by itself; otherwise
    // the final comparison would prove nothing.
    runBlock (c, *b, 512, {}, "state target");
    if (auto* param = host.find (*b, fx))
        c.expect (std::abs (param->getValue() - normalise (host.format, fx, fx.defaultValue)) < 1.0e-4f,
                  "a new instance starts with \"fx\" at its default, not " + juce::String (param->getValue()));

    b->setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < 4; ++i)
    {
        runBlock (c, *b, 512, {}, "state target");
        pump (20);
    }

    // The tolerance is ten times that of the default checks, because these values have been
    // through a save and a load.
    for (const auto& change : changes)
        if (auto* param = host.find (*b, *change.def))
        {
            const float expected = normalise (host.format, *change.def, change.plain);
            c.expect (std::abs (param->getValue() - expected) < 1.0e-3f,
                      juce::String ("restored \"") + change.def->id + "\" is " + juce::String (param->getValue())
                          + ", expected " + juce::String (expected));
        }

    b = nullptr;
    a = nullptr;
}

// Goes from the scan to the description, then to live instances. Returns 0 only if every check
// passed, otherwise 1.
int run (Format format, const juce::String& location, const juce::String& uri)
{
    Checks c;
    Host host;
    host.format = format;
    host.formats.addDefaultFormats();

    const bool vst3 = format == Format::vst3;
    const auto formatName = vst3 ? juce::String ("VST3") : juce::String ("LV2");
    auto* pluginFormat = hostsupport::findFormat (host.formats, vst3);
    // Without the format there is nothing to scan, so the run ends here without the summary line.
    if (! c.expect (pluginFormat != nullptr, "this host was built without " + formatName + " hosting"))
        return 1;

    juce::OwnedArray<juce::PluginDescription> found;
    const auto uris = hostsupport::findDescriptions (*pluginFormat, vst3, location, uri, found);
    // The LV2 scan covers the folder that holds the bundle, so it may list other plug-ins too; the
    // wanted URI must be among them.
    if (! vst3)
        c.expect (uris.contains (uri), "the scan of " + juce::File (location).getParentDirectory().getFullPathName()
                                           + " found " + uris.joinIntoString (", "));

    // With none there is nothing to load, and with several it would be unclear which one is being
    // tested.
    if (! c.expect (found.size() == 1, "descriptions found: " + juce::String (found.size())))
        return 1;

    // Copied into the host, because create() reads it for every new instance.
    host.description = *found[0];
    const auto& d = host.description;
    c.expect (d.name == "veltrane", "described name is \"" + d.name + "\"");
    c.expect (d.isInstrument, "described as an instrument");
    c.expect (d.numInputChannels == 0, "described inputs: " + juce::String (d.numInputChannels));
    c.expect (d.numOutputChannels == 2, "described outputs: " + juce::String (d.numOutputChannels));

    // If no instance is made, create() has counted the failure, and the test of c.failed below
    // skips the rest.
    if (auto p = host.create (c))
    {
        checkShape (c, host, *p);
        checkTexts (c, host, *p);
    }

    // The longer checks need the right buses and parameters, so they run only after a faultless
    // start. The first instance is already gone by then, and each check makes its own.
    if (c.failed == 0)
    {
        checkBlocks (c, host);
        checkState (c, host);
    }

    std::cout << formatName << ": " << c.run << " checks, " << c.failed << " failed" << std::endl;
    return c.failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // hostMain deals with the command line and hands over the format flag, the path and the URI;
    // the lambda turns the flag into a Format.
    return hostsupport::hostMain (argc, argv, "veltrane_host_check", [] (bool vst3, const juce::String& location, const juce::String& uri) {
        return run (vst3 ? Format::vst3 : Format::lv2, location, uri);
    });
}
