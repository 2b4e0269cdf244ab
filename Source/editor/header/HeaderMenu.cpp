/*
 * Draws a header drop-down and reports clicks on it, and supplies the names its labels and menus
 * show. The mouse handlers only set flags and repaint; painting asks for the label afresh and lays
 * the highlight over the finished box.
 */
#include "editor/header/HeaderMenu.h"

#include "engine/harmony/HarmonyTables.h"
#include "kit/Riso.h"

SkerrowsEditor::HeaderMenu::HeaderMenu (ombry::ui::Theme* t) : theme (t) {}

void SkerrowsEditor::HeaderMenu::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto text = label ? label() : juce::String();

    g.setColour (p.controlFill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);

    // The half-pixel inset keeps a one-pixel stroke inside the component's bounds.
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 1.5f);
    ombry::ui::riso::strokeRough (g, outline, p.keyInk, 1.0f);

    g.setColour (p.controlText);
    g.setFont (theme->font (8.47f));
    // The text stops short of the chevron: at width 50 it spans 5 to 37, and the chevron starts at
    // 40. Longer text gets an ellipsis.
    g.drawText (text, juce::Rectangle<float> (5.0f, 0.0f, juce::jmax (juce::jmax (w - 10.0f, 0.0f) - 8.0f, 0.0f), h),
                juce::Justification::centredLeft, true);

    juce::Path chevron;
    chevron.startNewSubPath (w - 10.0f, h / 2.0f - 1.2f);
    chevron.lineTo (w - 7.5f, h / 2.0f + 1.3f);
    chevron.lineTo (w - 5.0f, h / 2.0f - 1.2f);
    g.setColour (p.controlIcon);
    g.strokePath (chevron, juce::PathStrokeType (0.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (hover || down)
    {
        // A press wins over hovering, with about 60% opacity against 30%.
        g.setColour (p.highlightFill.withAlpha ((juce::uint8) (down ? 0x99 : 0x4C)));
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 1.0f);
    }
}

void SkerrowsEditor::HeaderMenu::mouseEnter (const juce::MouseEvent&) { hover = true; repaint(); }
void SkerrowsEditor::HeaderMenu::mouseExit (const juce::MouseEvent&) { hover = false; repaint(); }
void SkerrowsEditor::HeaderMenu::mouseDown (const juce::MouseEvent&) { down = true; repaint(); }

void SkerrowsEditor::HeaderMenu::mouseUp (const juce::MouseEvent& e)
{
    down = false;
    repaint();

    const auto at = e.getPosition();
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so dragging off cancels the click.
    if (at.x >= 0 && at.x < getWidth() && at.y >= 0 && at.y < getHeight() && onClick)
        onClick();
}

namespace skerrows::header
{

juce::String tonicName (int tonic)
{
    return juce::String::fromUTF8 (kPitchNames[tonic < 0 ? 2 : juce::jmin (tonic, 11)]);
}

// A mode of -1 still gets a label here, but ticks no menu row, since the menu compares the raw
// value.
juce::String modeName (int mode)
{
    return juce::String (kBirds[mode < 0 ? 1 : juce::jmin (mode, 6)].mode);
}

} // namespace skerrows::header
