/*
 * Paints the background in two passes, paper with dots and a frame below the child widgets, then
 * grain above them. Both passes cut out the play surface's rectangle.
 */
#include "editor/shell/Root.h"

#include "kit/Riso.h"

SkerrowsEditor::Root::Root (ombry::ui::Theme* t) : theme (t)
{
    // The surface itself lets clicks through, but its children still receive them.
    setInterceptsMouseClicks (false, true);
}

void SkerrowsEditor::Root::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const juce::Rectangle<float> all (0.0f, 0.0f, (float) designSize, (float) designSize);
    {
        // The saved state restores the clip before the frame is drawn, so the cut-out does not
        // trim its line.
        juce::Graphics::ScopedSaveState save (g);
        g.excludeClipRegion (gameAreaBounds());
        g.setColour (p.paper);
        g.fillRect (all);
        ombry::ui::riso::fillDots (g, all, p.dots, 2.4f, 0.5f);
    }

    juce::Path frame;
    frame.addRoundedRectangle (11.5f, 41.5f, 537.0f, 481.0f, 1.5f);
    ombry::ui::riso::strokeRough (g, frame, p.keyInk, 1.0f);
}

void SkerrowsEditor::Root::paintOverChildren (juce::Graphics& g)
{
    g.excludeClipRegion (gameAreaBounds());
    g.setFillType (juce::FillType (ombry::ui::riso::grainTile (theme->palette.light), juce::AffineTransform::scale (0.5f)));
    g.fillRect (0, 0, designSize, designSize);
}
