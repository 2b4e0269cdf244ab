#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include "Picture.h"
#include "editor/midi/ChordHandle.h"
#include "kit/KitLookAndFeel.h"
#include "kit/SignatureView.h"
#include "kit/SmallButton.h"
#include "kit/Theme.h"
#include "kit/TitleView.h"
#include "kit/updates/UpdateLink.h"
#include "engine/publish/Snapshot.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class SkerrowsProcessor;

/** The plug-in window: a 560 by 560 design surface (Root) scaled as a whole to a square
    window, the header controls, the play surface and the places of the overlay panels.
    Everything here runs on the message thread except the three OpenGL callbacks, which
    run on JUCE's render thread and read only the four atomics glScale, glHeight,
    clearColour and mapShown. */
class SkerrowsEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::OpenGLRenderer
{
public:
    class Root;
    class HeaderMenu;
    class GameArea;
    class MenuPanel;
    class ConfirmPanel;
    class MapPanel;
    class SoundPanel;
    class FoundPanel;
    class ExportPanel;

    explicit SkerrowsEditor (SkerrowsProcessor&);
    ~SkerrowsEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** One 33 ms step: snapshot copy, play-surface timing, hint fades, "hints.txt", kept
        list, export refresh, chord text, header labels, found count, paused. */
    void timerCallback() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Ends any gesture under way: no late long hold or sing. */
    void releasePointer();
    /** panelOpen = any of kept things, export, confirmation or map is visible. */
    void updatePanelOpen();
    /** Hides the map, clears mapShown and the map button, then updatePanelOpen. */
    void closeMap();
    /** Opens the kept-things or export panel: hides the other overlay panels and the menu
        panel, ends the gesture, shows the panel on top and sets panelOpen. */
    void openOverlay (juce::Component& panel);
    /** The menu's "export midi": the export panel refreshed and opened over the others. */
    void openExportPanel();
    /** The found button's action: the kept-things panel opened on the newest thing. */
    void openFoundPanel();
    /** Shows the confirmation card over whatever is shown. */
    void showConfirm();
    /** Hides the confirmation card and recomputes panelOpen. */
    void hideConfirm();

    // Header actions.
    void switchLightDark();
    void toggleMap();
    void pickKey();
    void pickBird();
    void togglePause();
    void toggleMenu();
    void toggleSoundPanel();

    // World commands of the menu panel.
    /** Asks where to save a copy of the world; the file always ends in ".skerrows". */
    void saveGame();
    /** Asks for a saved world and stages it for the next tick. */
    void loadGame();
    /** Closes the overlays and the menu and asks; on the confirm button the game builds a
        new world from a fresh odd seed at its next tick. */
    void newWorld();
    /** A save dialog's result: the empty file does nothing; the file that will be written
        is the result with the extension ".skerrows", and when it exists already the
        confirmation card asks before it is replaced. */
    void takeSaveResult (const juce::File& chosen);
    /** An open dialog's result: only an existing file (not a folder) is handed to the loader. */
    void takeLoadResult (const juce::File& chosen);

    /** The save dialog's flags: save mode and files. The overwrite question is asked by
        takeSaveResult about the file that will be written, not by the dialog about the
        name typed. */
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    /** The tonic menu: ids 1..12 in pitch order, lastTonic ticked. */
    juce::PopupMenu tonicMenuItems() const;
    /** The mode menu, ionian to locrian: id = bird index + 1, lastMode ticked. */
    juce::PopupMenu modeMenuItems() const;
    /** A menu result r stores r - 1 into the request; 0 (dismissed) stores nothing. */
    static void takeMenuResult (int result, std::atomic<std::int32_t>& request);

    /** The tonic control's label: pitch name of lastTonic, "d" before any snapshot. */
    juce::String tonicLabel() const;
    /** The mode control's label: abbreviation of lastMode, "ion" before any snapshot. */
    juce::String modeLabel() const;

    /** Set by the picture once it has drawn a frame (or failed to); clears "loading". */
    bool pictureDrawn() const noexcept { return picture.drawn.load (std::memory_order_acquire); }

    static constexpr int designSize = 560;
    static constexpr int timerMs = 33;
    static constexpr std::uint32_t defaultClearColour = 0xFFE9E8E4;

    /** The design bounds of the play surface on the root. */
    static juce::Rectangle<int> gameAreaBounds() { return { 12, 42, 536, 480 }; }

    /** A rectangle of the given size centred on the play surface, halves rounded toward zero. */
    static juce::Rectangle<int> centredOnGameArea (int width, int height);

    SkerrowsProcessor& processor;
    ombry::ui::Theme theme;
    ombry::ui::KitLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<Root> root;
    std::unique_ptr<ombry::ui::TitleView> titleView;
    std::unique_ptr<ombry::ui::SignatureView> signature;
    std::unique_ptr<ombry::ui::UpdateLink> updateLink;    // holds this editor's share of the update checker
    std::unique_ptr<HeaderMenu> tonicMenu, modeMenu, menuMenu;
    std::unique_ptr<ombry::ui::SmallButton> pauseButton;
    std::unique_ptr<GameArea> gameArea;
    std::unique_ptr<ChordHandle> chordHandle;
    std::unique_ptr<MenuPanel> menuPanel;
    std::unique_ptr<FoundPanel> foundPanel;
    std::unique_ptr<ExportPanel> exportPanel;
    std::unique_ptr<ConfirmPanel> confirmPanel;
    std::unique_ptr<MapPanel> mapPanel;
    std::atomic<bool> mapShown { false };
    std::unique_ptr<SoundPanel> soundPanel;
    std::unique_ptr<ombry::ui::SmallButton> mapButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** Runs a dialog with the flags and hands done its result, the empty file when it was
        cancelled; by default launchAsync. Tests put a chooser of their own here. */
    std::function<void (juce::FileChooser&, int chooserFlags, std::function<void (const juce::File&)> done)> runFileChooser;
    std::unique_ptr<skerrows::Snapshot> snapshotCopy;
    juce::String chordText;
    int lastFoundCount = -1;
    int lastTonic = -1;
    int lastMode = -1;
    int exportTicks = 0;
    int lastHintBits = 0;
    juce::OpenGLContext context;
    /** The world picture; driven only by the three renderer callbacks on the render thread. */
    skerrows::Picture picture;
    std::atomic<float> glScale { 1.0f };
    std::atomic<int> glHeight { designSize };
    std::atomic<std::uint32_t> clearColour { defaultClearColour };
    bool ready = false;

    /** The found button's text, "found N"; the menu panel shows it. */
    juce::String foundText;
    /** Indices of the found things ordered by (found order, index); the kept-things panel reads them. */
    std::array<int, 100> keptThings {};
    int keptCount = 0;
    /** Called on every 30th visible export tick; refreshes the export panel. */
    std::function<void()> onExportRefresh;

private:
    std::chrono::steady_clock::time_point lastFrameTime {};   // render thread only
    int heldFramesBeforeFirst = 0;                             // render thread only

    void buildChildren();
    void showRequestMenu (juce::PopupMenu, juce::Component& target, int minWidth, std::atomic<std::int32_t>& request);
    void updateChordText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkerrowsEditor)
};
