#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace ombry::ui
{

/** What keepOnScreen decides for one display: the new maximum size and, when
    the editor is larger than that, its new size. */
struct ScreenFit
{
    juce::Point<int> maximum;
    std::optional<juce::Point<int>> size;
};

/** The pure rule behind keepOnScreen: the size limits scaled so the largest
    size fits a display of usable size display (30 units are kept free in
    height), never below the minimum; nothing when a size is not positive. */
std::optional<ScreenFit> fitToDisplay (juce::Point<int> minimum, juce::Point<int> maximum,
                                       juce::Point<int> display, juce::Point<int> editorSize);

/** Fits the editor's size limits (and its size, when larger) to the display
    under the mouse. Call once after setting the limits and the size; does
    nothing without a bounds constrainer. Message thread. */
void keepOnScreen (juce::AudioProcessorEditor&);

} // namespace ombry::ui
