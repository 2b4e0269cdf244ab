/*
 * Paints a card with a hole for the map and holds the close button, whose place is fixed once in
 * the constructor because the card has one size.
 */
#include "editor/panels/MapPanel.h"

#include "editor/panels/CardTitle.h"
#include "kit/Riso.h"

SkerrowsEditor::MapPanel::MapPanel (ombry::ui::Theme& t) : closeButton (t, "close"), theme (&t)
{
    closeButton.fontSize = 9.07f;
    closeButton.justification = juce::Justification::centred;
    addAndMakeVisible (closeButton);
    setSize (width, height);
    closeButton.setBounds (width - 98, 374, 90, 14);
}

void SkerrowsEditor::MapPanel::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    juce::Path card;
    card.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Leaving the window out of the fill keeps it transparent. The saved state lifts this clip
        // again before the outlines and title are drawn.
        g.excludeClipRegion (mapWindow());
        g.setColour (p.panel);
        g.fillPath (card);
    }

    ombry::ui::riso::strokeRough (g, card, p.keyInk, 1.0f);

    g.setColour (p.outline);
    g.drawRect (mapWindow().expanded (1), 1);

    skerrows::drawCardTitle (g, *theme, "map", getWidth());
}
