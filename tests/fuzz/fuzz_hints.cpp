// "hints.txt" as the processor reads it: the file's bytes as JUCE text, into the game input's
// set of hints already seen (0..15).

#include "ProcessorOnce.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzsupport::processorOnce();
    if ((juce::int64) size > SkerrowsProcessor::maxTextFileSize)
        return 0;

    p.applyHintsText (SkerrowsProcessor::textFromFileBytes (data, size));

    const int seen = p.game->hintsSeen.load();
    if (seen < 0 || seen > 15)
        fuzzsupport::fail ("hints seen outside 0..15");
    return 0;
}
