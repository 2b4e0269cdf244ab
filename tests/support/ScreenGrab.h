// A screenshot of part of the X screen through ImageMagick's import, for tests that leave
// pictures in the build folder for a person to look at.

#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace screengrab
{
/** Writes the screen's area into file as PNG; true when import succeeded. */
inline bool grab (juce::Rectangle<int> area, const juce::File& file)
{
    const auto command = "import -window root -crop " + juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                       + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()) + " +repage "
                       + file.getFullPathName().quoted();
    return std::system (command.toRawUTF8()) == 0;
}
} // namespace screengrab
