/*
 * Each path extends the one before, starting from JUCE's per-user data folder, which on macOS
 * needs one more level.
 */
#include "AppFolders.h"

juce::File applicationSupportFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #if JUCE_MAC
    base = base.getChildFile ("Application Support");
   #endif
    return base;
}

juce::File ombryFolder() { return applicationSupportFolder().getChildFile ("Ombry"); }

juce::File veltraneFolder() { return ombryFolder().getChildFile ("veltrane"); }
