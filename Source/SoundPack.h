#pragma once

#include "PluginProcessor.h"

/** The sample bank bytes, read once per process by the first instance and shared by every
    instance through a juce::SharedResourcePointer (the last reference frees them). Nobody
    writes them after loading, so any thread may read them without a lock.

    The constructor runs on the message thread, under the shared pointer's lock. */
class SkerrowsProcessor::SoundPack
{
public:
    /** Loads the first qualifying candidate of candidates(); empty when none qualifies. */
    SoundPack();

    /** Loads the first of these files that exists, is not a folder, holds more than 1,024
        and at most skerrows::vltb::maxPackBytes bytes, can be read whole and passes the bank's
        header test; when none passes, the first that qualifies otherwise. */
    explicit SoundPack (const juce::Array<juce::File>& candidates);

    /** Where "sounds.vltb" is looked for, in order: the running binary's own folder (on Linux
        the plug-in binary inside its VST3 or LV2 bundle, or the Standalone's folder), that
        folder's sibling "Resources", then the world folder. */
    static juce::Array<juce::File> candidates();

    static constexpr const char* fileName = "sounds.vltb";

    const void* data() const noexcept        { return bytes.getData(); }
    size_t size() const noexcept             { return bytes.getSize(); }
    bool loaded() const noexcept             { return bytes.getSize() > 0; }

    /** The file the bytes came from; none for an empty pack. */
    juce::File source;

private:
    juce::MemoryBlock bytes;

    JUCE_DECLARE_NON_COPYABLE (SoundPack)
};
