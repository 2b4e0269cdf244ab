#pragma once

// What every fuzz target shares: a HOME of its own and JUCE's message manager, both made once
// in LLVMFuzzerInitialize.

#include "FuzzEntry.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{

/** Points HOME at a fresh folder under /tmp, removed when the process ends, so fuzzed files
    never touch the user's own. Call before anything asks JUCE for a special folder. */
inline void useOwnHome()
{
    static std::string home;
    char pattern[] = "/tmp/veltrane-fuzz-home-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
    {
        home = dir;
        ::setenv ("HOME", dir, 1);
        std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (home, ignored); });
    }
}

/** JUCE's message manager for the rest of the process (never torn down: the process ends). */
inline void startJuce()
{
    static auto* juceForThisProcess = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceForThisProcess);
}

/** Stops the run as a finding: a property the reader promises did not hold. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
