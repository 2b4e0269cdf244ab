/*
 * Gives JUCE's stock widgets the look of the current theme by two routes. Widgets that JUCE draws
 * itself read colour ids, which refresh() fills from the palette; the overridden drawing methods
 * read the theme's palette and fonts at each call, many passing them on to the riso functions. A
 * palette change therefore reaches the overrides at the next repaint, but the colour ids only
 * after another refresh().
 */
#include "kit/KitLookAndFeel.h"

#include "kit/Motion.h"
#include "kit/Riso.h"

namespace ombry::ui
{

// Only the pointer is stored. The colour ids keep JUCE's defaults until the owner calls refresh().
KitLookAndFeel::KitLookAndFeel (Theme& t) : theme (&t)
{
}

KitLookAndFeel::~KitLookAndFeel() = default;

void KitLookAndFeel::refresh()
{
    // setColour stores copies, so nothing here follows a later change of the palette. A stock
    // widget that needs another themed colour must have its id added to this list.
    const auto& p = theme->palette;

    setColour (juce::PopupMenu::backgroundColourId, p.controlFill);
    setColour (juce::PopupMenu::textColourId, p.controlText);
    setColour (juce::PopupMenu::headerTextColourId, p.label);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.highlightFill);
    setColour (juce::PopupMenu::highlightedTextColourId, p.highlightText);
    setColour (juce::AlertWindow::backgroundColourId, p.panel);
    setColour (juce::AlertWindow::textColourId, p.text);
    setColour (juce::AlertWindow::outlineColourId, p.outline);
    setColour (juce::TextEditor::backgroundColourId, p.controlFill);
    setColour (juce::TextEditor::textColourId, p.controlText);
    setColour (juce::TextEditor::outlineColourId, p.controlOutline);
    setColour (juce::TextEditor::focusedOutlineColourId, p.focusOutline);
    setColour (juce::TextButton::buttonColourId, p.controlFill);
    setColour (juce::TextButton::textColourOffId, p.buttonText);
    setColour (juce::ComboBox::outlineColourId, p.controlOutline);
    setColour (juce::TooltipWindow::backgroundColourId, p.controlFill);
    setColour (juce::TooltipWindow::textColourId, p.controlText);
    setColour (juce::TooltipWindow::outlineColourId, p.controlOutline);
    setColour (juce::ResizableWindow::backgroundColourId, p.paper);
    setColour (juce::DocumentWindow::textColourId, p.text);
}

void KitLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool over, bool down)
{
    const auto& p = theme->palette;
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    const bool on = button.getToggleState();

    riso::box (g, { 0.0f, 0.0f, w, h }, p, on, 2.0f);

    // A button that is switched on gets no hover or press tint, so its on state looks the same
    // under the mouse.
    if ((over || down) && ! on)
    {
        // The alpha is 0xE6 / 255, about 90 %, while pressed and 0x99 / 255 = 60 % while only
        // hovered.
        g.setColour (p.highlightFill.withAlpha ((juce::uint8) (down ? 0xE6 : 0x99)));
        g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 1.5f);
    }
}

juce::Font KitLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return theme->font (13.0f);
}

void KitLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& p = theme->palette;
    g.setFont (theme->font (13.0f));
    g.setColour (button.getToggleState() ? p.onAccent : p.controlText);
    // The final false turns off the ellipsis for text that is too wide.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void KitLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                   const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    riso::menuBackground (g, alert.getWidth(), alert.getHeight(), theme->palette);
    g.setColour (theme->palette.text);
    layout.draw (g, textArea.toFloat());
}

int KitLookAndFeel::getAlertWindowButtonHeight() { return 24; }
juce::Font KitLookAndFeel::getAlertWindowTitleFont() { return theme->font (15.0f); }
juce::Font KitLookAndFeel::getAlertWindowMessageFont() { return theme->font (13.0f); }
juce::Font KitLookAndFeel::getAlertWindowFont() { return theme->font (13.0f); }

void KitLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    riso::textEditorOutline (g, width, height, editor, theme->palette);
}

void KitLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    riso::menuBackground (g, width, height, theme->palette);
}

// The icon and the per-item text colour are unnamed because they are ignored: items that set them
// look like the others.
void KitLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                        bool hasSubMenu, const juce::String& text,
                                        const juce::String& shortcutKeyText, const juce::Drawable*,
                                        const juce::Colour*)
{
    riso::menuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                    shortcutKeyText, getPopupMenuFont(), theme->palette);
}

void KitLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    // The name is inset by 10 units on both sides; jmax keeps the rectangle from going negative in
    // an area narrower than 20.
    g.setFont (theme->font (11.0f));
    g.setColour (theme->palette.muted);
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + 10, area.getY(),
                                      juce::jmax (area.getWidth() - 20, 0), juce::jmax (area.getHeight(), 0)),
                juce::Justification::centredLeft, false);
}

juce::Font KitLookAndFeel::getPopupMenuFont()
{
    return theme->font (13.0f);
}

void KitLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    Motion::fadeInMenu (window);
}

// The card opens toward the middle of the area, so it seldom needs clamping. With tw = 100, an 800
// x 600 area at the origin and the mouse at (700, 500), the card is 114 x 20 at (574, 474): its
// right edge ends 12 units left of the mouse and its bottom 6 above it.
juce::Rectangle<int> KitLookAndFeel::tooltipBoundsFor (int tw, juce::Point<int> mouse, juce::Rectangle<int> area)
{
    const int w = juce::jmin (tw + 14, area.getWidth());
    const int h = juce::jmin (20, area.getHeight());

    int x = mouse.x <= area.getCentreX() ? mouse.x + 14 : mouse.x - tw - 26;
    int y = mouse.y <= area.getCentreY() ? mouse.y + 16 : mouse.y - 26;

    // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // requires. In an area less than 20 high, y becomes the area's top.
    x = juce::jlimit (area.getX(), area.getX() + juce::jmax (area.getWidth() - w, 0), x);
    y = juce::jlimit (area.getY(), area.getY() + juce::jmax (area.getHeight(), 20) - 20, y);
    return { x, y, w, h };
}

juce::Rectangle<int> KitLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // The size must stay the same as the font in drawTooltip, or the measured width no longer
    // suits the drawn text.
    const int tw = tipText.isEmpty() ? 0 : juce::roundToInt (theme->font (12.0f).getStringWidthFloat (tipText));
    return tooltipBoundsFor (tw, screenPos, parentArea);
}

void KitLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    riso::tooltip (g, text, width, height, theme->font (12.0f), theme->palette, juce::Justification::centred);
}

void KitLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const float fw = (float) w;
    const float fh = (float) h;
    g.setColour (theme->palette.muted);
    // Three parallel diagonals that shorten toward the bottom-right corner. In a 16 x 16 resizer
    // they run from (11, 1) to (1, 11), (11, 5) to (5, 11) and (11, 9) to (9, 11).
    g.drawLine (fw - 5.0f, 1.0f, 1.0f, fh - 5.0f, 1.0f);
    g.drawLine (fw - 5.0f, 5.0f, 5.0f, fh - 5.0f, 1.0f);
    g.drawLine (fw - 5.0f, 9.0f, 9.0f, fh - 5.0f, 1.0f);
}

} // namespace ombry::ui
