#pragma once

#include "PluginEditor.h"
#include "editor/play/Gestures.h"

namespace skerrows { struct GameInput; }

/** The transparent play surface over the picture: turns the mouse into the game's pointer
    and click input, and paints "loading", the gesture hints, "(skip)" and the "paused"
    veil. Message thread only; the editor timer drives its timed steps. */
class SkerrowsEditor::GameArea : public juce::Component
{
public:
    GameArea (ombry::ui::Theme* theme, skerrows::GameInput* game);

    ombry::ui::Theme* theme;
    skerrows::GameInput* game;
    skerrows::Gestures gestures;
    skerrows::HintFade fade;
    bool loading = true;
    int loadingDots = 0;
    bool overSkip = false;

    /** The millisecond counter; tests put their own clock here. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    /** The editor timer's steps on the surface, after its snapshot copy: loading, the
        snapshot flags, long hold and the deferred click. */
    void timerSteps (const skerrows::Snapshot&, bool pictureDrawn);
    /** One hint-fade tick toward the snapshot's hint, or none while hintsHidden. */
    void fadeStep (int snapshotHint, bool hintsHidden);
    /** Takes the game's paused flag; repaints when it changes. */
    void setPausedShown (bool);

    /** The hint text of an index 0..3; empty for any other. */
    static juce::String hintText (int index);
    /** The "(skip)" box for a surface of the given size, in integer coordinates. */
    static juce::Rectangle<int> skipBox (int w, int h) { return { w - 50, h - 28, 46, 24 }; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One line of title-font words with a shadow, placed in r by the justification. */
    void drawWords (juce::Graphics&, const juce::String& text, float size, juce::Rectangle<float> r,
                    juce::Justification, float alpha) const;

private:
    void pointerUpdate (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GameArea)
};
