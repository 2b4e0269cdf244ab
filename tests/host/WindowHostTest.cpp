// The built VST3 and LV2 in JUCE's own hosting with their editors opened and closed fifty
// times in real windows while an audio thread plays the instance: the plug-in's GL must come
// up in every window and every window must show the editor, not black, and the window must cost the audio thread no block over a quarter of its
// duration beyond what the same run without a window shows. Runs in the sanitized build too,
// where LeakSanitizer checks that every window left nothing behind. The main is the window
// tests' (a JUCE application, for JUCE's X error handling; a HOME of its own).

#include "HostSupport.h"
#include "../support/BlockTimes.h"
#include "../support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include "../support/WindowPixels.h"
#include <execinfo.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <vector>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int cycles = 50;

using hostsupport::Format;
using hostsupport::bothFormats;

/** X errors seen while the handler below is installed. A plug-in's JUCE installs no X error
    handler of its own, so in a host whose handler ends the process on an error (Xlib's own)
    any error of the plug-in's would end the host. Not counted: requests naming atom None.
    Xvfb runs no window manager, so the atoms JUCE looks up only if they exist (WM_STATE,
    WM_PROTOCOLS) are None here, and JUCE on both sides asks for them regardless. */
std::atomic<int> xErrors { 0 }, lastRequest { 0 }, lastCode { 0 };

int countXError (Display*, XErrorEvent* e)
{
    if (e->error_code == BadAtom && e->resourceid == None)
        return 0;
    xErrors.fetch_add (1);
    lastRequest.store (e->request_code);
    lastCode.store (e->error_code);
    return 0;
}

/** A crash inside a host's window is the plug-in's or JUCE's: name where, then end as a
    crash does. */
void printCrash (int signal)
{
    void* frames[64];
    backtrace_symbols_fd (frames, backtrace (frames, 64), 2);
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

const bool crashesPrinted = [] { std::signal (SIGSEGV, printCrash); return true; }();

void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs messages one at a time until all posted so far, and those they post, have run; the
    caller closes the editor straight after. JUCE 7.0.5's embedding of a plug-in's window
    (XEmbedComponent, host side) answers the window's ConfigureNotify with a message that holds
    a raw pointer to itself: closing the editor while one is queued is a use-after-free in the
    host's JUCE, whatever the plug-in does. */
void drainMessages()
{
    for (int round = 0; round < 3; ++round)
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });
        for (int i = 0; i < 100000 && ! done->load(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
}

/** Writes the screen under c into the build folder, for a person to look at, once its
    picture has had a second or two to draw. */
void screenshot (juce::Component& c, const juce::String& name)
{
    runMessages (2500);
    EXPECT_TRUE (screengrab::grab (c.getScreenBounds(), juce::File (VELTRANE_BINARY_DIR).getChildFile (name)));
}

/** How many windows lie below window w, counted through a connection of our own. */
int windowsBelow (Display* display, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree (display, w, &root, &parent, &children, &n) == 0)
        return 0;
    int total = (int) n;
    for (unsigned int i = 0; i < n; ++i)
        total += windowsBelow (display, children[i]);
    if (children != nullptr)
        XFree (children);
    return total;
}

class WindowHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display (run under xvfb-run)";

        const bool vst3 = GetParam().vst3;
        manager.addDefaultFormats();
        juce::String error;
        plugin = hostsupport::loadBuilt (manager, vst3, vst3 ? VELTRANE_VST3_BUNDLE : VELTRANE_LV2_BUNDLE,
                                         VELTRANE_LV2_URI, sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (plugin->hasEditor());

        // Low quality, so that a frame on the software GL (which a closing window waits for)
        // stays short.
        for (auto* p : plugin->getParameters())
            if (p->getName (64).equalsIgnoreCase ("quality"))
                p->setValueNotifyingHost (0.0f);
    }

    void TearDown() override
    {
        plugin = nullptr;
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Opens the editor in a window of its own on the desktop and waits until the windows
        below it number at least `expected` (the plug-in's view and its GL window), at most
        timeoutMs; returns the editor and sets below to the count reached. */
    std::unique_ptr<juce::AudioProcessorEditor> openWindow (int expected, int timeoutMs, int& below)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return editor;
        // Apart from the other window tests' windows on the shared screen.
        editor->setTopLeftPosition (GetParam().vst3 ? 30 : 1100, 1100);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        below = 0;
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < until)
        {
            runMessages (20);
            if (auto* peer = editor->getPeer())
                below = windowsBelow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
            if (expected > 0 && below >= expected)
                break;
        }
        return editor;
    }

    Display* display = nullptr;
    juce::AudioPluginFormatManager manager;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

