/*
 * Draws the strip of notes an export would take and lets the user drag the file out of it. The
 * owner fills notes, the time range and the file callback; paint scales them to the component's
 * size. The mouse handlers keep the hover and dragging flags, which paint reads to choose the
 * outline's colour and weight.
 */
#include "editor/panels/ExportPanel.h"

#include "editor/midi/ChordHandle.h"
#include "kit/Riso.h"

#include <algorithm>

SkerrowsEditor::ExportPanel::Roll::Roll (ombry::ui::Theme& t) : theme (&t)
{
    setTooltip ("drag this onto a midi track");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

juce::Colour SkerrowsEditor::ExportPanel::Roll::layerInk (int channel)
{
    // The double modulo keeps the index within 0 to 6 even for a negative channel: 8 gives 1, and
    // -1 gives -1 + 7 = 6.
    static constexpr juce::uint32 ink[7] = { 0xff3f7566, 0xff7d5f24, 0xffb0667f, 0xff3d6e91,
                                             0xff66702f, 0xff5c4a8a, 0xffa85b2a };
    return juce::Colour (ink[((channel % 7) + 7) % 7]);
}

void SkerrowsEditor::ExportPanel::Roll::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void SkerrowsEditor::ExportPanel::Roll::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void SkerrowsEditor::ExportPanel::Roll::mouseDrag (const juce::MouseEvent& e)
{
    ChordHandle::dragOnce (*this, e, file, dragging);
}

void SkerrowsEditor::ExportPanel::Roll::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void SkerrowsEditor::ExportPanel::Roll::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (p.well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);

    g.setColour (p.grid);
    // The size guards keep the lines from getting a zero or negative length in a tiny component.
    if (h - 1.0f > 1.0f)
        for (int i = 1; i <= 15; ++i)
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (w * (float) i / 16.0f), 1.0f, 1.0f, h - 2.0f));
    if (w - 1.0f > 1.0f)
        for (int j = 1; j <= 7; ++j)
            g.fillRect (juce::Rectangle<float> (1.0f, (float) juce::roundToInt (h * (float) j / 8.0f), w - 2.0f, 1.0f));

    int lo = 127, hi = 0;
    for (const auto& n : notes)
    {
        lo = std::min (lo, n.note & 127);
        hi = std::max (hi, n.note & 127);
    }
    // At least 12 pitches fill the height, so a narrow phrase isn't stretched: notes 60 to 64 use
    // 12 rows, 60 to 72 use 13. The minimum duration keeps the divisions below from dividing by
    // zero.
    const double span = hi - lo < 12 ? 12.0 : (double) (hi - lo + 1);
    const double duration = std::max (last - first, 0.001);

    for (const auto& n : notes)
    {
        g.setColour (perLayer ? layerInk (n.channel) : p.focusOutline);
        // A negative end stands for a note without an end yet, so its bar runs to the right edge.
        const double end = (n.end < 0.0 || n.end > last) ? last : n.end;
        const double x = w * (std::max (n.start, first) - first) / duration;
        // The bar is measured from its clipped start, and very short notes still get 1.5 pixels.
        const double length = std::max (w * (end - first) / duration - x, 1.5);
        const double y = (h - 3.0) - (h - 6.0) * ((n.note & 127) - lo + 0.5) / span - 0.9;
        g.fillRect (juce::Rectangle<float> ((float) x, (float) y, (float) length, 1.8f));
    }

    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 1.5f);
    ombry::ui::riso::strokeRough (g, outline, dragging ? p.focusOutline : p.keyInk, hover && ! dragging ? 1.5f : 1.0f);
}
