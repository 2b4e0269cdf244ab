/*
 * Feeds mouse events into the game's atomic inputs and paints the words that lie over the picture.
 * Pointer positions are stored directly, while presses and releases go through the gesture state
 * machine, stamped with the surface's clock. The timer steps copy snapshot flags into that machine
 * and advance the fades, asking for a repaint when something visible changed. Painting has three
 * exclusive states: loading, playing with hints, and paused.
 */
#include "editor/play/GameArea.h"

#include "editor/shell/Words.h"
#include "engine/GameInput.h"

SkerrowsEditor::GameArea::GameArea (ombry::ui::Theme* t, skerrows::GameInput* g)
    : theme (t), game (g), gestures (*g)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

juce::String SkerrowsEditor::GameArea::hintText (int index)
{
    static const char* const hints[] = { "hold to walk", "click to sing", "double click sky to fly",
                                         "hold on sky to fly faster" };
    // The fade's -1 for no hint lands here too and gives an empty string, which drawWords skips.
    return index >= 0 && index < 4 ? juce::String (hints[index]) : juce::String();
}

void SkerrowsEditor::GameArea::timerSteps (const skerrows::Snapshot& s, bool pictureDrawn)
{
    if (loading)
    {
        // The step that sees the picture drawn still repaints, and that repaint takes the loading
        // screen away.
        loading = ! pictureDrawn;
        ++loadingDots;
        repaint();
    }

    // The next press reads pickMode and the next release reads flyable, so mouse events between
    // two ticks act on the last snapshot.
    gestures.flyable = s.onLand != 0;
    gestures.pickMode = s.pickState != 0;
    gestures.tick (clock());
}

void SkerrowsEditor::GameArea::fadeStep (int snapshotHint, bool hintsHidden)
{
    if (fade.step (hintsHidden ? -1 : snapshotHint))
        repaint();
}

void SkerrowsEditor::GameArea::setPausedShown (bool p)
{
    if (gestures.pausedShown != p)
    {
        gestures.pausedShown = p;
        repaint();
    }
}

void SkerrowsEditor::GameArea::pointerUpdate (const juce::MouseEvent& e)
{
    // At least 1 is used for each side, so an empty surface causes no division by zero. Positions
    // map to -1..1: x = 375 on a width of 500 gives 0.5. Drags beyond the edge are clamped.
    const float w = (float) juce::jmax (getWidth(), 1), h = (float) juce::jmax (getHeight(), 1);
    game->pointerX.store (juce::jlimit (-1.0f, 1.0f, 2.0f * e.position.x / w - 1.0f), std::memory_order_release);
    game->pointerY.store (juce::jlimit (-1.0f, 1.0f, 2.0f * e.position.y / h - 1.0f), std::memory_order_release);
}

void SkerrowsEditor::GameArea::mouseEnter (const juce::MouseEvent& e)
{
    game->pointerInside.store (1, std::memory_order_release);
    pointerUpdate (e);
}

void SkerrowsEditor::GameArea::mouseMove (const juce::MouseEvent& e)
{
    game->pointerInside.store (1, std::memory_order_release);
    pointerUpdate (e);

    // The box counts only while the link is opaque enough to take presses, the same test as in
    // mouseDown, so the hand cursor agrees with what a click does.
    const bool over = fade.skipLive() && skipBox (getWidth(), getHeight()).contains (e.getPosition());
    if (over != overSkip)
    {
        overSkip = over;
        setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::CrosshairCursor);
        repaint();
    }
}

void SkerrowsEditor::GameArea::mouseExit (const juce::MouseEvent&)
{
    game->pointerInside.store (0, std::memory_order_release);
}

void SkerrowsEditor::GameArea::mouseDrag (const juce::MouseEvent& e)
{
    pointerUpdate (e);
}

void SkerrowsEditor::GameArea::mouseDown (const juce::MouseEvent& e)
{
    if (gestures.pausedShown)
        return;

    // The position must be stored before the press, because a press in pick mode copies the
    // pointer from the game input.
    pointerUpdate (e);
    const bool onSkip = fade.skipLive() && skipBox (getWidth(), getHeight()).contains (e.getPosition());
    gestures.press (clock(), onSkip);
}

