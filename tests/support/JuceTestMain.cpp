#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// Each test process gets its own HOME, so files and locks never touch the user's own.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/veltrane-test-home-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
        ::setenv ("HOME", dir, 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::File (pattern).deleteRecursively();
    return result;
}
