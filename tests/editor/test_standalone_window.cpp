#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Picture.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "../support/BlockTimes.h"
#include "../support/ScreenGrab.h"
#include "StandaloneSupport.h"
#include "../support/WindowPixels.h"

#include <iostream>

// The application's own window (JUCE's standalone filter window, as the Standalone makes it)
// with its editor closed and opened again fifty times while an audio device plays the
// processor through the window's player. The Standalone ends when its window closes, so the
// editor comes and goes inside the one window here.
using namespace standalonetest;

TEST (StandaloneWindow, EditorClosesAndOpensFiftyTimesWhileAudioPlays)
{
    juce::StandaloneFilterWindow window ("veltrane", juce::Colours::black, nullptr, false);
    // Whatever device the machine has stays out of it: the stand-in plays the player.
    window.getDeviceManager().closeAudioDevice();
    auto& player = window.getPluginHolder()->player;
    auto* processor = window.getAudioProcessor();
    ASSERT_NE (processor, nullptr);
    ASSERT_NE (window.getContentComponent(), nullptr);

    // Low quality, so that a frame on the software GL (which a closing editor waits for)
    // stays short.
    for (auto* p : processor->getParameters())
        if (p->getName (64) == "quality")
            p->setValueNotifyingHost (0.0f);

    window.setTopLeftPosition (30, 30);
    window.setVisible (true);

    // The screen read back through a connection of the test's own.
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (display, nullptr) << "no X display (run under xvfb-run)";

    StandInDevice device;
    player.audioDeviceAboutToStart (&device);
    juce::AudioBuffer<float> out (2, blockSize);
    float* const channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };
    blocktimes::TimedAudioThread audio ([&]
    {
        player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});
    }, sampleRate, blockSize, 60000);

    // The first window's GL compiles its shaders (from Mesa's cache when it holds them).
    ASSERT_TRUE (frameDrawn (60000)) << "the first window drew nothing";
    EXPECT_TRUE (windowpixels::showsEditor (display.get(), *window.getContentComponent(), 5000)) << "the first editor";
    runMessages (2000);
    const auto before = audio.count();

    for (int i = 0; i < 50; ++i)
    {
        // Closed as the window closes it: the content, and with it the editor, deleted.
        window.clearContentComponent();
        ASSERT_EQ (processor->getActiveEditor(), nullptr);
        runMessages (30);

        window.setContentOwned (processor->createEditorIfNeeded(), true);
        ASSERT_NE (dynamic_cast<SkerrowsEditor*> (window.getContentComponent()), nullptr);
        ASSERT_TRUE (frameDrawn (20000)) << "window " << i << ": the GL drew no frame";
        EXPECT_TRUE (windowpixels::showsEditor (display.get(), *window.getContentComponent(), 5000)) << "editor " << i;
    }

    // The last one on the screen, for a person to look at, once it has drawn a few frames.
    for (int i = 0; i < 3; ++i)
        frameDrawn (20000);
    EXPECT_TRUE (screengrab::grab (window.getScreenBounds(),
                                   juce::File (VELTRANE_BINARY_DIR).getChildFile ("standalone-window.png")));
    const auto windowEnd = audio.count();

    window.clearContentComponent();
    runMessages (3000);
    audio.stop();
    player.audioDeviceStopped();

    const auto open = audio.figures (before, windowEnd);
    const auto quiet = audio.figures (windowEnd, audio.count());
    for (const auto& [what, f] : { std::pair { "windows", open }, std::pair { "no editor", quiet } })
        std::cout << "Standalone, " << what << ": " << f.blocks << " blocks, median " << f.median << " us, p99 "
                  << f.p99 << " us, worst " << f.worst << " us, over a quarter of " << audio.blockMicroseconds()
                  << " us: " << f.overQuarter << ", of them with a wait: " << f.waitedOverQuarter << ", held off the processor by the machine: " << f.heldOverQuarter
                  << "; real-time priority: " << (audio.realTime() ? "yes" : "no") << "\n";

    ASSERT_GT (open.blocks, 100u) << "the audio thread stalled while the editor came and went";
    // Waiting is the editor's doing. A block the thread spent on the processor under a quarter
    // of the time, with no context switched, is the machine's (its virtual processor was taken
    // away); at a real-time priority no other thread here preempts the thread.
    EXPECT_EQ (open.waitedOverQuarter, 0u) << "blocks over a quarter in which the audio thread waited";
    // Under the sanitizers only the waits are judged (the counts are printed above).
    if (audio.realTime() && ! blocktimes::instrumented)
    {
        // Processor time is accounted coarsely while the machine takes the processor away:
        // a few held blocks in a thousand still read as the thread's own.
        const double quietRate = quiet.ownOverQuarter() / (double) std::max<size_t> (1, quiet.blocks);
        EXPECT_LE (open.ownOverQuarter(), 3.0 + (0.002 + 2.0 * quietRate) * (double) open.blocks)
            << open.ownOverQuarter() << " of " << open.blocks << " blocks over a quarter with the editor not held off the processor; the rate without is "
            << quietRate;
    }

    // The processor kept playing behind the windows: the world's clock moved on.
    auto* ours = dynamic_cast<SkerrowsProcessor*> (processor);
    ASSERT_NE (ours, nullptr);
    skerrows::Snapshot s;
    ours->game->readSnapshot (s);
    EXPECT_GT (s.time, 5.0);
}
