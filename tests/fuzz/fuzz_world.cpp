// A world file, read as the plug-in reads it (loadWorldFrom), adopted by the game at the next
// control tick and run for a few ticks. A world that was adopted saves, and the saved file
// loads again.

#include "FuzzSupport.h"

#include "PluginProcessor.h"

namespace
{
    SkerrowsProcessor* processor = nullptr;
    juce::File input, saved;

    void runBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::useOwnHome();
    fuzzsupport::startJuce();

    processor = new SkerrowsProcessor();
    processor->game->paused.store (0);   // another live copy on the machine would pause this one
    processor->prepareToPlay (48000.0, 512);
    runBlocks (1);

    const auto folder = processor->worldFolder();
    folder.createDirectory();
    input = folder.getChildFile ("fuzzed.skerrows");
    saved = folder.getChildFile ("saved.skerrows");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! input.replaceWithData (data, size))
        return 0;

    if (! processor->loadWorldFrom (input))
        return 0;

    // 2048 samples: the adopting tick and two more.
    runBlocks (4);

    if (! processor->saveWorldTo (saved))
        fuzzsupport::fail ("an adopted world did not save");

    skerrows::WorldRecord again;
    juce::MemoryBlock bytes;
    if (! saved.loadFileAsData (bytes) || ! skerrows::WorldRecord::fromFileBytes (bytes.getData(), bytes.getSize(), again))
        fuzzsupport::fail ("the saved world does not load");

    return 0;
}
