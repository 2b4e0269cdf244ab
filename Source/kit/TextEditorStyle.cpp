/*
 * Copies the theme's current font and colours into a text editor; they are not linked afterwards,
 * so a palette change needs another call.
 */
#include "kit/TextEditorStyle.h"

namespace ombry::ui
{

void styleTextEditor (juce::TextEditor& editor, Theme& theme, float size)
{
    const auto& p = theme.palette;
    editor.setFont (theme.font (size));
    editor.setColour (juce::TextEditor::backgroundColourId, p.controlFill);
    editor.setColour (juce::TextEditor::textColourId, p.controlText);
    editor.setColour (juce::TextEditor::outlineColourId, p.controlOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, p.focusOutline);
    // Alpha 0x59 is 89 of 255, about 35%, so the selection is a tint of the focus colour.
    editor.setColour (juce::TextEditor::highlightColourId, p.focusOutline.withAlpha ((juce::uint8) 0x59));
    editor.setColour (juce::TextEditor::highlightedTextColourId, p.controlText);
    editor.setColour (juce::CaretComponent::caretColourId, p.controlText);
    // Recolours the text already in the field.
    editor.applyColourToAllText (p.controlText, true);
}

} // namespace ombry::ui
