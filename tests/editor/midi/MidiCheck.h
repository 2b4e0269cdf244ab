/*
 * Exports lists of played notes to MIDI files and checks that two outside readers, mido and
 * midicsv, find in them what the lists say. An export keeps its inputs beside its result, so the
 * expected notes, ticks and tempo can be worked out again from the inputs alone. The files go
 * through a temporary folder, and each reader's findings are compared with the same expectation.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "MidiReaders.h"
#include "editor/midi/MidiFile.h"

namespace miditest
{

using skerrows::PlayedNoteCopy;

// Times are in seconds; a negative end stands for a note still sounding.
inline PlayedNoteCopy note (double start, double end, int key, int velocity = 100, int channel = 0, int program = 0)
{
    PlayedNoteCopy n;
    n.start = start;
    n.end = end;
    n.note = key;
    n.velocity = velocity;
    n.channel = channel;
    n.program = program;
    return n;
}

/** One export: its inputs and the file made of them. */
struct Export
{
    std::vector<PlayedNoteCopy> notes;
    double now = 0, window = 0;
    // Bit n selects channel n, so 0x7F takes all seven layers.
    int layers = 0x7F;
    bool perLayer = true;
    double tempo = 120;
    skerrows::MidiExport result;
};

inline Export make (std::vector<PlayedNoteCopy> notes, double now, double window, int layers, bool perLayer, double tempo)
{
    // The notes are moved into the export first, so the builder has to read e.notes: the parameter
    // is empty by then.
    Export e { std::move (notes), now, window, layers, perLayer, tempo, {} };
    e.result = skerrows::buildMidiFile (e.notes, now, window, layers, perLayer, tempo);
    return e;
}

/** Checks what a reader found against the record the file was made of: every note of the
    selected layers inside the window, its key, velocity and program (to 7 bits), on its layer's
    channel and track, at the tick of its time from the first note. */
inline void expectMatchesRecord (const ReadFile& f, const Export& e, const std::string& label)
{
    SCOPED_TRACE (label);
    ASSERT_EQ (f.error, "");

    // A tempo outside 20 to 400, either limit included, counts as 120; so does NaN, which fails
    // both comparisons.
    const double bpm = e.tempo > 20 && e.tempo < 400 ? e.tempo : 120.0;
    // 480 ticks per quarter times bpm / 60 gives bpm * 8 ticks per second: 960 at 120 bpm.
    const double tps = bpm * 8.0;
    const double ws = e.now - e.window;

    std::vector<PlayedNoteCopy> taken;
    for (const auto& n : e.notes)
    {
        const double end = (n.end < 0 || n.end > e.now) ? e.now : n.end;
        // A note that ends exactly at the window's start is out, one that starts exactly at now
        // can be in. Times that are not finite drop the note.
        if (n.channel >= 0 && n.channel < 7 && (e.layers >> n.channel & 1) && std::isfinite (n.start)
            && n.start >= 0 && std::isfinite (n.end) && n.start <= e.now && end > ws)
            taken.push_back (n);
    }

    EXPECT_EQ (e.result.notes, (int) taken.size());
    ASSERT_EQ (f.notes.size(), taken.size());
    if (taken.empty())
        return;

    // Tick 0 is the earliest start after clipping to the window, not the window's start itself.
    double t0 = e.now;
    for (const auto& n : taken)
        t0 = std::min (t0, std::max (n.start, ws));

    using On = std::tuple<int, int, int, int, long>;
    using Off = std::tuple<int, int, long>;
    // Note-ons and note-offs are compared as separate sorted lists, so neither track order nor the
    // way a reader pairs overlapping notes of one key affects the result.
    std::vector<On> wantOn, gotOn;
    std::vector<Off> wantOff, gotOff;
    long lastTick = 0;
    const auto onTick = [&] (const PlayedNoteCopy& n) { return std::lround (tps * (std::max (n.start, ws) - t0)); };
    for (const auto& n : taken)
    {
        const double end = (n.end < 0 || n.end > e.now) ? e.now : n.end;
        const long on = onTick (n);
        // A note lasts at least one tick. At 960 ticks per second, one from 1.0 to 1.0002 s after
        // t0 rounds to 960 for both ends, so its note-off is expected at 961.
        const long off = std::max (std::lround (tps * (end - t0)), on + 1);
        // Velocity 0 would read as a note-off, so it is raised to 1; 128 masks to 0 and becomes 1
        // too.
        wantOn.emplace_back (n.channel, n.note & 127, std::max (n.velocity & 127, 1), n.program & 127, on);
        wantOff.emplace_back (n.channel, n.note & 127, off);
        lastTick = std::max (lastTick, off);
    }
    for (const auto& n : f.notes)
    {
        gotOn.emplace_back (n.channel, n.key, n.velocity, n.program, n.onTick);
        gotOff.emplace_back (n.channel, n.key, n.offTick);
        // Track 0 holds the tempo and the file's title, never notes.
        ASSERT_GE (n.track, 1);
        ASSERT_LT (n.track, (int) f.names.size());
        EXPECT_EQ (f.names[(size_t) n.track], e.perLayer ? std::string (skerrows::kLayerNames[n.channel]) : "skerrows");
        EXPECT_LE (n.offTick, lastTick);
    }
    std::sort (wantOn.begin(), wantOn.end());
    std::sort (gotOn.begin(), gotOn.end());
    std::sort (wantOff.begin(), wantOff.end());
    std::sort (gotOff.begin(), gotOff.end());
    EXPECT_EQ (gotOn, wantOn);
    EXPECT_EQ (gotOff, wantOff);

    EXPECT_EQ (f.format, 1);
    EXPECT_EQ (f.division, 480);
    EXPECT_EQ (f.tracks, 1 + e.result.layerTracks);
    ASSERT_EQ (f.tempos.size(), 1u);
    // Microseconds per quarter: 500000 at 120 bpm, 666667 at 90.
    EXPECT_EQ (f.tempos[0], std::lround (60000000.0 / bpm));
    ASSERT_FALSE (f.names.empty());
    EXPECT_EQ (f.names[0], "veltrane");
    EXPECT_NEAR (e.result.seconds * tps, (double) lastTick, 1.5);  // rounding, and a note-off kept a tick after its note-on
}

/** Writes every export that made a file, reads each back with both readers and compares. */
inline void expectReadersAgree (const std::vector<Export>& exports, const std::string& label)
{
    TempFolder folder;
    std::vector<std::string> paths;
    // Maps each written file back to its export: if export 1 made no bytes, the second file is
    // labelled #2.
    std::vector<size_t> which;
    for (size_t i = 0; i < exports.size(); ++i)
    {
        if (exports[i].result.bytes.empty())
            continue;
        paths.push_back (folder.write (exports[i].result.bytes));
        which.push_back (i);
    }

    const auto read = readBack (paths);
    ASSERT_EQ (read.size(), paths.size());
    for (size_t k = 0; k < read.size(); ++k)
    {
        const std::string where = label + " #" + std::to_string (which[k]);
        expectMatchesRecord (read[k].mido, exports[which[k]], where + " (mido)");
        expectMatchesRecord (read[k].csv, exports[which[k]], where + " (midicsv)");
    }
}

} // namespace miditest
