#pragma once

#include "PluginProcessor.h"
#include "MappedFile.h"

#include <memory>

/** The sample bank bytes, mapped once per process by the first instance and shared by every
    instance through a juce::SharedResourcePointer (the last reference frees them). The bytes
    are the file's pages in the page cache, so further processes share them too; where a file
    cannot be mapped it is read into memory instead. Nothing here writes them, so any thread
    may read them without a lock; a file that shrinks meanwhile reads as zeros past its new
    end (MappedFile), and every read of the bank stays inside the size checked here.

    The constructor runs on the message thread, under the shared pointer's lock. */
class SkerrowsProcessor::SoundPack
{
public:
    /** Loads the first qualifying candidate of candidates(); empty when none qualifies. */
    SoundPack();

    /** Loads the first of these files that exists, is not a folder, holds more than 1,024
        and at most skerrows::vltb::maxPackBytes bytes, can be read whole and passes the bank's
        header test; when none passes, the first that qualifies otherwise. The size is the
        file's when it was opened. */
    explicit SoundPack (const juce::Array<juce::File>& candidates);

    /** Where "sounds.vltb" is looked for, in order: the running binary's own folder (on Linux
        the plug-in binary inside its VST3 or LV2 bundle, or the Standalone's folder), that
        folder's sibling "Resources", then the world folder. */
    static juce::Array<juce::File> candidates();

    static constexpr const char* fileName = "sounds.vltb";

    const void* data() const noexcept        { return mapping != nullptr ? mapping->data() : bytes.getData(); }
    size_t size() const noexcept             { return mapping != nullptr ? mapping->size() : bytes.getSize(); }
    bool loaded() const noexcept             { return size() > 0; }

    /** Whether the bytes are the mapped file rather than a copy read into memory. */
    bool isMapped() const noexcept           { return mapping != nullptr; }

    /** The file the bytes came from; none for an empty pack. */
    juce::File source;

private:
    std::unique_ptr<MappedFile> mapping;
    juce::MemoryBlock bytes;

    JUCE_DECLARE_NON_COPYABLE (SoundPack)
};