void SkerrowsEditor::GameArea::mouseUp (const juce::MouseEvent&)
{
    gestures.release (clock());
}

void SkerrowsEditor::GameArea::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (loading)
    {
        g.fillAll (juce::Colour (theme->light ? 0xfffaf9f6u : 0xff090808u));
        const auto font = theme->titleFont (30.0f);
        // The word is centred by its measured ink and drawn apart from the dots, so it stays still
        // while their number changes.
        const float tw = skerrows::LineOfWords (font, "loading").bounds.getWidth();
        const float y = h / 2.0f - 20.0f;
        g.setColour (theme->palette.ink);
        g.setFont (font);
        g.drawText ("loading", juce::Rectangle<float> ((w - tw) / 2.0f, y, tw + 4.0f, 40.0f),
                    juce::Justification::centredLeft, false);
        // Each dot count lasts 12 timer steps: a counter of 30 gives n = 2, so three dots, and 36
        // starts again with one.
        const int n = (loadingDots / 12) % 3;
        g.drawText (juce::String::repeatedString (".", n + 1),
                    juce::Rectangle<float> (tw + (w - tw) / 2.0f + 3.0f, y, 40.0f, 40.0f),
                    juce::Justification::centredLeft, false);
        return;
    }

    if (! gestures.pausedShown)
    {
        drawWords (g, hintText (fade.hintIndex), 19.0f, { 0.0f, h - 78.0f, w, 24.0f },
                   juce::Justification::centred, fade.hintAlpha);
        drawWords (g, "(skip)", 12.0f, { 0.0f, h - 24.0f, w - 10.0f, 16.0f },
                   juce::Justification::centredRight, fade.skipAlpha * (overSkip ? 1.0f : 0.8f));
        return;
    }

    auto word = skerrows::LineOfWords (theme->titleFont (170.0f), "paused").path;
    const auto pb = word.getBounds();
    // Centres the outline by its own bounds, since the layout starts at the origin.
    word.applyTransform (juce::AffineTransform::translation (w / 2.0f - pb.getCentreX(), h / 2.0f - pb.getCentreY()));
    juce::Path veil;
    veil.addRectangle (0.0f, 0.0f, w, h);
    veil.addPath (word);
    // With the even-odd rule the letters inside the rectangle become holes, so the picture shows
    // through the word while the veil covers the rest.
    veil.setUsingNonZeroWinding (false);
    g.setColour (juce::Colour (0xe6e2e0dbu));
    g.fillPath (veil);
}

void SkerrowsEditor::GameArea::drawWords (juce::Graphics& g, const juce::String& text, float size,
                                          juce::Rectangle<float> r, juce::Justification just, float alpha) const
{
    // Leaves before the glyph layout and the shadow blur, which would be wasted on invisible
    // words.
    if (alpha <= 0.004f || text.isEmpty())
        return;

    skerrows::LineOfWords words (theme->titleFont (size), text);
    auto& path = words.path;
    const auto& b = words.bounds;
    // Placement uses the ink bounds, not the font's metrics. Without the right flag the line is
    // centred, and vertically it is centred in both cases. With r ending at 490 and ink ending at
    // 30, dx is 460.
    const float dx = just.testFlags (juce::Justification::right)
                         ? r.getRight() - b.getRight()
                         : r.getX() + r.getWidth() / 2.0f - b.getCentreX();
    const float dy = r.getY() + r.getHeight() / 2.0f - b.getCentreY();
    path.applyTransform (juce::AffineTransform::translation (dx, dy));

    // The shadow fades along with the words, and its radius grows with the text: size 19 gives 7,
    // size 12 gives 4.
    juce::DropShadow (juce::Colour (0x261c3au).withAlpha (0.6f * alpha), juce::roundToInt (0.37f * size), { 0, 1 })
        .drawForPath (g, path);
    g.setColour (juce::Colour (0xfaf9f6u).withAlpha (alpha));
    g.fillPath (path);
}