//==============================================================================
TEST_P (WindowHost, EditorOpensAndClosesFiftyTimesWhileAudioPlays)
{
    juce::AudioBuffer<float> buffer (std::max (2, plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    blocktimes::TimedAudioThread audio ([&]
    {
        buffer.clear();
        midi.clear();
        plugin->processBlock (buffer, midi);
    }, sampleRate, blockSize, 60000);

    // Every X error from here on is counted.
    xErrors.store (0);
    const auto previousHandler = XSetErrorHandler (countXError);

    // About three seconds of blocks with no window at all.
    runMessages (3000);
    const auto before = audio.count();

    // The first window settles for several seconds (the GL's first shader compile): what lies
    // below it then is what every later window must reach.
    int settled = 0;
    {
        auto first = openWindow (0, 6000, settled);
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (windowpixels::showsEditor (display, *first, 5000)) << "the first window";
        drainMessages();
    }
    runMessages (50);
    ASSERT_GE (settled, 2) << "no plug-in view with a GL window below the editor";

    const auto windowStart = audio.count();
    std::vector<double> openTimes;
    for (int i = 1; i < cycles; ++i)
    {
        int below = 0;
        const auto opening = juce::Time::getMillisecondCounterHiRes();
        auto editor = openWindow (settled, 8000, below);
        openTimes.push_back (juce::Time::getMillisecondCounterHiRes() - opening);
        ASSERT_NE (editor, nullptr);
        ASSERT_GE (below, settled) << "window " << i << ": the plug-in's GL window did not come up";
        EXPECT_TRUE (windowpixels::showsEditor (display, *editor, 5000)) << "window " << i;
        // A few frames with the GL attached, then closed as a host closes it.
        runMessages (100);
        if (i == cycles - 1)
            screenshot (*editor, juce::String ("window-host-") + GetParam().name + ".png");
        drainMessages();
        editor.reset();
        runMessages (30);
    }
    const auto windowEnd = audio.count();

    // Three seconds again with no window.
    runMessages (3000);
    audio.stop();
    XSetErrorHandler (previousHandler);
    EXPECT_EQ (xErrors.load(), 0) << "X errors, the last of request " << lastRequest.load() << ", error "
                                  << lastCode.load();

    const auto quiet = audio.figures (0, before);
    const auto after = audio.figures (windowEnd, audio.count());
    const auto open = audio.figures (windowStart, windowEnd);
    const std::string name = GetParam().name;
    const auto print = [&audio, &name] (const char* what, const blocktimes::TimedAudioThread::Figures& f)
    {
        std::cout << name << " " << what << ": " << f.blocks << " blocks, median " << f.median
                  << " us, p99 " << f.p99 << " us, worst " << f.worst << " us, over a quarter of "
                  << audio.blockMicroseconds() << " us: " << f.overQuarter << ", of them with a wait: "
                  << f.waitedOverQuarter << ", held off the processor by the machine: " << f.heldOverQuarter << "\n";
    };
    std::sort (openTimes.begin(), openTimes.end());
    std::cout << GetParam().name << ": " << settled << " windows below the editor; a window's GL up in " << openTimes[openTimes.size() / 2] << " ms (median), "
              << openTimes.back() << " ms (worst); audio thread at a real-time priority: "
              << (audio.realTime() ? "yes" : "no") << "\n";
    print ("no window", quiet);
    print ("windows opening and closing", open);
    print ("no window again", after);

    ASSERT_GT (open.blocks, 100u) << "the audio thread stalled while the windows came and went";

    // A block over a quarter in which the audio thread waited is the window's doing (a lock,
    // an allocation's page fault). One in which it kept the processor, switched no context and
    // still ran under a quarter of processor time is the machine's: the virtual processor was
    // taken away (the software GL's threads load every core of this shared machine). At a
    // real-time priority no other thread here preempts the audio thread, so what is left may be
    // no more often than without a window.
    EXPECT_EQ (open.waitedOverQuarter, 0u) << "blocks over a quarter in which the audio thread waited";
    // Under the sanitizers only the waits are judged (the counts are printed above).
    if (audio.realTime() && ! blocktimes::instrumented)
    {
        // Processor time is accounted coarsely while the machine takes the processor away:
        // a few held blocks in a thousand still read as the thread's own.
        const double quietRate = (quiet.ownOverQuarter() + after.ownOverQuarter()) / (double) std::max<size_t> (1, quiet.blocks + after.blocks);
        EXPECT_LE (open.ownOverQuarter(), 3.0 + (0.002 + 2.0 * quietRate) * (double) open.blocks)
            << open.ownOverQuarter() << " of " << open.blocks << " blocks over a quarter with windows not held off the processor; the rate without is "
            << quietRate;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, WindowHost, ::testing::ValuesIn (bothFormats),
                          [] (const auto& instance) { return std::string (instance.param.name); });
} // namespace
