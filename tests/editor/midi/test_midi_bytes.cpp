// The writer's bytes against fixtures written out by hand from the file format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MidiCheck.h"
#include "editor/midi/MidiFile.h"

using miditest::note;
using Bytes = std::vector<std::uint8_t>;

namespace
{

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Joins the parts in order. The fixtures are nested calls of this, so each builder below returns
// plain bytes that fit into the next.
Bytes cat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

Bytes text (const std::string& s) { return Bytes (s.begin(), s.end()); }

// The length is four bytes, highest first, and counts the body alone, not the tag or the length
// itself. The body must already hold its end-of-track event.
Bytes chunk (const Bytes& body)
{
    const auto n = (std::uint32_t) body.size();
    return cat ({ text ("MTrk"), { (std::uint8_t) (n >> 24), (std::uint8_t) (n >> 16), (std::uint8_t) (n >> 8), (std::uint8_t) n }, body });
}

// A body of six bytes: format 1, the number of tracks and 0x01E0, which is 480 ticks to a quarter
// note. At 120 BPM that makes 960 ticks a second, the figure behind the times in these tests. The
// track count includes the conductor track and is held in the low byte only.
Bytes header (int tracks) { return cat ({ text ("MThd"), { 0, 0, 0, 6, 0, 1, 0, (std::uint8_t) tracks, 0x01, 0xE0 } }); }

// The first track carries no notes, only the name, the tempo and the end of track. The arguments
// are the tempo's three bytes, highest first, in microseconds to a quarter note.
Bytes conductor (std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return chunk (cat ({ { 0x00, 0xFF, 0x03, 0x08 }, text ("veltrane"), { 0x00, 0xFF, 0x51, 0x03, a, b, c }, { 0x00, 0xFF, 0x2F, 0x00 } }));
}

// The name's length is written as one byte, which is right for names of up to 127 characters. A
// longer one would need a variable-length quantity of two bytes.
Bytes named (const std::string& name, const Bytes& events)
{
    return chunk (cat ({ { 0x00, 0xFF, 0x03, (std::uint8_t) name.size() }, text (name), events, { 0x00, 0xFF, 0x2F, 0x00 } }));
}

bool contains (const Bytes& hay, const Bytes& needle)
{
    return std::search (hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

} // namespace

TEST (MidiFileBytes, OneNoteFileIsExact)
{
    // The file's time starts at its first note, so the start at 1.0 s becomes tick 0. Half a
    // second is 480 ticks, 3 * 128 + 96, hence the delta 0x83 0x60 before the note-off.
    const auto r = skerrows::buildMidiFile ({ note (1.0, 1.5, 60, 100, 0, 88) }, 10.0, 60.0, 0x7F, true, 120.0);

    const Bytes want = cat ({ header (2), conductor (0x07, 0xA1, 0x20),
                              named ("pad", { 0x00, 0xC0, 88, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0x00 }) });
    EXPECT_EQ (r.bytes, want);
    EXPECT_EQ (r.notes, 1);
    EXPECT_EQ (r.layerTracks, 1);
    EXPECT_DOUBLE_EQ (r.seconds, 0.5);
}

TEST (MidiFileBytes, AtOneTickNoteOffThenProgramThenNoteOn)
{
    // A note of length zero, then the same key one tick later on another program.
    const double tick = 1.0 / 960.0;
    // The first note is stretched to one tick, so its note-off falls on the tick where the second
    // begins. Were the note-on written first, that note-off would cut the new note of the same
    // key. The second lasts from tick 1 to 960, which is 959 ticks or 0x87 0x3F.
    const auto r = skerrows::buildMidiFile ({ note (1.0, 1.0, 60, 100, 0, 5), note (1.0 + tick, 2.0, 60, 90, 0, 6) },
                                            3.0, 10.0, 1, false, 120.0);
    const Bytes want = cat ({ header (2), conductor (0x07, 0xA1, 0x20),
                              named ("skerrows", { 0x00, 0xC0, 5, 0x00, 0x90, 60, 100,
                                                   0x01, 0x80, 60, 0x00, 0x00, 0xC0, 6, 0x00, 0x90, 60, 90,
                                                   0x87, 0x3F, 0x80, 60, 0x00 }) });
    EXPECT_EQ (r.bytes, want);
}

TEST (MidiFileBytes, NotesStartingTogetherKeepTheirProgramsAndInputOrder)
{
    // Each note-on right after its own program change: both notes sound on their programs.
    const auto r = skerrows::buildMidiFile ({ note (0, 0.5, 64, 10, 1, 3), note (0, 0.5, 60, 20, 1, 4) },
                                            1.0, 5.0, 2, true, 120.0);
    // Key 64 comes before key 60, as given and not sorted by key, and the note-offs at tick 480
    // keep the same order. Layer 1 is bit 1 of the mask, so the mask is 2.
    const Bytes want = cat ({ header (2), conductor (0x07, 0xA1, 0x20),
                              named ("steps", { 0x00, 0xC1, 3, 0x00, 0x91, 64, 10, 0x00, 0xC1, 4, 0x00, 0x91, 60, 20,
                                                0x83, 0x60, 0x81, 64, 0x00, 0x00, 0x81, 60, 0x00 }) });
    EXPECT_EQ (r.bytes, want);
}

TEST (MidiFileBytes, TempoMeta)
{
    // The value is 60,000,000 / bpm rounded to the nearest whole number. 90 BPM gives 666,666.67,
    // so 666,667, which is 0x0A2C2B.
    struct Case { double bpm; Bytes meta; };
    const Case cases[] = {
        { 120.0, { 0x07, 0xA1, 0x20 } },  { 90.0, { 0x0A, 0x2C, 0x2B } },   { 60.0, { 0x0F, 0x42, 0x40 } },
        { 140.0, { 0x06, 0x8A, 0x1B } },  { 20.5, { 0x2C, 0xA8, 0xED } },   { 399.5, { 0x02, 0x4A, 0xAC } },
        // outside 20..400 (exclusive), or not a number: 120
        { 20.0, { 0x07, 0xA1, 0x20 } },   { 400.0, { 0x07, 0xA1, 0x20 } },  { 0.0, { 0x07, 0xA1, 0x20 } },
        { -90.0, { 0x07, 0xA1, 0x20 } },  { notANumber, { 0x07, 0xA1, 0x20 } },    { infinity, { 0x07, 0xA1, 0x20 } },
    };
    for (const auto& c : cases)
    {
        const auto r = skerrows::buildMidiFile ({ note (0, 1, 60) }, 1.0, 1.0, 1, true, c.bpm);
        EXPECT_TRUE (contains (r.bytes, cat ({ { 0x00, 0xFF, 0x51, 0x03 }, c.meta }))) << c.bpm;
    }
}

TEST (MidiFileBytes, VariableLengthQuantities)
{
    // Seven bits go into each byte, highest group first, with the top bit set on all but the last.
    // 200 is 1 * 128 + 72 and becomes 0x81 0x48. Four bytes hold 28 bits, so 0x0FFFFFFF is the
    // limit to which larger values are cut.
    struct Case { std::uint32_t value; Bytes bytes; };
    const Case cases[] = {
        { 0x00, { 0x00 } },
        { 0x40, { 0x40 } },
        { 0x7F, { 0x7F } },
        { 0x80, { 0x81, 0x00 } },
        { 200, { 0x81, 0x48 } },
        { 0x2000, { 0xC0, 0x00 } },
        { 0x3FFF, { 0xFF, 0x7F } },
        { 0x4000, { 0x81, 0x80, 0x00 } },
        { 0x100000, { 0xC0, 0x80, 0x00 } },
        { 0x1FFFFF, { 0xFF, 0xFF, 0x7F } },
        { 0x200000, { 0x81, 0x80, 0x80, 0x00 } },
        { 0x08000000, { 0xC0, 0x80, 0x80, 0x00 } },
        { 0x0FFFFFFF, { 0xFF, 0xFF, 0xFF, 0x7F } },
        // beyond what a file can carry: the largest it can
        { 0x10000000, { 0xFF, 0xFF, 0xFF, 0x7F } },
        { 0xFFFFFFFF, { 0xFF, 0xFF, 0xFF, 0x7F } },
    };
    for (const auto& c : cases)
    {
        // The byte already there shows that the function appends and leaves earlier content alone.
        Bytes out { 0xAA };
        skerrows::appendVariableLength (out, c.value);
        EXPECT_EQ (out, cat ({ { 0xAA }, c.bytes })) << c.value;
    }
}

TEST (MidiFileBytes, DeltaOf200TicksInTheFile)
{
    const auto r = skerrows::buildMidiFile ({ note (0, 200.0 / 960.0, 60, 100, 0, 0) }, 1.0, 5.0, 1, true, 120.0);
    // The bytes searched for include the note-off after the delta, so a chance match of 0x81 0x48
    // elsewhere is not enough.
    EXPECT_TRUE (contains (r.bytes, { 0x81, 0x48, 0x80, 60, 0x00 }));
}

TEST (MidiFileBytes, NothingTakenGivesTheEmptyResult)
{
    struct Case { const char* name; std::vector<skerrows::PlayedNoteCopy> notes; double now, window; int layers; };
    // Each case has one reason to take nothing. In 0x77 bit 3 is clear. A mask of -1 has every bit
    // set, so channels 7, 15 and -1 must fall to a range check. With now at 100 and a window of 60
    // the window starts at 40, and a note ending exactly there is out. An end of -1 marks a note
    // still open.
    const Case cases[] = {
        { "no notes", {}, 10, 60, 0x7F },
        { "no layer selected", { note (1, 2, 60) }, 10, 60, 0 },
        { "layer not selected", { note (1, 2, 60, 100, 3) }, 10, 60, 0x77 },
        { "channel beyond the layers", { note (1, 2, 60, 100, 7), note (1, 2, 60, 100, 15), note (1, 2, 60, 100, -1) }, 10, 60, -1 },
        { "ended before the window", { note (1, 2, 60) }, 100, 60, 0x7F },
        { "ends at the window's start", { note (1, 40, 60) }, 100, 60, 0x7F },
        { "starts after now", { note (11, -1, 60) }, 10, 60, 0x7F },
        { "start not finite", { note (notANumber, 2, 60), note (infinity, 2, 60), note (-infinity, 2, 60) }, 10, 60, 0x7F },
        { "start negative", { note (-0.5, 2, 60) }, 10, 60, 0x7F },
        { "end not finite", { note (1, notANumber, 60), note (1, infinity, 60) }, 10, 60, 0x7F },
        { "now not finite", { note (1, 2, 60) }, notANumber, 60, 0x7F },
        { "window not finite", { note (1, 2, 60) }, 10, infinity, 0x7F },
    };
    for (const auto& c : cases)
    {
        const auto r = skerrows::buildMidiFile (c.notes, c.now, c.window, c.layers, true, 120.0);
        EXPECT_TRUE (r.bytes.empty()) << c.name;
        EXPECT_EQ (r.notes, 0) << c.name;
        EXPECT_EQ (r.layerTracks, 0) << c.name;
        EXPECT_EQ (r.seconds, 0.0) << c.name;
    }
}
