#include "KeepGLDriver.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

// Tests that put real windows on the screen run inside a JUCE application, so JUCE's own
// X11 set-up (error handlers included) is in place; each process gets its own HOME.
namespace
{
    class WindowTests : public juce::JUCEApplicationBase
    {
    public:
        const juce::String getApplicationName() override { return "veltrane window tests"; }
        const juce::String getApplicationVersion() override { return "1"; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}
        void suspended() override {}
        void resumed() override {}
        void systemRequestedQuit() override {}
        void unhandledException (const std::exception*, const juce::String&, int) override {}
        void shutdown() override {}

        // Run before the main loop starts, not inside a message callback, so the tests'
        // own dispatch loops see every message.
        void initialise (const juce::String&) override
        {
            setApplicationReturnValue (RUN_ALL_TESTS());
            quit();
        }
    };

    juce::JUCEApplicationBase* create() { return new WindowTests(); }
}

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/veltrane-test-home-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
        ::setenv ("HOME", dir, 1);

    // One Mesa shader cache in the build folder for every test process (HOME is new for
    // each): the world shader's long first compile is then paid once, not by every window.
    ::setenv ("MESA_SHADER_CACHE_DIR", VELTRANE_BINARY_DIR "/mesa-shader-cache", 0);

    editortest::keepGLDriverLoaded();
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &create;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    juce::File (pattern).deleteRecursively();
    return result;
}
