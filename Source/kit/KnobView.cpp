/*
 * Draws a rotary knob for one parameter and turns drags, wheel steps, double-clicks and typed text
 * into parameter changes. Changes go out through the attachment, whose callback repaints the knob.
 * A drag and an animated reset each hold a host gesture open across many events; the flags
 * dragging and resetting record that it must still be closed, and a new press or wheel step ends a
 * running reset first. One timer drives both the hover fade and the reset, and stops once neither
 * has anything left to do.
 */
#include "kit/KnobView.h"

#include "kit/Motion.h"
#include "kit/Riso.h"
#include "kit/TextEditorStyle.h"

#include <cmath>

namespace ombry::ui
{

namespace
{
    constexpr float kPi = juce::MathConstants<float>::pi;

    // Maps 0..1 to a 270 degree sweep, in radians clockwise from twelve o'clock: 0 gives -135
    // degrees, 0.5 points straight up and 1 gives +135.
    float angleOf (float v) { return (270.0f * v - 135.0f) * kPi / 180.0f; }

    juce::Path arc (float cx, float cy, float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        return p;
    }
}

// The callback ignores the value it is handed, since paint() fetches the current one.
KnobView::KnobView (Theme& t, juce::RangedAudioParameter& p, juce::String text, juce::UndoManager* undoManager)
    : theme (&t),
      parameter (&p),
      label (std::move (text)),
      attachment (p, [this] (float) { repaint(); }, undoManager)
{
    attachment.sendInitialUpdate();
}

KnobView::~KnobView()
{
    stopTimer();

    if (resetting)
    {
        resetting = false;
        attachment.endGesture();
    }

    // A host must never be left inside a gesture by a closing window.
    if (dragging)
    {
        dragging = false;
        attachment.endGesture();
    }

    if (editor != nullptr)
    {
        // The callbacks go first, so that a focus loss during the field's removal can't call
        // endTyping on a knob that is being destroyed.
        editor->onReturnKey = nullptr;
        editor->onEscapeKey = nullptr;
        editor->onFocusLost = nullptr;
        editor.reset();
    }
}

int KnobView::currentAccent() const
{
    // 0 means no accent; 1 to 4 select palette entry c - 1 in paint(). The limit keeps that index
    // inside the range whatever the callback returns.
    return accentIndex ? juce::jlimit (0, 4, accentIndex()) : 0;
}

// Decides whether typed text may be committed; endTyping drops text that fails, so a stray word
// leaves the value alone.
bool KnobView::textReadsAsValue (const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return false;

    // The match is case-sensitive and needs the whole choice name.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return choice->choices.contains (t);

    // A switch whose text is none of these words still falls through to the number test, so "1" is
    // accepted.
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
    {
        for (const char* word : { "on", "off", "yes", "no", "true", "false" })
            if (t.equalsIgnoreCase (word))
                return true;
    }

    // A number first: an optional sign, then a digit or a point and a digit.
    auto c = t.getCharPointer();
    // Only the start is checked: "-.5 dB" and "3 x" pass, while "-" and "abc" fail. At the end of
    // the text *c is the terminating zero, which is no digit.
    if (*c == '+' || *c == '-')
        ++c;
    if (*c == '.')
        ++c;
    return juce::CharacterFunctions::isDigit (*c);
}

void KnobView::setAsPartOfGesture (float normalised)
{
    // The attachment expects the parameter's own units, so the 0..1 value is limited and then
    // converted.
    attachment.setValueAsPartOfGesture (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

void KnobView::setAsCompleteGesture (float normalised)
{
    attachment.setValueAsCompleteGesture (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

void KnobView::ensureTimer()
{
    // Starting a running timer again would restart its interval, and a stream of mouse events
    // could then hold back the animation.
    if (! isTimerRunning())
        startTimer (frameMs);
}

void KnobView::updateActive()
{
    // A drag or an open text field keeps the knob active after the mouse has left it. onActive
    // hears only of changes.
    const bool now = dragging || editor != nullptr || hovered;
    if (now == active)
        return;

    active = now;
    if (onActive)
        onActive (active);
}

void KnobView::stopReset()
{
    // Leaves the value where the animation had got to, and does nothing when no reset runs, so
    // callers needn't check.
    if (! resetting)
        return;

    resetting = false;
    attachment.endGesture();
}

bool KnobView::onValueText (juce::Point<int> p) const
{
    return p.y >= 46 && getLocalBounds().contains (p);
}

bool KnobView::hitTest (int x, int y)
{
    // Presses outside the dial's surroundings and the value row, such as on the label at the top,
    // go to whatever lies behind. The two zones overlap at y = 46 and 47, where mouseDown treats a
    // press as one on the text.
    const float l = knobLeft();
    const float fx = (float) x;
    if (y >= 10 && y <= 47 && fx >= l - 4.0f && fx < l + 34.0f)
        return true;
    return onValueText ({ x, y });
}

void KnobView::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    updateActive();
    ensureTimer();
}

void KnobView::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    updateActive();
    ensureTimer();
}

void KnobView::mouseDown (const juce::MouseEvent& e)
{
    pressOnText = onValueText (e.getPosition());
    pressIntercepted = false;

    // An intercepted press opens no gesture. The flag holds until the next press, so the drag,
    // release and double-click that follow are ignored too.
    if (! pressOnText && interceptPress)
    {
        pressIntercepted = interceptPress (e);
        if (pressIntercepted)
        {
            repaint();
            return;
        }
    }

    // The reset's gesture must close before the drag opens its own, and the start value is then
    // read from a knob that no longer moves.
    stopReset();
    dragStartValue = value();
    attachment.beginGesture();
    dragging = true;
    updateActive();
    ensureTimer();
}

void KnobView::mouseDrag (const juce::MouseEvent& e)
{
    if (pressIntercepted || ! dragging)
        return;

    // The distance is measured from the press, not from the last event, so rounding doesn't build
    // up. Upward is negative, hence the minus that raises the value.
    const float d = (float) e.getDistanceFromDragStartY();
    const float s = e.mods.isShiftDown() ? fineDragScale : dragScale;
    setAsPartOfGesture (dragStartValue - d * s);
}

void KnobView::mouseUp (const juce::MouseEvent&)
{
    if (pressIntercepted)
        return;

    if (dragging)
        attachment.endGesture();
    dragging = false;
    updateActive();
    ensureTimer();
}

void KnobView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (pressIntercepted)
        return;

    // JUCE sends the double-click after mouseUp, so the drag gesture of the second press is
    // already closed here.
    if (onValueText (e.getPosition()))
        beginTyping();
    else
        resetToDefault();
}

void KnobView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A step inside an open gesture would nest gestures at the host.
    if (dragging)
        return;

    stopReset();
    setAsCompleteGesture (value() + wheelScale * wheel.deltaY);
}

void KnobView::resetToDefault()
{
    if (dragging)
        return;

    const float d = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());

