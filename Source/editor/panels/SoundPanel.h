#pragma once

#include "PluginEditor.h"
#include "editor/header/HeaderMenu.h"
#include "engine/Notes.h"
#include "kit/Panel.h"

/** The sound palette: the program of every tone by group, audition, the sampled or
    synthesized set, the defaults back, and "sound palette.txt". It writes the game's input
    atomics directly; the audio thread reads them at its next control tick. Message thread. */
class SkerrowsEditor::SoundPanel : public juce::Component
{
public:
    struct Row
    {
        std::unique_ptr<HeaderMenu> instrument;
        std::unique_ptr<ombry::ui::SmallButton> preview;
        int tone = -1;   // index into kTones, -1 for an empty row
    };

    SoundPanel (ombry::ui::Theme&, SkerrowsProcessor&, juce::LookAndFeel&);

    ombry::ui::Theme* theme;
    SkerrowsProcessor& processor;
    juce::LookAndFeel* lookAndFeel;
    ombry::ui::Panel card;
    HeaderMenu groupButton;
    ombry::ui::SmallButton sampledButton, synthesizedButton, closeButton, resetButton, saveButton;
    std::array<Row, 10> rows;
    int group = 2;

    static constexpr int numRows = 10;

    /** Fills the rows with the tones of group g in table order; rows left over are hidden. */
    void showGroup (int g);
    /** The group menu under the group button. */
    void pickGroup();
    /** The program menu of a row's tone; nothing for an empty row. */
    void pickTone (int row);

    /** Stores a program picked for a tone and auditions it. */
    void chooseProgram (int tone, int program);
    /** Auditions the program of a row's tone. */
    void preview (int row);
    /** The recorded set, only while the bank is loaded; then the buttons' lit states. */
    void chooseSampled();
    void chooseSynthesized();
    /** Every tone back to its default program; neither saves nor touches the set. */
    void reset();
    /** Writes "sound palette.txt" into the world folder with CR LF between lines, through a
        temporary file; a failure is silent. */
    void save();

    /** The palette file's 59 lines joined by "\n": "sound set=" and one line per tone. */
    static juce::String paletteText (bool recordedSet, const std::int32_t (&programs)[skerrows::numTones]);

    /** The program menu: 16 family submenus of 8, ids program + 1; p's family and item ticked. */
    static juce::PopupMenu programMenu (int program);
    /** The group menu: ids group + 1, the current one ticked. */
    juce::PopupMenu groupMenu() const;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    bool bankLoaded() const;
    void updateSetButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundPanel)
};
