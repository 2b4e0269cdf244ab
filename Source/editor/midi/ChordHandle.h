#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{
class Theme;
}

/** The chord's name under the play surface. Dragging it more than 3 pixels asks `file` for
    a one-bar MIDI file of the chord and drags that file out to the host (copy only).
    Keeps pointers to the editor's theme and chord text, which outlive it. Message thread. */
class ChordHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ChordHandle (ombry::ui::Theme& theme, const juce::String& chordText);

    /** Supplies the file to drag; an empty or missing file starts no drag. */
    std::function<juce::File()> file;

    bool isHovered() const noexcept { return hover; }
    bool isDragging() const noexcept { return dragging; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Starts an external drag of one existing file from the source component; the callback
        runs when the drag ends. False when no drag started. */
    static bool dragFileOut (const juce::File& f, juce::Component& source, std::function<void()> ended);

    /** The drag gesture of a file source: once the mouse is more than 3 pixels (rounded) from
        where it was pressed and no drag runs, asks file for the file and drags it out; dragging
        is set, with a repaint, until the drag ends. An empty or missing file starts nothing. */
    static void dragOnce (juce::Component& source, const juce::MouseEvent& e,
                          const std::function<juce::File()>& file, bool& dragging);

private:
    ombry::ui::Theme* theme;
    const juce::String* chordText;
    bool hover = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordHandle)
};
