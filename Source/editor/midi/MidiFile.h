#pragma once

#include <cstdint>
#include <vector>

#include "engine/Notes.h"

namespace skerrows
{

/** A Standard MIDI File made by buildMidiFile, with what went into it. */
struct MidiExport
{
    std::vector<std::uint8_t> bytes;  // the whole file; empty when no note was taken
    std::int32_t notes = 0;           // notes written
    std::int32_t layerTracks = 0;     // tracks after the conductor track
    double seconds = 0.0;             // first written note-on to last written note-off
};

/** Writes the notes of the selected layers that sound inside the window [now - window, now]
    as a format 1 file at 480 ticks per quarter: a conductor track (name and tempo), then one
    track per layer (perLayer) or one single track. An open note (end < 0) or one that ends
    after now lasts until now; a note that began before the window starts at its start.
    A tempo outside 20..400 BPM (exclusive) writes 120.

    The notes are outside input: a channel beyond the seven layers, a start that is negative
    or not finite and an end that is not finite are skipped; note, velocity and program are
    kept to 7 bits. Every note-on gets its note-off, at least one tick later. At one tick the
    note-offs come first, then each note's program change and note-on, in input order.
    Any thread; allocates. */
MidiExport buildMidiFile (const std::vector<PlayedNoteCopy>& notes, double now, double window,
                          std::int32_t layers, bool perLayer, double tempo);

/** The tempo a file is written at: the tempo inside 20..400 BPM (exclusive), else 120. */
double fileTempo (double tempo) noexcept;

/** Where a note taken into an export ends: at now while it is open or when it ends later. */
double exportEnd (const PlayedNoteCopy& n, double now) noexcept;

/** Whether buildMidiFile takes the note into the window that starts at ws and ends at now:
    a valid note of a selected layer that starts by now and ends after ws. */
bool exportTakes (const PlayedNoteCopy& n, double now, double ws, std::int32_t layers) noexcept;

/** The one-bar chord file the chord handle drags: the pad notes (at most the first six) held
    for a bar of 4 beats at the tempo (2 s outside 20..400 BPM), velocity 80 on layer 0 with
    the program, in one track. Empty when there are no notes. */
MidiExport buildChordFile (const std::uint8_t* padNotes, std::int32_t padCount,
                           std::int32_t program, double tempo);

/** Appends a standard MIDI variable-length quantity (7 bits a byte, most significant first),
    value taken to at most 0x0FFFFFFF, the largest a file may carry. */
void appendVariableLength (std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace skerrows
