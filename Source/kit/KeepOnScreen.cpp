/*
 * Shrinks an editor's size limits, and the editor itself when it exceeds them, to what the display
 * under the mouse has room for. keepOnScreen collects the numbers from JUCE and applies the
 * answer; fitToDisplay does only arithmetic and touches no component.
 */
#include "kit/KeepOnScreen.h"

namespace ombry::ui
{

std::optional<ScreenFit> fitToDisplay (juce::Point<int> minimum, juce::Point<int> maximum,
                                       juce::Point<int> display, juce::Point<int> editorSize)
{
    if (maximum.x <= 0 || maximum.y <= 0 || display.x <= 0 || display.y - 30 <= 0)
        return std::nullopt;

    // The 1.0 keeps a large display from raising the limits. A 1200 x 900 maximum on a 1000 x 630
    // display gives min (600 / 900, 1000 / 1200, 1) = 0.667, so 800 x 600.
    const double k = juce::jmin ((double) (display.y - 30) / maximum.y, (double) display.x / maximum.x, 1.0);

    ScreenFit fit;
    fit.maximum = { juce::jmax (juce::roundToInt (k * maximum.x), minimum.x),
                    juce::jmax (juce::roundToInt (k * maximum.y), minimum.y) };

    if (editorSize.x > fit.maximum.x || editorSize.y > fit.maximum.y)
    {
        // The tighter side sets one factor for both, which keeps the editor's proportions up to
        // rounding.
        const double s = juce::jmin ((double) fit.maximum.x / juce::jmax (editorSize.x, 1),
                                     (double) fit.maximum.y / juce::jmax (editorSize.y, 1));
        fit.size = juce::Point<int> (juce::roundToInt (s * editorSize.x), juce::roundToInt (s * editorSize.y));
    }

    return fit;
}

void keepOnScreen (juce::AudioProcessorEditor& editor)
{
    auto* constrainer = editor.getConstrainer();
    if (constrainer == nullptr)
        return;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    const auto* display = displays.getDisplayForPoint (mouse);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;

    const auto fit = fitToDisplay ({ constrainer->getMinimumWidth(), constrainer->getMinimumHeight() },
                                   { constrainer->getMaximumWidth(), constrainer->getMaximumHeight() },
                                   { display->userArea.getWidth(), display->userArea.getHeight() },
                                   { editor.getWidth(), editor.getHeight() });
    if (! fit)
        return;

    constrainer->setMaximumSize (fit->maximum.x, fit->maximum.y);

    // An empty size means the editor already fits and keeps its bounds; otherwise it shrinks from
    // its top-left corner.
    if (fit->size)
        editor.setBounds (editor.getX(), editor.getY(), fit->size->x, fit->size->y);
}

} // namespace ombry::ui
