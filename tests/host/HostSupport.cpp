/*
 * Runs a check against a plug-in bundle inside a throwaway HOME and turns the bundle's path into a
 * prepared instance. hostMain owns the process-wide set-up and calls the check, which is expected
 * to use the loading helpers while JUCE is still initialised. Loading goes from format to
 * descriptions to instance; failures come back as null or an empty list, with a text in error
 * where the function takes one.
 */
#include "HostSupport.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace hostsupport
{
int hostMain (int argc, char** argv, const char* program, Check check)
{
    const juce::String formatName = argc > 1 ? argv[1] : "";
    if (! ((formatName == "VST3" && argc == 3) || (formatName == "LV2" && argc == 4)))
    {
        std::cerr << "usage: " << program << " VST3 <veltrane.vst3>\n"
                  << "       " << program << " LV2 <veltrane.lv2> <plug-in URI>\n";
        return 2;
    }

    // The plug-in writes its world and lock files under HOME: give it a folder of its own.
    std::string pattern = "/tmp/" + juce::String (program).replaceCharacter ('_', '-').toStdString() + "-XXXXXX";
    // mkdtemp replaces the Xs inside pattern and returns a pointer to that same buffer, so pattern
    // must live as long as home is used.
    const char* home = ::mkdtemp (pattern.data());
    if (home == nullptr)
    {
        std::cerr << "cannot make a temporary HOME\n";
        return 2;
    }
    ::setenv ("HOME", home, 1);

    int result = 1;
    {
        // The inner scope shuts JUCE down before the HOME folder is deleted.
        juce::ScopedJuceInitialiser_GUI juce;
        result = check (formatName == "VST3", argv[2], argc > 3 ? argv[3] : "");
    }

    juce::File (home).deleteRecursively();
    return result;
}

juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, bool vst3)
{
    juce::AudioPluginFormat* format = nullptr;
    for (auto* f : formats.getFormats())
        if (f->getName() == (vst3 ? "VST3" : "LV2"))
            format = f;
    return format;
}

juce::StringArray findDescriptions (juce::AudioPluginFormat& format, bool vst3, const juce::String& location,
                                    const juce::String& uri, juce::OwnedArray<juce::PluginDescription>& found)
{
    if (vst3)
    {
        format.findAllTypesForFile (found, location);
        return {};
    }

    // JUCE's LV2 host ignores LV2_PATH: it finds plug-ins in the folders it is given.
    const auto folder = juce::File (location).getParentDirectory().getFullPathName();
    // The scan comes first because it makes the folder's bundles known to the format; the lookup
    // after it goes by URI, not by path.
    const auto uris = format.searchPathsForPlugins (juce::FileSearchPath (folder), true);
    format.findAllTypesForFile (found, uri);
    return uris;
}

std::unique_ptr<juce::AudioPluginInstance> createPrepared (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description,
                                                           double sampleRate, int blockSize, juce::String& error)
{
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance != nullptr)
    {
        // Buses are enabled before prepareToPlay, while the layout may still change.
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuilt (juce::AudioPluginFormatManager& formats, bool vst3,
                                                      const juce::String& location, const juce::String& uri,
                                                      double sampleRate, int blockSize, juce::String& error)
{
    auto* format = findFormat (formats, vst3);
    if (format == nullptr)
    {
        error = "this host was built without the format";
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    findDescriptions (*format, vst3, location, uri, found);
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found at " + location;
        return nullptr;
    }
    return createPrepared (formats, *found[0], sampleRate, blockSize, error);
}

float normalised (bool vst3, float minimum, float maximum, float skew, float plain)
{
    // For -30 in -36 to 6 the proportion is 6 / 42 = 0.143; with skew 1.6 VST3 gets about 0.044,
    // LV2 stays at 0.143. A plain value below minimum makes the base negative, and pow then gives
    // NaN for a fractional skew.
    const float proportion = (plain - minimum) / (maximum - minimum);
    return vst3 ? std::pow (proportion, skew) : proportion;
}
} // namespace hostsupport
