// The VST3 (or LV2) in JUCE's own plug-in host classes with its editor in a window, for the
// screenshot and gesture driver: the format manager makes the instance, a thread plays it in
// blocks of 512 at about real time, and createEditor's window sits at the top left. The
// plug-in's HOME is the caller's. Prints "window <title>" once the window is on screen and a
// line "midi on <channel> <note>" for each note-on the plug-in sends out. Ends when its
// standard input ends: the editor closes, audio stops and the instance is deleted (the
// plug-in saves its world then).
//
// usage: veltrane_host_editor VST3 <veltrane.vst3> | LV2 <veltrane.lv2> <plug-in URI>
#include "HostSupport.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

namespace
{
juce::String format, location, uri;

class HostEditorApp : public juce::JUCEApplicationBase, private juce::Thread
{
public:
    HostEditorApp() : juce::Thread ("veltrane host editor stdin") {}

    const juce::String getApplicationName() override { return "veltrane host editor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        formats.addDefaultFormats();
        auto* f = hostsupport::findFormat (formats, format == "VST3");
        juce::OwnedArray<juce::PluginDescription> found;
        if (f != nullptr)
            hostsupport::findDescriptions (*f, format == "VST3", location, uri, found);
        juce::String error;
        if (! found.isEmpty())
            instance = hostsupport::createPrepared (formats, *found[0], 48000.0, 512, error);
        if (instance == nullptr)
        {
            std::printf ("no instance: %s\n", error.toRawUTF8());
            setApplicationReturnValue (1);
            quit();
            return;
        }

        audio = std::thread ([this] { play(); });

        window = std::make_unique<juce::DocumentWindow> ("veltrane in the JUCE host", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (instance->createEditorIfNeeded(), true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
        std::printf ("window %s\n", window->getName().toRawUTF8());
        std::fflush (stdout);
        startThread();
    }

    void shutdown() override
    {
        stopThread (100);
        if (window != nullptr)
            window->clearContentComponent();
        window = nullptr;
        stop.store (true);
        if (audio.joinable())
            audio.join();
        if (instance != nullptr)
            instance->releaseResources();
        instance = nullptr;
    }

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            buffer.clear();
            midi.clear();
            instance->processBlock (buffer, midi);
            for (const auto m : midi)
            {
                const auto message = m.getMessage();
                if (message.isNoteOn())
                    std::printf ("midi on %d %d\n", message.getChannel(), message.getNoteNumber());
            }
            std::fflush (stdout);
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        }
    }

    // Waits for the end of standard input, then asks the message thread to quit.
    void run() override
    {
        std::string line;
        while (! threadShouldExit() && std::getline (std::cin, line))
        {
        }
        juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::DocumentWindow> window;
    std::thread audio;
    std::atomic<bool> stop { false };
};

juce::JUCEApplicationBase* create() { return new HostEditorApp(); }
} // namespace

int main (int argc, char** argv)
{
    const juce::String name = argc > 1 ? argv[1] : "";
    if (! ((name == "VST3" && argc == 3) || (name == "LV2" && argc == 4)))
    {
        std::cerr << "usage: veltrane_host_editor VST3 <veltrane.vst3> | LV2 <veltrane.lv2> <plug-in URI>\n";
        return 2;
    }
    format = name;
    location = argv[2];
    uri = argc > 3 ? argv[3] : "";
    juce::JUCEApplicationBase::createInstance = &create;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
