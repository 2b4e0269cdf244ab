#pragma once

#include <cstdlib>
#include <juce_core/juce_core.h>

namespace bench
{

/** A private HOME: a fresh world folder, a free world lock, and a link to the built bank in
    it when there is one. Call before JUCE first asks for a folder. */
inline juce::File makeHome (const char* bankFile)
{
    char pattern[] = "/tmp/veltrane-bench-home-XXXXXX";
    const char* dir = ::mkdtemp (pattern);
    if (dir == nullptr)
        return {};
    ::setenv ("HOME", dir, 1);

    const juce::File home (dir);
    const juce::File built (bankFile);
    if (built.existsAsFile())
    {
        const auto folder = home.getChildFile (".config").getChildFile ("Ombry").getChildFile ("veltrane");
        folder.createDirectory();
        built.createSymbolicLink (folder.getChildFile ("sounds.vltb"), true);
    }
    return home;
}

} // namespace bench