    // With reduced motion, or less than 0.0005 from the default, the value is set in one step
    // below instead of being animated.
    if (! Motion::reduced() && std::abs (d - value()) >= 0.0005f)
    {
        // A second reset during the first keeps the open gesture and restarts the easing from the
        // current value.
        if (! resetting)
            attachment.beginGesture();

        resetting = true;
        resetFrom = value();
        resetTo = d;
        resetProgress = 0.0f;
        updateActive();
        ensureTimer();
        return;
    }

    stopReset();
    setAsCompleteGesture (d);
}

void KnobView::timerCallback()
{
    updateActive();

    const bool settled = Motion::stepToward (hoverAmount, active ? 1.0f : 0.0f, hoverStep);

    // Without a reset the timer serves only the hover fade; the frame that settles it is still
    // painted before the timer stops.
    if (! resetting)
    {
        repaint();
        if (settled)
            stopTimer();
        return;
    }

    resetProgress += resetStep;
    const float r = 1.0f - juce::jlimit (0.0f, 1.0f, resetProgress);
    // A cubic ease-out: halfway through, r = 0.5 and the value has covered 1 - 0.125 = 87.5 % of
    // the way. The last step uses resetTo itself, so the value lands exactly on the default.
    const float v = resetProgress >= 1.0f ? resetTo : resetFrom + (resetTo - resetFrom) * (1.0f - r * r * r);
    setAsPartOfGesture (v);

    if (resetProgress >= 1.0f)
    {
        resetting = false;
        attachment.endGesture();
    }

    repaint();
}

