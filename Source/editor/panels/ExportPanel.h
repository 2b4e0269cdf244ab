#pragma once

#include "PluginEditor.h"
#include "editor/midi/MidiFile.h"
#include "engine/GameInput.h"
#include "kit/Panel.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The export card: which layers, how far back and as how many tracks the note record is
    written as a Standard MIDI File; the count, a piano roll of the notes, "save file" through
    a save dialog and a drag of the file from the roll. It reads the record through playedNotes
    (a consistent copy, taken without a lock) and the game time from the input block.
    Message thread. */
class SkerrowsEditor::ExportPanel : public juce::Component
{
public:
    /** The preview of the notes an export takes; dragging it drags out the file. */
    class Roll : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Roll (ombry::ui::Theme& theme);

        /** Supplies the file to drag; an empty or missing file starts no drag. */
        std::function<juce::File()> file;
        std::vector<skerrows::PlayedNoteCopy> notes;
        double first = 0.0, last = 1.0;   // the time range shown
        bool perLayer = true;             // notes in their layer's ink, else all teal
        ombry::ui::Theme* theme;
        bool hover = false;
        bool dragging = false;

        /** The ink of layer i (channel mod 7) when coloured by layer. */
        static juce::Colour layerInk (int channel);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Roll)
    };

    ExportPanel (ombry::ui::Theme& theme, skerrows::GameInput& input, const std::atomic<double>& hostTempo);
    ~ExportPanel() override;

    ombry::ui::Theme& theme;
    skerrows::GameInput* game;
    const std::atomic<double>* hostTempo;
    /** The note record, oldest first, each note one consistent record; the editor sets it.
        Nothing is exported while it is unset. */
    std::function<std::vector<skerrows::PlayedNoteCopy>()> playedNotes;

    ombry::ui::Panel card;
    std::array<std::unique_ptr<ombry::ui::SmallButton>, 7> layerToggles;
    std::array<std::unique_ptr<ombry::ui::SmallButton>, 4> windowButtons;
    ombry::ui::SmallButton perLayerButton, oneTrackButton, saveButton;
    Roll roll;
    ombry::ui::SmallButton closeButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String summary;
    int windowIndex = 1;
    bool perLayer = true;

    /** The window lengths in minutes, by windowIndex. */
    static constexpr std::array<int, 4> mins { 1, 5, 10, 20 };
    static constexpr const char* lens[4] = { "1 min", "5 min", "10 min", "20 min" };

    /** Runs a save dialog with the flags and hands done its result, the empty file when it was
        cancelled; by default launchAsync. Tests put a chooser of their own here. */
    std::function<void (juce::FileChooser&, int chooserFlags, std::function<void (const juce::File&)> done)> runFileChooser;
    /** Asks before an existing file is replaced; write runs on the confirm. The editor sets it;
        unset, an existing file is never replaced. */
    std::function<void (const juce::File& existing, std::function<void()> write)> askReplace;

    /** The save dialog's flags: save mode and files. The overwrite question is asked by
        takeSaveResult about the ".mid" file that will be written, not by the dialog about the
        name typed. */
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    /** The bit mask of the selected layer toggles. */
    int layerMask() const;

    /** The export for the current choices at the current game time; refills the roll. */
    skerrows::MidiExport build();

    /** Button states, a fresh build, the summary and the dimmed look when there is nothing. */
    void refresh();

    /** "N notes over M min S s, in T track(s)", the total rounded to whole seconds before it
        is split; "nothing to export with these choices" without notes. */
    static juce::String summaryFor (const skerrows::MidiExport&);

    /** Opens the save dialog for "skerrows.mid" in the music folder. */
    void saveFile();

    /** A save dialog's result: the empty file does nothing; the file written is the result
        with the extension ".mid", built afresh, and only when it has notes; an existing file
        is replaced only after askReplace is confirmed, a folder never. */
    void takeSaveResult (const juce::File& chosen);

    /** The roll's drag file: the export written to "veltrane.mid" in the private drag folder;
        an empty File when there is nothing or the write failed. */
    juce::File dragFile();

    /** The tempo the file is written at, rounded, as the panel shows it. */
    int writtenTempo() const;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 320;
    static constexpr int height = 246;

private:
    bool nothing = false;   // the last refresh found no notes: save and roll dimmed

    /** Writes a fresh build to the file when it has notes. */
    void writeTo (const juce::File& target);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPanel)
};
