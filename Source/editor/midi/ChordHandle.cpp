/*
 * Shows a chord's text as a handle that can be dragged out of the window as a file. Dragging past
 * a small threshold asks the file callback for the file and hands it to the system's drag and
 * drop. The dragging flag blocks a second start until the drag ends, fails to start or the mouse
 * is released.
 */
#include "editor/midi/ChordHandle.h"

#include "kit/Theme.h"

// Both arguments are kept as pointers, so they must outlive the handle; painting picks up later
// changes to the text.
ChordHandle::ChordHandle (ombry::ui::Theme& t, const juce::String& text) : theme (&t), chordText (&text)
{
    setTooltip ("drag to a midi track for this chord");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ChordHandle::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void ChordHandle::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

bool ChordHandle::dragFileOut (const juce::File& f, juce::Component& source, std::function<void()> ended)
{
    if (f == juce::File() || ! f.existsAsFile())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // Given as a file URI with its escapes, so names with spaces or '%' survive the drop.
    const auto item = juce::URL (f).toString (false);
   #else
    const auto item = f.getFullPathName();
   #endif
    // Passing false offers the file for copying only, so the target is not allowed to move it
    // away.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ item }, false, &source, std::move (ended));
}

void ChordHandle::dragOnce (juce::Component& source, const juce::MouseEvent& e,
                            const std::function<juce::File()>& file, bool& dragging)
{
    // Drag events keep arriving while the button is down; only the first beyond 3 pixels with no
    // drag running goes on to request a file.
    if (dragging || e.getDistanceFromDragStart() <= 3 || ! file)
        return;

    const auto f = file();
    if (f == juce::File() || ! f.existsAsFile())
        return;

    // Set before the drag starts, so an end callback arriving during the call is not overwritten
    // afterwards.
    dragging = true;
    source.repaint();
    // The flag belongs to the source, so it is touched only while the source still exists.
    const bool started = dragFileOut (f, source, [safe = juce::Component::SafePointer<juce::Component> (&source),
                                                  flag = &dragging] {
        if (safe != nullptr)
        {
            *flag = false;
            safe->repaint();
        }
    });
    if (! started)
    {
        dragging = false;
        source.repaint();
    }
}

void ChordHandle::mouseDrag (const juce::MouseEvent& e)
{
    dragOnce (*this, e, file, dragging);
}

void ChordHandle::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void ChordHandle::paint (juce::Graphics& g)
{
    const auto& palette = theme->palette;
    // Dragging takes precedence over hovering, which takes precedence over the idle grey for the
    // light or dark theme.
    const auto colour = dragging ? palette.focusOutline
                      : hover    ? palette.ink
                                 : juce::Colour (theme->light ? 0xff656565u : 0xff8a8a8au);
    g.setColour (colour);
    g.setFont (theme->font (9.0f));
    g.drawText (*chordText, getLocalBounds().toFloat(), juce::Justification::centredLeft, false);

    if (hover || dragging)
        g.fillRect (juce::Rectangle<float> (0.0f, (float) getHeight() - 2.0f, (float) getWidth() - 6.0f, 0.75f));
}
