// What the JUCE host checks share: the command line, a HOME of their own, JUCE's set-up and
// finding and loading the built plug-in through JUCE's VST3 or LV2 hosting.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

namespace hostsupport
{
/** The check itself: vst3 tells the format, location is the bundle's path, uri the LV2
    plug-in URI (empty for VST3). Returns the exit status. */
using Check = int (*) (bool vst3, const juce::String& location, const juce::String& uri);

/** Reads "VST3 <bundle>" or "LV2 <bundle> <uri>", makes a temporary HOME (the plug-in writes
    its world and lock files there), runs check with JUCE initialised and removes the HOME
    again. program names the executable in the usage text and the HOME folder. */
int hostMain (int argc, char** argv, const char* program, Check check);

/** The format of that name among the manager's, or nullptr when this host was built without it. */
juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, bool vst3);

/** The descriptions of the bundle at location (for LV2, of the plug-in uri in the bundle's
    folder); returns the plug-in URIs the LV2 scan of that folder found, nothing for VST3. */
juce::StringArray findDescriptions (juce::AudioPluginFormat& format, bool vst3, const juce::String& location,
                                    const juce::String& uri, juce::OwnedArray<juce::PluginDescription>& found);

/** A new instance with all buses enabled, prepared at sampleRate for blocks up to blockSize;
    nullptr, with error set, when the host cannot make one. */
std::unique_ptr<juce::AudioPluginInstance> createPrepared (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description,
                                                           double sampleRate, int blockSize, juce::String& error);

/** A plain value as the host's normalised value. JUCE's LV2 metadata carries only the range,
    not the skew, so an LV2 host maps linearly; the VST3 carries the skewed mapping. */
float normalised (bool vst3, float minimum, float maximum, float skew, float plain);

/** The two formats, as parameters of the tests that run in both. */
struct Format
{
    const char* name;
    bool vst3;
};

inline const Format bothFormats[] = { { "VST3", true }, { "LV2", false } };

inline void PrintTo (const Format& format, std::ostream* out) { *out << format.name; }

/** The one plug-in of the bundle at location (for LV2, uri in it) as a new prepared instance;
    nullptr, with error set, when the bundle does not hold exactly one or none can be made. */
std::unique_ptr<juce::AudioPluginInstance> loadBuilt (juce::AudioPluginFormatManager& formats, bool vst3,
                                                      const juce::String& location, const juce::String& uri,
                                                      double sampleRate, int blockSize, juce::String& error);
} // namespace hostsupport
