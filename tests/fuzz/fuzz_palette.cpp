// "sound palette.txt" as the processor reads it: the file's bytes as JUCE text, into the game
// input. Every program read is one of 0..127, and the palette the sound panel writes from what
// was read reads back to the same values.

#include "ProcessorOnce.h"

#include "editor/panels/SoundPanel.h"

namespace
{
    struct Read
    {
        bool recordedSet;
        std::int32_t programs[skerrows::numTones];
    };

    Read current (const skerrows::Game& game)
    {
        Read r {};
        r.recordedSet = game.recordedSet.load() != 0;
        for (int i = 0; i < skerrows::numTones; ++i)
            r.programs[i] = game.tonePrograms[i].load();
        return r;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzsupport::processorOnce();
    if ((juce::int64) size > SkerrowsProcessor::maxTextFileSize)
        return 0;

    p.applyPaletteText (SkerrowsProcessor::textFromFileBytes (data, size));

    const auto read = current (*p.game);
    for (auto program : read.programs)
        if (program < 0 || program > 127)
            fuzzsupport::fail ("a program outside 0..127");

    p.applyPaletteText (SkerrowsEditor::SoundPanel::paletteText (read.recordedSet, read.programs));
    const auto again = current (*p.game);
    if (again.recordedSet != read.recordedSet || ! std::equal (std::begin (read.programs), std::end (read.programs), again.programs))
        fuzzsupport::fail ("the written palette reads back differently");

    return 0;
}
