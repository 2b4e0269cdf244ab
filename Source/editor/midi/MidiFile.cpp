/*
 * Turns played notes into the bytes of a Standard MIDI File. buildMidiFile goes over the notes
 * twice: once to find the earliest start, which becomes tick 0, and once to turn the taken notes
 * into events at absolute ticks. The events are then sorted, written as deltas and wrapped in
 * chunks behind a header. exportTakes and exportEnd hold the rules for choosing and cutting notes,
 * so a caller can apply the same ones. buildChordFile makes up notes for one bar and sends them
 * down the same path.
 */
#include "editor/midi/MidiFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace skerrows
{

namespace
{

constexpr int ticksPerQuarter = 480;
constexpr int numLayers = 7;

// Ticks are kept where a delta can still be written (28 bits).
constexpr std::int64_t maxTick = 0x0FFFFFFF;

// One channel message at an absolute tick; its delta is worked out after sorting. length counts
// the bytes to write, status included: 2 for a program change, 3 for a note.
struct Ev
{
    std::int64_t tick;
    std::int32_t order;  // -1 note-off, 0 a note's program change and its note-on
    std::uint8_t status, data1, data2;
    std::int32_t length;
};

std::int64_t toTick (double ticks) noexcept
{
    // The clamp to the tick range comes before the cast, because converting a double that the
    // integer can't hold is undefined.
    return std::clamp ((std::int64_t) std::round (std::clamp (ticks, 0.0, (double) maxTick)),
                       (std::int64_t) 0, maxTick);
}

void appendU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (v >> shift));
}

void appendU16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) (v >> 8));
    out.push_back ((std::uint8_t) v);
}

void appendName (std::vector<std::uint8_t>& track, const char* name)
{
    const auto length = std::strlen (name);
    track.insert (track.end(), { 0x00, 0xFF, 0x03 });
    appendVariableLength (track, (std::uint32_t) length);
    track.insert (track.end(), name, name + length);
}

void appendEnd (std::vector<std::uint8_t>& track)
{
    track.insert (track.end(), { 0x00, 0xFF, 0x2F, 0x00 });
}

void appendChunk (std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& track)
{
    file.insert (file.end(), { 'M', 'T', 'r', 'k' });
    appendU32 (file, (std::uint32_t) track.size());
    file.insert (file.end(), track.begin(), track.end());
}

} // namespace

double fileTempo (double tempo) noexcept
{
    return tempo > 20.0 && tempo < 400.0 ? tempo : 120.0;
}

double exportEnd (const PlayedNoteCopy& n, double now) noexcept
{
    return (n.end < 0.0 || n.end > now) ? now : n.end;
}

bool exportTakes (const PlayedNoteCopy& n, double now, double ws, std::int32_t layers) noexcept
{
    // The range is tested before the shift, so a negative or huge channel never becomes a shift
    // count.
    if (n.channel < 0 || n.channel >= numLayers || (layers & (1 << n.channel)) == 0)
        return false;
    if (! std::isfinite (n.start) || n.start < 0.0 || ! std::isfinite (n.end))
        return false;
    // The end test is strict: a note that ends exactly at ws stays out, while one that starts
    // exactly at now can still be taken and gets one tick.
    return n.start <= now && exportEnd (n, now) > ws;
}

void appendVariableLength (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    value = std::min (value, (std::uint32_t) maxTick);

    std::uint8_t groups[4];
    int n = 0;
    do
    {
        // Groups are collected lowest first and written highest first, with the top bit set on all
        // but the last. 200 splits into 0x48 and 0x01 and is written as 0x81 0x48. The loop body
        // runs once even for 0, which gives a single zero byte.
        groups[n++] = (std::uint8_t) (value & 0x7F);
        value >>= 7;
    } while (value != 0);

    while (n > 1)
        out.push_back ((std::uint8_t) (groups[--n] | 0x80));
    out.push_back (groups[0]);
}

