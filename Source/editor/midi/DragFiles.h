#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace skerrows
{

struct GameInput;
struct Snapshot;

/** The folder that files dragged out of the editor are written to: "veltrane" in the user's
    runtime folder ($XDG_RUNTIME_DIR) or else in the user's cache folder, created owner-only.
    It is used only while it is a real folder (no link) of this user that no other account
    can enter; otherwise the result is an empty File. Message thread. */
juce::File dragFolder();

/** Writes the bytes to the file of that name (made legal) in dragFolder(). The file, or an
    empty File when there is no folder, no bytes or the write failed. Message thread. */
juce::File writeDragFile (const juce::String& name, const std::vector<std::uint8_t>& bytes);

/** The chord handle's file: a bar of the snapshot's pad notes at the tempo, on the program
    of the season's flight tone, named after the chord text. An empty File when there are no
    pad notes, no chord text, or the write failed. Message thread. */
juce::File writeChordDragFile (const Snapshot& snapshot, const juce::String& chordText, double tempo,
                               const GameInput& input);

} // namespace skerrows
