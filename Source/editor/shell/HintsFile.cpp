/*
 * Stores the low four hint bits as decimal text; for example, 0x13 is written as "3".
 */
#include "editor/shell/HintsFile.h"

namespace skerrows
{

void writeHintsFile (const juce::File& worldFolder, int bits)
{
    const auto file = worldFolder.getChildFile ("hints.txt");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String (bits & 0xF), false, false, "\r\n");
}

} // namespace skerrows