MidiExport buildMidiFile (const std::vector<PlayedNoteCopy>& notes, double now, double window,
                          std::int32_t layers, bool perLayer, double tempo)
{
    MidiExport result;
    if (! std::isfinite (now) || ! std::isfinite (window))
        return result;

    const double bpm = fileTempo (tempo);
    // Ticks per second: 960 at 120 BPM.
    const double tps = bpm * ticksPerQuarter / 60.0;
    const double ws = now - window;

    const auto takes = [&] (const PlayedNoteCopy& n) { return exportTakes (n, now, ws, layers); };
    const auto endOf = [now] (const PlayedNoteCopy& n) { return exportEnd (n, now); };

    double t0 = now, last = ws;
    bool any = false;
    for (const auto& n : notes)
    {
        if (! takes (n))
            continue;
        // Starts are clipped to the window, so with ws at 5 a note from 3 counts as starting at 5.
        // The first taken note replaces the initial values instead of being compared with them.
        t0 = any ? std::min (t0, std::max (n.start, ws)) : std::max (n.start, ws);
        last = any ? std::max (last, endOf (n)) : endOf (n);
        any = true;
    }

    if (! any)
        return result;

    std::array<std::vector<Ev>, numLayers> tracks;
    for (const auto& n : notes)
    {
        if (! takes (n))
            continue;

        const auto ch = (std::uint8_t) (n.channel & 15);
        auto& track = tracks[perLayer ? (size_t) ch : 0];
        const std::int64_t onTick = toTick (tps * (std::max (n.start, ws) - t0));
        // At 960 ticks a second a note of 0.0004 s rounds to no ticks at all, so its note-off is
        // pushed to the tick after its note-on.
        const std::int64_t offTick = std::max (toTick (tps * (endOf (n) - t0)), onTick + 1);
        const auto key = (std::uint8_t) (n.note & 0x7F);

        track.push_back ({ onTick, 0, (std::uint8_t) (0xC0 | ch), (std::uint8_t) (n.program & 0x7F), 0, 2 });
        // The program change stays just before its own note-on, so notes of one channel that
        // start on one tick each keep their program.
        track.push_back ({ onTick, 0, (std::uint8_t) (0x90 | ch), key,
                           (std::uint8_t) std::max (n.velocity & 0x7F, 1), 3 });
        // Order -1 sorts this before a note-on at the same tick, so a key struck again at once is
        // not silenced by the end of the earlier note.
        track.push_back ({ offTick, -1, (std::uint8_t) (0x80 | ch), key, 0, 3 });
        ++result.notes;
    }

    // A note that ends before it starts still sounds for its one tick: never a negative length.
    result.seconds = std::max (last - t0, 0.0);

    std::vector<std::uint8_t> conductor;
    appendName (conductor, "veltrane");
    // Microseconds per quarter: 500000 at 120 BPM, written as 07 A1 20. A tempo above 20 keeps it
    // below 3000000, which fits the three bytes.
    const auto microseconds = (std::uint32_t) std::lround (60000000.0 / bpm);
    conductor.insert (conductor.end(), { 0x00, 0xFF, 0x51, 0x03,
                                         (std::uint8_t) (microseconds >> 16),
                                         (std::uint8_t) (microseconds >> 8),
                                         (std::uint8_t) microseconds });
    appendEnd (conductor);

    std::vector<std::vector<std::uint8_t>> written;
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        auto& events = tracks[t];
        if (events.empty())
            continue;

        std::stable_sort (events.begin(), events.end(), [] (const Ev& a, const Ev& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });

        std::vector<std::uint8_t> track;
        appendName (track, perLayer ? kLayerNames[t] : "skerrows");
        std::int64_t previous = 0;
        for (const auto& e : events)
        {
            // The first delta counts from tick 0, which the tracks share, so a layer that comes in
            // later stays in time with the others.
            appendVariableLength (track, (std::uint32_t) (e.tick - previous));
            previous = e.tick;
            track.push_back (e.status);
            track.push_back (e.data1);
            if (e.length == 3)
                track.push_back (e.data2);
        }
        appendEnd (track);
        written.push_back (std::move (track));
    }

    result.layerTracks = (std::int32_t) written.size();

    auto& file = result.bytes;
    file.insert (file.end(), { 'M', 'T', 'h', 'd' });
    appendU32 (file, 6);
    appendU16 (file, 1);
    // Layers without notes have no track, so the count is the conductor plus what was written.
    appendU16 (file, (std::uint32_t) (1 + written.size()));
    appendU16 (file, ticksPerQuarter);
    appendChunk (file, conductor);
    for (const auto& track : written)
        appendChunk (file, track);

    return result;
}

MidiExport buildChordFile (const std::uint8_t* padNotes, std::int32_t padCount,
                           std::int32_t program, double tempo)
{
    // Four beats of 60 / tempo seconds: 2 s at 120 BPM, which becomes 1920 ticks. The limits match
    // fileTempo, so the 2 s fallback is also one bar at the 120 BPM then written.
    const double bar = tempo > 20.0 && tempo < 400.0 ? 240.0 / tempo : 2.0;

    std::vector<PlayedNoteCopy> notes;
    for (std::int32_t i = 0; padNotes != nullptr && i < std::min (padCount, (std::int32_t) 6); ++i)
    {
        PlayedNoteCopy n;
        n.start = 0.0;
        n.end = bar;
        n.note = padNotes[i];
        n.velocity = 80;
        n.channel = 0;
        n.program = program & 0x7F;
        notes.push_back (n);
    }

    // now is the end of the bar, so the notes close there; the window opens 1 s before they start,
    // and mask 1 selects channel 0.
    return buildMidiFile (notes, bar, bar + 1.0, 1, false, tempo);
}

} // namespace skerrows
