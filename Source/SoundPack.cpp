/*
 * Chooses the sample bank from an ordered list of places and holds its bytes for the object's
 * lifetime. A file must exist, fit the size limits and be mapped or read whole before a throwaway
 * bank tries its header. The first to pass ends the search; until then the earliest readable file
 * is held as a fallback.
 */
#include "SoundPack.h"

#include "AppFolders.h"
#include "engine/sampler/SampleBank.h"

SkerrowsProcessor::SoundPack::SoundPack() : SoundPack (candidates()) {}

SkerrowsProcessor::SoundPack::SoundPack (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            continue;

        const auto size = file.getSize();
        if (size <= (juce::int64) skerrows::vltb::minPackBytes || size > (juce::int64) skerrows::vltb::maxPackBytes)
            continue;

        // Mapped where the system allows it, else read whole.
        auto mapped = std::make_unique<MappedFile> (file.getFullPathName().toStdString(), skerrows::vltb::maxPackBytes);
        juce::MemoryBlock block;
        if (! mapped->mapped())
        {
            mapped.reset();
            // A copy shorter or longer than the size checked above means the file changed or the
            // read stopped early, so it is skipped.
            if (! file.loadFileAsData (block) || block.getSize() != (size_t) size)
                continue;
        }
        else if (mapped->size() <= (size_t) skerrows::vltb::minPackBytes)
            continue;

        const void* data = mapped != nullptr ? mapped->data() : block.getData();
        const size_t length = mapped != nullptr ? mapped->size() : block.getSize();

        // A file that fails the header test never hides a bank at a later place; it is kept
        // only while no later file passes.
        const bool passes = skerrows::SampleBank().attach (data, length);
        if (passes || source == juce::File())
        {
            // Both members change together, so a replaced fallback leaves nothing behind: a null
            // mapping clears the old one, and an empty block clears the old bytes.
            mapping = std::move (mapped);
            bytes.swapWith (block);
            source = file;
        }

        if (passes)
            return;
    }
}

juce::Array<juce::File> SkerrowsProcessor::SoundPack::candidates()
{
    const auto binaryFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    juce::Array<juce::File> files;
    files.add (binaryFolder.getChildFile (fileName));
    files.add (binaryFolder.getSiblingFile ("Resources").getChildFile (fileName));
    files.add (veltraneFolder().getChildFile (fileName));
    return files;
}