void KnobView::beginTyping()
{
    // Replacing a field that has the focus could fire onFocusLost and commit the old text.
    if (editor != nullptr)
    {
        editor->onReturnKey = nullptr;
        editor->onEscapeKey = nullptr;
        editor->onFocusLost = nullptr;
    }

    closingEditor = false;
    // A deletion still queued for an earlier field carries the old number and so leaves this one
    // alone.
    ++typingSession;
    editor = std::make_unique<juce::TextEditor>();
    styleTextEditor (*editor, *theme, 8.47f);
    editor->setJustification (juce::Justification::centred);
    editor->setIndents (1, 1);
    editor->setBorder (juce::BorderSize<int> (0));
    editor->setText (parameter->getCurrentValueAsText(), false);
    editor->setBounds (0, getHeight() - 13, getWidth(), 13);
    addAndMakeVisible (*editor);
    editor->selectAll();
    editor->grabKeyboardFocus();

    // Set only after the field has its text and focus. Clicking elsewhere commits just as Return
    // does; only Escape discards.
    editor->onReturnKey = [this] { endTyping (true); };
    editor->onFocusLost = [this] { endTyping (true); };
    editor->onEscapeKey = [this] { endTyping (false); };

    updateActive();
    ensureTimer();
    repaint();
}

void KnobView::endTyping (bool commit)
{
    // After Return, the field may also lose the focus before it is deleted; the flag keeps that
    // second call from committing again.
    if (editor == nullptr || closingEditor)
        return;

    closingEditor = true;

    const auto text = editor->getText().trim();
    if (commit && textReadsAsValue (*parameter, text))
        setAsCompleteGesture (parameter->getValueForText (text));

    // The field may be inside its own callback: delete it later, unless a
    // new field has replaced it by then.
    juce::Component::SafePointer<KnobView> safe (this);
    // The knob itself may be gone when the message runs; the safe pointer then yields null.
    juce::MessageManager::callAsync ([safe, session = typingSession]
    {
        if (auto* knob = safe.getComponent(); knob != nullptr && knob->typingSession == session)
        {
            knob->editor.reset();
            knob->closingEditor = false;
            knob->updateActive();
            knob->ensureTimer();
            knob->repaint();
        }
    });
}

void KnobView::paint (juce::Graphics& g)
{
    const auto& p = theme->palette;
    const float w = (float) getWidth();
    const float l = knobLeft();
    const float cx = l + 15.0f;
    const float v = value();
    const float a = angleOf (v);

    const int c = currentAccent();
    const bool accented = c > 0;
    const juce::Colour accent = accented ? p.accent[c - 1] : juce::Colour();
    const juce::Colour strong = accented ? p.accentStrong[c - 1] : juce::Colour();

    g.setFont (theme->font (9.68f));
    g.setColour (accented ? strong : p.label.interpolatedWith (p.ink, hoverAmount));
    g.drawText (label, juce::Rectangle<float> (-6.0f, 0.0f, w + 12.0f, 10.0f), juce::Justification::centred, false);

    if (accented && modulation)
    {
        const float m = juce::jlimit (0.0f, 1.0f, modulation());
        g.setColour (accent);
        // Spans from the set value to the modulated one, in either direction.
        g.strokePath (arc (cx, 29.0f, 17.5f, a, angleOf (m)),
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (p.panel);
    g.fillEllipse (l, 14.0f, 30.0f, 30.0f);

    const float t = accented ? 2.0f : 1.0f + 0.5f * hoverAmount;
    juce::Path rim;
    // The outline is inset by half its thickness, so a thicker rim grows inward and not beyond the
    // 30 unit dial.
    rim.addEllipse (l + t / 2.0f, 14.0f + t / 2.0f, juce::jmax (30.0f - t, 0.0f), juce::jmax (30.0f - t, 0.0f));
    riso::strokeRough (g, rim, accented ? accent : p.keyInk, t);

    if (v > 0.005f)
    {
        g.setColour (c == 3 ? p.yellow : (accented ? accent : p.teal));
        g.strokePath (arc (cx + 0.7f, 29.5f, 12.2f, angleOf (0.0f), a),
                      juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    g.setColour (p.keyInk);
    // Sine for x and minus cosine for y, because angle 0 points up and y grows downward: at v =
    // 0.5 the dot sits at (cx, 20.25).
    const float px = cx + 8.75f * std::sin (a);
    const float py = 29.0f - 8.75f * std::cos (a);
    g.fillEllipse (px - 2.25f, py - 2.25f, 4.5f, 4.5f);

    // The value shows only as the knob becomes active, fading in with hoverAmount, and gives way
    // to the text field while typing.
    if (editor == nullptr && hoverAmount > 0.01f)
    {
        const auto colour = accented ? strong : p.value.interpolatedWith (p.ink, hoverAmount);
        g.setFont (theme->font (8.47f));
        g.setColour (colour.withMultipliedAlpha (hoverAmount));
        g.drawText (valueText ? valueText() : parameter->getCurrentValueAsText(),
                    juce::Rectangle<float> (-8.0f, 48.0f, w + 16.0f, 9.0f), juce::Justification::centred, false);
    }
}

} // namespace ombry::ui
