#pragma once

#include <juce_core/juce_core.h>

/** The per-user folder that stands for "Application Support": JUCE's user application-data folder. */
juce::File applicationSupportFolder();

/** "Ombry" under it: the maker-wide settings and the update cache. */
juce::File ombryFolder();

/** "Ombry"/"veltrane": the world folder. */
juce::File veltraneFolder();
