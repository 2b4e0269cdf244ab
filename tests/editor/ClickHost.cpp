// A window host for the click check: the editor over a game played at about real time.
// Chooses a bird when the world starts in its pick-a-bird state, as the mode menu does.
// Prints "ready X Y W H" (the play surface on screen) once a frame is drawn, then waits for
// a click from outside. When the click has become a sing it looks for the bird's call in
// the note record and exits 0 with "sang ..."; after 30 s without one it exits 1.
#include "KeepGLDriver.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor/play/GameArea.h"
#include "engine/harmony/HarmonyTables.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <thread>

namespace
{

// Two threads share the processor: the audio thread plays blocks while a 20 ms timer on the
// message thread polls the game's atomics and snapshots. The timer moves through fixed stages: get
// a bird chosen, announce the play surface, latch the time of the first sing, then search the note
// record for a match. Only finish() sets the exit code.
class ClickHost : public juce::JUCEApplicationBase, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "veltrane click host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { finish (1, "quit before a sing"); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        processor = std::make_unique<SkerrowsProcessor>();
        processor->prepareToPlay (48000.0, 512);
        // Started after prepareToPlay, so the first block finds a prepared processor. The thread
        // uses the raw members, so it has to be joined before they go.
        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                midi.clear();
                processor->processBlock (buffer, midi);
                // 512 samples at 48000 Hz last 10.667 ms. The sleep comes on top of the time spent
                // in processBlock, so the game runs slightly slower than the clock.
                std::this_thread::sleep_for (std::chrono::microseconds (10667));
            }
        });

        window = std::make_unique<juce::DocumentWindow> ("veltrane click host", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (false);
        window->setTitleBarHeight (0);
        // The window takes ownership of the editor and, through the true argument, sizes itself to
        // fit it.
        window->setContentOwned (processor->createEditor(), true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
        started = juce::Time::getMillisecondCounter();
        startTimer (20);
    }

    // The order matters: no timer callback may run once the window is gone, the editor goes before
    // the processor it was created from, and the audio thread is joined before the processor it
    // calls is destroyed.
    void shutdown() override
    {
        stopTimer();
        window = nullptr;
        stop.store (true);
        if (audio.joinable())
            audio.join();
        processor = nullptr;
    }

private:
    // Flushes at once, since stdout may be a pipe that a waiting script reads. quit() only asks
    // the message loop to end, so callers return straight after; stopping the timer prevents a
    // second verdict.
    void finish (int code, const juce::String& message)
    {
        std::printf ("%s\n", message.toRawUTF8());
        std::fflush (stdout);
        setApplicationReturnValue (code);
        stopTimer();
        quit();
    }

    void timerCallback() override
    {
        auto& game = *processor->game;
        auto* editor = dynamic_cast<SkerrowsEditor*> (window->getContentComponent());

        // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
        // past zero.
        if (juce::Time::getMillisecondCounter() - started > 30000)
            return finish (1, "no sing within 30 s: sing clicks " + juce::String (game.singClicks.load())
                                  + ", presses seen " + juce::String (pressesSeen) + ", paused " + juce::String ((int) game.paused.load()));

        if (std::getenv ("CLICK_HOST_DEBUG") != nullptr)
            if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
                std::printf ("under %s %s\n", typeid (*under).name(), under->getScreenBounds().toString().toRawUTF8());
        // Counts up-to-down changes between polls, so holding the button is one press. The count
        // is used only in the timeout message, to tell a click that never arrived from one that
        // did not sing.
        if (game.pointerDown.load() != 0 && ! wasDown)
            ++pressesSeen;
        wasDown = game.pointerDown.load() != 0;

        if (! announced && editor != nullptr && editor->pictureDrawn() && ! editor->gameArea->loading)
        {
            // A new world waits for a bird to be chosen; choose one as the mode menu would.
            skerrows::Snapshot now;
            game.readSnapshot (now);
            if (now.pickState != 0 || editor->gameArea->gestures.pickMode)
            {
                // Asks once for the bird after the current one, wrapping at seven: mode 2 asks for
                // 3, mode 6 for 0. Later ticks return here until the pick state has ended, so
                // "ready" is not printed early.
                if (! birdChosen)
                    game.birdRequest.store ((now.mode + 1) % 7);
                birdChosen = true;
                return;
            }

            const auto r = editor->gameArea->getScreenBounds();
            std::printf ("ready %d %d %d %d\n", r.getX(), r.getY(), r.getWidth(), r.getHeight());
            std::fflush (stdout);
            announced = true;
            // Notes recorded before the announcement are left out of the search.
            firstNote = game.playedCount.load();
        }

        // Latched on the first poll that sees a sing click, so it can lag the click by a timer
        // period or more.
        if (singTime < 0.0 && game.singClicks.load() > 0)
            singTime = game.gameTime.load();

        if (singTime < 0.0)
            return;

        skerrows::Snapshot s;
        game.readSnapshot (s);
        // The bird programs sit at entries 6 to 12, one per mode: mode 2 reads entry 8. The mask
        // keeps the 7 bits a MIDI program has.
        const int birdProgram = game.tonePrograms[6 + juce::jlimit (0, 6, (int) s.mode)].load() & 127;
        const auto count = game.playedCount.load();
        for (auto i = firstNote; i < count; ++i)
        {
            skerrows::PlayedNoteCopy n;
            // The window reaches 0.05 s back because singTime is taken late: with singTime 12.00,
            // starts from 11.95 up to but not including 12.50 count. An entry that cannot be read
            // is skipped, and the scan begins again at firstNote on the next tick.
            if (game.readPlayed (i, n) && n.channel == 3 && n.program == birdProgram
                && n.start >= singTime - 0.05 && n.start < singTime + 0.5 && (game.hintsSeen.load() & 2) != 0)
                return finish (0, "sang note " + juce::String (n.note) + " program " + juce::String (n.program)
                                      + " at " + juce::String (n.start, 3) + " s, " + juce::String (skerrows::kBirds[s.mode].bird));
        }
    }

    std::unique_ptr<SkerrowsProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::thread audio;
    std::atomic<bool> stop { false };
    juce::uint32 started = 0;
    bool announced = false;
    std::int64_t firstNote = 0;
    // Negative until a sing click has been seen.
    double singTime = -1.0;
    int pressesSeen = 0;
    bool birdChosen = false;
    bool wasDown = false;
};

// JUCE's main calls this once and deletes the object it returns.
juce::JUCEApplicationBase* createHost() { return new ClickHost(); }

} // namespace

int main (int argc, char* argv[])
{
    editortest::keepGLDriverLoaded();
    juce::JUCEApplicationBase::createInstance = &createHost;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
