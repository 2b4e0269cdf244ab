/*
 * Draws a row of equal-width choices and turns clicks and wheel steps into parameter changes. The
 * input handlers leave the highlight alone: they set the parameter through the attachment, whose
 * callback repaints, and paint() starts the timer when the highlight differs from currentIndex().
 * Each tick then moves the highlight a step and repaints until it arrives. The index comes from
 * the parameter or the override, while highlight is just the drawn position.
 */
#include "kit/SegView.h"

#include "kit/Motion.h"
#include "kit/Riso.h"

#include <cmath>

namespace ombry::ui
{

SegView::SegView (Theme& t, juce::RangedAudioParameter& p, juce::String text, juce::StringArray names,
                  juce::UndoManager* undoManager)
    : theme (&t),
      parameter (&p),
      label (std::move (text)),
      choices (std::move (names)),
      attachment (p, [this] (float) { repaint(); }, undoManager)
{
    attachment.sendInitialUpdate();
}

SegView::~SegView()
{
    stopTimer();
}

int SegView::currentIndex() const
{
    if (indexOverride)
    {
        const int i = indexOverride();
        if (i >= 0)
            return i;
    }
    // getValue() is normalised, so it is converted back and rounded: with a linear range of 0 to
    // 2, 0.5 becomes index 1.
    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}

juce::Rectangle<float> SegView::barArea() const
{
    if (label.isNotEmpty())
        return { 0.0f, 14.0f, (float) getWidth(), 30.0f };
    return getLocalBounds().toFloat();
}

void SegView::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth();
    const auto bar = barArea();
    const float y = bar.getY();
    const float bh = bar.getHeight();
    const int n = choices.size();
    // With no choices the divisor is 1, which avoids a division by zero.
    const float sw = w / (float) juce::jmax (n, 1);

    if (label.isNotEmpty())
    {
        g.setFont (theme->font (9.68f));
        g.setColour (p.label);
        g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, w, 10.0f), juce::Justification::centred, false);
    }

    g.setColour (p.controlFill);
    g.fillRoundedRectangle (0.0f, y, w, bh, 1.5f);
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (bh - 1.0f, 0.0f), 1.5f);
    riso::strokeRough (g, outline, p.keyInk, 1.0f);

    const int i = currentIndex();
    // The negative start value makes the first paint jump to the current choice instead of sliding
    // there.
    if (highlight < 0.0f)
        highlight = (float) i;
    if (highlight != (float) i && ! isTimerRunning())
        startTimer (frameMs);

    const float x0 = juce::jmax (sw * highlight, 1.0f);
    // The width leaves room for the shadow's 1.2 offset. With w 90, three choices and highlight 2,
    // x0 is 60, the right edge 89 and the width 27.8, so the shadow ends at 89.
    const float blockW = juce::jmax (juce::jmin (sw * (highlight + 1.0f), w - 1.0f) - x0 - 1.2f, 0.0f);
    const float blockH = juce::jmax (bh - 3.0f, 0.0f);
    g.setColour (p.shadow);
    g.fillRoundedRectangle (x0 + 1.2f, y + 2.0f, blockW, blockH, 1.0f);
    g.setColour (p.teal);
    g.fillRoundedRectangle (x0, y + 1.0f, blockW, blockH, 1.0f);

    g.setFont (theme->font (8.47f));
    for (int k = 0; k < n; ++k)
    {
        g.setColour (blocked (k) ? p.stone : (k == i ? p.onAccent : p.slate));
        g.drawText (choices[k],
                    juce::Rectangle<float> (sw * (float) k + 1.0f, y + 1.0f, juce::jmax (sw - 2.0f, 0.0f),
                                            juce::jmax (bh - 2.0f, 0.0f)),
                    juce::Justification::centred, false);
    }
}

void SegView::mouseUp (const juce::MouseEvent& e)
{
    const auto bar = barArea();
    const auto pos = e.position;
    const int n = choices.size();
    if (n <= 0 || ! bar.contains (pos))
        return;

    const float sw = (float) getWidth() / (float) n;
    // For a width of 90 and three choices, x 65 gives 65 / 30, so index 2. The clamp guards
    // against rounding at the right edge.
    const int k = juce::jlimit (0, n - 1, (int) std::floor (pos.x / sw));
    if (blocked (k))
        return;

    attachment.setValueAsCompleteGesture ((float) k);
}

void SegView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaY) < 0.02f)
        return;

    const juce::uint32 now = millisecondCounter ? millisecondCounter() : juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays correct when the counter wraps: from 0xFFFFFFF0 to 0x50 is 96 ms,
    // still too soon for another step.
    if ((juce::uint32) (now - lastWheelMs) < wheelSpacingMs)
        return;
    lastWheelMs = now;

    const int n = choices.size();
    const int step = wheel.deltaY > 0.0f ? 1 : -1;
    // Walks over blocked choices without wrapping round: from 1 with 2 blocked, a step up lands on
    // 3. If no free choice lies that way, nothing changes.
    for (int k = currentIndex() + step; k >= 0 && k < n; k += step)
    {
        if (! blocked (k))
        {
            attachment.setValueAsCompleteGesture ((float) k);
            return;
        }
    }
}

void SegView::timerCallback()
{
    if (Motion::stepToward (highlight, (float) currentIndex(), slideStep))
        stopTimer();

    repaint();
}

} // namespace ombry::ui
