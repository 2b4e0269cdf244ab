#pragma once

#include "PluginProcessor.h"

/** The sample bank bytes, read once per process by the first instance and shared by every
    instance through a juce::SharedResourcePointer; nobody writes them after loading. */
class SkerrowsProcessor::SoundPack
{
public:
    SoundPack();

    juce::MemoryBlock bytes;
    bool loaded = false;
};
