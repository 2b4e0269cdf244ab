/*
 * Shows a footer link while the shared checker knows of a newer version. A one-second timer asks
 * the checker and sets visibility to match, and visibilityChanged() undoes a show from elsewhere
 * when nothing newer is known. Hover changes the colour and adds an underline.
 */
#include "kit/updates/UpdateLink.h"

namespace ombry::ui
{

UpdateLink::UpdateLink (Theme& t)
    : theme (&t)
{
    setTitle (text);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
    setTooltip ("a new version is in your downloads at " + updates->site().host);
    startTimer (1000);
    // Asks at once, so a version already read from the cache shows without a second's wait.
    timerCallback();
}

UpdateLink::~UpdateLink()
{
    stopTimer();
}

void UpdateLink::placeBeside (int x, int y, int h)
{
    anchorX = x;
    anchorY = y;
    anchorHeight = h;
    const int tw = juce::roundToInt (theme->font (fontHeight).getStringWidthFloat (text));
    // With x 560 and a text width of 70, the bounds start at 400 and are 78 wide, ending at 478.
    setBounds (x - tw - 90, y, tw + 8, h);
}

void UpdateLink::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void UpdateLink::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void UpdateLink::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
        return;

    const auto& site = updates->site();
    const auto page = site.downloadsAddress();
    if (page.isEmpty())
        return;

    if (site.openPage)
        site.openPage (page);
    else
        page.launchInDefaultBrowser();
}

// Hiding calls this method again, but the link is then invisible and the recursion stops.
void UpdateLink::visibilityChanged()
{
    // The link may be shown only while a newer version is known.
    if (isVisible() && updates->newerVersion().isEmpty())
        setVisible (false);
}

void UpdateLink::timerCallback()
{
    const bool newer = updates->newerVersion().isNotEmpty();
    if (newer != isVisible())
        setVisible (newer);
}

juce::Colour UpdateLink::inkColour() const
{
    const auto teal = theme->palette.focusOutline;
    if (! hover)
        return teal;
    return teal.withMultipliedBrightness (theme->palette.light ? 0.8f : 1.2f);
}

void UpdateLink::paint (juce::Graphics& g)
{
    const auto font = theme->font (fontHeight);
    g.setColour (inkColour());
    g.setFont (font);
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centredRight, false);

    if (hover)
    {
        const float tw = font.getStringWidthFloat (text);
        const float w = (float) getWidth();
        // The text is centred vertically, so this is its lower edge: height 16 with font height
        // 8.47 gives about 12.2.
        g.fillRect (juce::Rectangle<float> (w - tw, ((float) getHeight() + font.getHeight()) / 2.0f, tw, 1.0f));
    }
}

} // namespace ombry::ui
