#pragma once

#include "kit/Theme.h"
#include "kit/updates/Updates.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ombry::ui
{

/** The quiet "update available" link of the editor's footer. It holds a share
    of the process-wide checker, polls it once a second and is visible exactly
    while a newer version is known; a click opens the configured site's
    downloads page, never an address from the fetched document. Message thread.
*/
class UpdateLink : public juce::Component,
                   public juce::SettableTooltipClient,
                   private juce::Timer
{
public:
    explicit UpdateLink (Theme& theme);
    ~UpdateLink() override;

    /** Lays the link out to end 82 units left of x: (x - tw - 90, y, tw + 8, h),
        tw being the text's rounded width in the kit's 8.47 font. The editor
        calls placeBeside (560, 535, 16) on its 560 by 560 design surface. */
    void placeBeside (int x, int y, int h);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    /** The link's colour: the palette's focus teal, darker (light mode) or
        brighter (dark mode) while hovered. */
    juce::Colour inkColour() const;

    Theme* theme;
    juce::SharedResourcePointer<ombry::Updates> updates;
    juce::String text { "update available" };
    int anchorX = 0, anchorY = 0, anchorHeight = 16;
    bool hover = false;

    static constexpr float fontHeight = 8.47f;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateLink)
};

} // namespace ombry::ui
