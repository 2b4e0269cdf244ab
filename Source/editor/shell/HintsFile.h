#pragma once

#include <juce_core/juce_core.h>

namespace skerrows
{

/** Replaces "hints.txt" in the folder (created when missing) by the decimal text of the
    hint bits masked with 15: one ASCII number 0..15, no line end. Failures are ignored.
    Message thread. */
void writeHintsFile (const juce::File& worldFolder, int bits);

} // namespace skerrows
