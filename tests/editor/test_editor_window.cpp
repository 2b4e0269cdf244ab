#include "test_editor_support.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
    /** Plays the processor in blocks of 512 at about real time on its own thread. */
    struct AudioThread
    {
        explicit AudioThread (SkerrowsProcessor& p) : processor (p)
        {
            processor.prepareToPlay (48000.0, 512);
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                while (! stop.load())
                {
                    midi.clear();
                    processor.processBlock (buffer, midi);
                    blocks.fetch_add (1);
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
            });
        }

        ~AudioThread()
        {
            stop.store (true);
            thread.join();
        }

        SkerrowsProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Where X put a window, from xwininfo. */
    juce::Rectangle<int> windowOnScreen (juce::Component& c)
    {
        const auto id = (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
        const auto out = juce::File (VELTRANE_BINARY_DIR).getChildFile ("editor-window-info.txt");
        const auto command = "xwininfo -id " + juce::String (id) + " > " + out.getFullPathName().quoted();
        if (std::system (command.toRawUTF8()) != 0)
            return {};
        juce::StringArray lines;
        out.readLines (lines);
        auto value = [&lines] (const char* key)
        {
            for (const auto& l : lines)
                if (l.trim().startsWith (key))
                    return l.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            return 0;
        };
        return { value ("Absolute upper-left X"), value ("Absolute upper-left Y"), value ("Width"), value ("Height") };
    }

    /** Writes a screenshot of the screen area into the build folder; false when it failed. */
    bool screenshot (juce::Rectangle<int> area, const juce::String& name, juce::Image& image)
    {
        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile (name);
        file.deleteFile();
        const auto command = juce::String ("import -window root -crop ") + juce::String (area.getWidth()) + "x"
                           + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+"
                           + juce::String (area.getY()) + " +repage " + file.getFullPathName().quoted();
        if (std::system (command.toRawUTF8()) != 0)
            return false;
        image = juce::ImageFileFormat::loadFrom (file);
        return image.isValid();
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

class EditorWindow : public editortest::EditorFixture
{
protected:
    /** A 700-pixel editor in the light theme, on the desktop at (40, 40). */
    void openOnScreen()
    {
        ombry::ui::Theme::settingsFile().deleteFile();
        processor.editorSize.store (700);
        open();
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    /** Forty editor ticks with their messages, then a screenshot of the 700-pixel window. */
    void settleAndShoot (const char* name, juce::Image& image)
    {
        for (int i = 0; i < 40; ++i)
        {
            tick();
            runMessages (20);
        }

        // On a loaded software renderer a frame takes a second or more: wait for frames drawn
        // after the change, so the window's own layer and the picture agree in the shot.
        const auto drawn = skerrows::framesDrawn.load();
        for (int i = 0; i < 1500 && skerrows::framesDrawn.load() < drawn + 3; ++i)
        {
            tick();
            runMessages (20);
        }
        ASSERT_FALSE (editor->gameArea->loading) << "no frame was drawn";
        const auto area = windowOnScreen (*editor);
        ASSERT_EQ (area.getWidth(), 700);
        ASSERT_TRUE (screenshot (area, name, image));
        EXPECT_EQ (image.getWidth(), 700);
    }
};

TEST_F (EditorWindow, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    AudioThread audio (processor);
    for (int i = 0; i < 20; ++i)
    {
        open();
        editor->gameArea->clock = [] { return juce::Time::getMillisecondCounter(); };
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessages (120);
        editor.reset();
        runMessages (10);
    }
    EXPECT_GT (audio.blocks.load(), 100);

    // The game kept running behind the windows and left no pointer input set.
    skerrows::Snapshot s;
    processor.game->readSnapshot (s);
    EXPECT_GT (s.time, 1.0);
    EXPECT_EQ (processor.game->pointerDown.load(), 0);
    EXPECT_EQ (processor.game->pointerInside.load(), 0);
}

TEST_F (EditorWindow, ScreenshotsInBothThemes)
{
    openOnScreen();

    // A scripted world: a hint on screen, a chord and a count; no audio, so it stays.
    auto& s = published();
    s.hintIndex = 1;
    s.tonic = 9;
    s.mode = 3;
    std::strncpy (s.chordName, "a minor 9", sizeof (s.chordName));

    const auto shoot = [this] (const char* name, juce::Image& image) { settleAndShoot (name, image); };

    juce::Image light, dark, paused;
    shoot ("editor-light.png", light);
    const auto lightPaper = juce::Colour (editor->clearColour.load());
    editor->switchLightDark();
    shoot ("editor-dark.png", dark);
    const auto darkPaper = juce::Colour (editor->clearColour.load());
    game().paused.store (1);
    shoot ("editor-dark-paused.png", paused);

    // The play surface shows the picture over the render thread's clear, in either theme.
    const int cx = 350, cy = 250;
    EXPECT_FALSE (near (light.getPixelAt (cx, cy), lightPaper, 3)) << light.getPixelAt (cx, cy).toDisplayString (false);
    EXPECT_FALSE (near (dark.getPixelAt (cx, cy), darkPaper, 3)) << dark.getPixelAt (cx, cy).toDisplayString (false);
    EXPECT_FALSE (near (lightPaper, darkPaper, 30));
    // The veil lies pale over the dark picture.
    EXPECT_GT (paused.getPixelAt (30 * 700 / 560, 60 * 700 / 560).getBrightness(), 0.75f);
}

TEST_F (EditorWindow, MenuAndMapOnScreen)
{
    openOnScreen();
    published().foundCount = 3;

    const auto shoot = [this] (const char* name, juce::Image& image) { settleAndShoot (name, image); };

    juce::Image menu, map;
    editor->toggleMenu();
    shoot ("editor-menu-open.png", menu);
    editor->toggleMap();
    shoot ("editor-map-open.png", map);

    // The menu card over the play surface; the map's window shows the render thread's picture.
    const auto at = [] (int design) { return design * 700 / 560; };
    EXPECT_TRUE (near (menu.getPixelAt (at (442), at (183)), editor->theme.palette.panel, 3));
    // The card's window is transparent: the render thread's picture shows through it.
    EXPECT_FALSE (near (map.getPixelAt (at (280), at (200)), editor->theme.palette.panel, 3)) << map.getPixelAt (at (280), at (200)).toDisplayString (false);
    EXPECT_TRUE (near (map.getPixelAt (at (120), at (470)), editor->theme.palette.panel, 3));
    EXPECT_FALSE (editor->menuPanel->isVisible()) << "the map hid the menu";
}

TEST_F (EditorWindow, ExportPanelWithAFilledRecord)
{
    openOnScreen();

    // Four minutes of notes on all seven layers, the last ones still sounding.
    std::vector<skerrows::PlayedNoteCopy> notes;
    const int lows[7] = { 45, 62, 72, 57, 67, 79, 52 };
    for (int i = 0; i < 168; ++i)
    {
        skerrows::PlayedNoteCopy n;
        n.channel = i % 7;
        n.start = 20.0 + i * 1.4;
        n.end = i > 160 ? -1.0 : n.start + 0.6 + (i % 5) * 0.9;
        n.note = lows[n.channel] + (i * 5) % 12;
        n.velocity = 70 + i % 40;
        n.program = i % 16;
        notes.push_back (n);
    }
    editortest::recordNotes (game(), notes);
    game().gameTime.store (260.0);
    processor.hostTempo.store (96.0);

    editor->openExportPanel();
    auto& panel = *editor->exportPanel;
    EXPECT_EQ (panel.summary, "168 notes over 4 min 0 s, in 7 tracks");

    // The roll on the screen: the panel at (120, 159), the roll at (166, 164, 146, 38) inside it.
    const auto at = [] (int design) { return design * 700 / 560; };
    const auto rollArea = juce::Rectangle<int> (at (286), at (323), at (146), at (38));
    const auto notePixels = [&rollArea] (const juce::Image& image, juce::Colour well)
    {
        int n = 0;
        for (int y = rollArea.getY() + 3; y < rollArea.getBottom() - 3; ++y)
            for (int x = rollArea.getX() + 3; x < rollArea.getRight() - 3; ++x)
                if (! near (image.getPixelAt (x, y), well, 40))
                    ++n;
        return n;
    };

    juce::Image light, dark;
    settleAndShoot ("export-panel-light.png", light);
    EXPECT_GT (notePixels (light, editor->theme.palette.well), 250) << "the roll shows the notes";
    editor->switchLightDark();
    settleAndShoot ("export-panel-dark.png", dark);
    EXPECT_GT (notePixels (dark, editor->theme.palette.well), 250) << "the roll shows the notes";
    EXPECT_TRUE (panel.isVisible());
}
