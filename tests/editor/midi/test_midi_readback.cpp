// Files the writer makes, read back by two independent strict readers (mido and midicsv)
// and compared with the notes they were made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MidiCheck.h"
#include "MidiReaders.h"
#include "editor/midi/MidiFile.h"

using miditest::Export;
using miditest::make;
using miditest::note;

namespace
{

// A note as a reader should report it. The times are ticks counted from the start of the first
// note taken, not seconds of the record.
struct Want
{
    std::string track;
    int channel, key, velocity, program;
    long on, off;
};

// The list is taken by value because it is sorted here. A failed ASSERT leaves only this function,
// so the caller goes on with its other checks, and the label tells which case and reader a failure
// belongs to.
void expectNotes (const miditest::ReadFile& f, std::vector<Want> want, const std::string& label)
{
    SCOPED_TRACE (label);
    ASSERT_EQ (f.error, "");
    // Both lists are indexed together below, so a difference in length has to stop the comparison
    // here.
    ASSERT_EQ (f.notes.size(), want.size());

    // Readers list notes as their note-offs come, track by track: compare in one order.
    auto got = f.notes;
    // Both sorts use channel, key, start and end. Two notes alike in all four but not in velocity
    // or program could be paired wrongly, so a case should not contain such a pair.
    std::sort (got.begin(), got.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.channel, a.key, a.onTick, a.offTick) < std::tie (b.channel, b.key, b.onTick, b.offTick);
    });
    std::sort (want.begin(), want.end(), [] (const auto& a, const auto& b) {
        return std::tie (a.channel, a.key, a.on, a.off) < std::tie (b.channel, b.key, b.on, b.off);
    });
    for (size_t i = 0; i < want.size(); ++i)
    {
        const auto& n = got[i];
        const auto& w = want[i];
        // A note carries the index of its track. Looking up the name also checks that the note
        // landed on the right track, which its channel alone does not show.
        EXPECT_EQ (f.names.at ((size_t) n.track), w.track) << i;
        EXPECT_EQ (n.channel, w.channel) << i;
        EXPECT_EQ (n.key, w.key) << i;
        EXPECT_EQ (n.velocity, w.velocity) << i;
        EXPECT_EQ (n.program, w.program) << i;
        EXPECT_EQ (n.onTick, w.on) << i;
        EXPECT_EQ (n.offTick, w.off) << i;
    }
}

} // namespace

TEST (MidiFileReadBack, WorkedCases)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Built once with the case, so the bytes and the notes they were made of stay together for
        // both readers' checks.
        Export e;
        // The track names in file order, beginning with the conductor track. With one track per
        // layer they follow the layer numbers: "pad" comes before "your playing" even where the
        // layer 6 note starts first.
        std::vector<std::string> tracks;
        // These may stand in any order, since expectNotes sorts them.
        std::vector<Want> notes;
    };
    // At 120 BPM a second is 960 ticks, so an open note from 2 s with now at 5 s lasts 2880. With
    // now 40 and window 20 the file starts at 20 s: a note from 0 to 30 s is cut to ticks 0 to
    // 9600, and one from 25 s starts at 4800. At 90 BPM a second is 720 ticks. Seven bits are kept
    // of data bytes, so key 200 gives 72 and program 300 gives 44, but a velocity of 0 is raised
    // to 1 because a note-on with velocity 0 means note-off.
    const std::vector<Case> cases = {
        { "an open note ends at now", make ({ note (2, -1, 60, 100, 0, 88) }, 5, 60, 0x7F, true, 120),
          { "veltrane", "pad" }, { { "pad", 0, 60, 100, 88, 0, 2880 } } },
        { "a note that ends after now ends at now", make ({ note (2, 9, 60, 100, 0, 88) }, 5, 60, 0x7F, true, 120),
          { "veltrane", "pad" }, { { "pad", 0, 60, 100, 88, 0, 2880 } } },
        { "a note from before the window starts at its start",
          make ({ note (0, 30, 62, 90, 2, 10), note (25, 30, 64, 90, 2, 10) }, 40, 20, 0x7F, true, 120),
          { "veltrane", "fixed things" }, { { "fixed things", 2, 62, 90, 10, 0, 9600 }, { "fixed things", 2, 64, 90, 10, 4800, 9600 } } },
        { "a note of length zero", make ({ note (1, 1, 60, 50, 5, 12) }, 3, 10, 0x7F, true, 120),
          { "veltrane", "weather" }, { { "weather", 5, 60, 50, 12, 0, 1 } } },
        { "a note ending before it starts", make ({ note (2, 1.5, 60, 50, 4, 12) }, 3, 10, 0x7F, true, 120),
          { "veltrane", "nature" }, { { "nature", 4, 60, 50, 12, 0, 1 } } },
        { "layers 0 and 6 give three tracks",
          make ({ note (0, 1, 48, 80, 6, 4), note (0.5, 1, 50, 80, 0, 88) }, 2, 60, 0x7F, true, 120),
          { "veltrane", "pad", "your playing" }, { { "your playing", 6, 48, 80, 4, 0, 960 }, { "pad", 0, 50, 80, 88, 480, 960 } } },
        { "one track holds three layers",
          make ({ note (0, 1, 48, 80, 1, 24), note (0, 2, 50, 80, 3, 72), note (0, 3, 52, 80, 5, 12) }, 3, 60, 0x7F, false, 120),
          { "veltrane", "skerrows" },
          { { "skerrows", 1, 48, 80, 24, 0, 960 }, { "skerrows", 3, 50, 80, 72, 0, 1920 }, { "skerrows", 5, 52, 80, 12, 0, 2880 } } },
        { "data bytes kept to 7 bits",
          make ({ note (0, 1, 200, 0, 0, 300), note (0, 2, 60, 255, 0, 128), note (0, 3, 61, 128, 0, 1) }, 3, 60, 0x7F, true, 120),
          { "veltrane", "pad" },
          { { "pad", 0, 72, 1, 44, 0, 960 }, { "pad", 0, 60, 127, 0, 0, 1920 }, { "pad", 0, 61, 1, 1, 0, 2880 } } },
        { "a chord of three programs on one layer",
          make ({ note (1, 2, 60, 90, 3, 72), note (1, 2, 64, 90, 3, 78), note (1, 2, 67, 90, 3, 42) }, 3, 60, 0x7F, true, 120),
          { "veltrane", "wildlife" },
          { { "wildlife", 3, 60, 90, 72, 0, 960 }, { "wildlife", 3, 64, 90, 78, 0, 960 }, { "wildlife", 3, 67, 90, 42, 0, 960 } } },
        { "bad notes skipped, the rest kept",
          make ({ note (nan, 1, 40), note (0, 1, 41, 90, 7), note (-1, 1, 42), note (0, 1, 60, 90, 1, 24), note (0, nan, 43) },
                3, 60, 0x7F, true, 120),
          { "veltrane", "steps" }, { { "steps", 1, 60, 90, 24, 0, 960 } } },
        { "the only selected layer", make ({ note (0, 1, 40, 90, 0), note (0, 1, 41, 90, 3, 78) }, 3, 60, 1 << 3, true, 120),
          { "veltrane", "wildlife" }, { { "wildlife", 3, 41, 90, 78, 0, 960 } } },
        { "90 BPM", make ({ note (10, 12, 60, 90, 0, 89) }, 20, 60, 0x7F, true, 90), { "veltrane", "pad" },
          { { "pad", 0, 60, 90, 89, 0, 1440 } } },
    };

    miditest::TempFolder folder;
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back (folder.write (c.e.result.bytes));
    // All files are read in one call. Results are matched to cases by index, so paths must be
    // filled in the order of the cases, and the size check guards the indexing below.
    const auto read = miditest::readBack (paths);
    ASSERT_EQ (read.size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        for (const auto* f : { &read[i].mido, &read[i].csv })
        {
            // The loop runs over the addresses of the two results, so comparing the pointer tells
            // which reader this is.
            const std::string who = std::string (c.name) + (f == &read[i].mido ? " (mido)" : " (midicsv)");
            expectNotes (*f, c.notes, who);
            EXPECT_EQ (f->names, c.tracks) << who;
            EXPECT_EQ (f->tracks, (int) c.tracks.size()) << who;
            expectMatchesRecord (*f, c.e, who);
        }
        // The conductor track is in the list of names but is not counted as a layer track.
        EXPECT_EQ (c.e.result.layerTracks, (int) c.tracks.size() - 1) << c.name;
    }
}

TEST (MidiFileReadBack, RandomNoteListsReadCleanlyAndMatchTheRecord)
{
    // The seed is fixed so that a failing list comes back on the next run with the same compiler
    // and standard library. All draws share this one generator, so adding or removing a pick
    // changes every list after it.
    std::mt19937 rng (20261227u);
    const auto uniform = [&] (double a, double b) { return std::uniform_real_distribution<double> (a, b) (rng); };
    const auto pick = [&] (int a, int b) { return std::uniform_int_distribution<int> (a, b) (rng); };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // 20, 400, 0 and the NaN lie outside the accepted range and must come out as 120 BPM. The
    // others are kept, up to rounding.
    const double tempos[] = { 120, 90, 60, 140, 20.5, 399.5, 20, 400, 0, nan, 173.3 };

    std::vector<Export> exports;
    for (int list = 0; list < 300; ++list)
    {
        const double now = uniform (0, 2000);
        // About one window in ten is at most 2 s long, which makes cut and left-out notes
        // frequent.
        const double window = pick (0, 9) == 0 ? uniform (0, 2) : uniform (0, 1500);
        std::vector<skerrows::PlayedNoteCopy> notes ((size_t) pick (0, 60));
        for (auto& n : notes)
        {
            // Starts run up to 10 s beyond now, so some notes have not begun yet. One in five
            // falls on a whole second, which makes events share a tick.
            n.start = pick (0, 4) == 0 ? std::floor (uniform (0, now + 10)) : uniform (0, now + 10);
            const int kind = pick (0, 9);
            // Open, of zero length, or 1e-5 s long, which is about a hundredth of a tick at 120
            // BPM and must still last one. The rest last up to 30 s and may run past now.
            n.end = kind == 0 ? -1.0 : kind == 1 ? n.start : kind == 2 ? n.start + 1e-5 : n.start + uniform (0, 30);
            n.note = pick (0, 9) == 0 ? pick (128, 255) : pick (0, 127);
            n.velocity = pick (0, 9) == 0 ? pick (0, 255) : pick (1, 127);
            // One channel in twenty lies beyond the seven layers and must be skipped whatever the
            // mask says.
            n.channel = pick (0, 19) == 0 ? pick (7, 15) : pick (0, 6);
            n.program = pick (0, 255);
            // Done after the end was worked out from the start, so a start that is spoiled here
            // leaves a finite end and is the only reason to skip the note.
            if (pick (0, 49) == 0)
                n.start = pick (0, 1) ? nan : -uniform (0, 5);
        }
        // Now and then a chord: several notes of one key at one time.
        if (! notes.empty() && pick (0, 3) == 0)
            for (int k = 0; k < 3; ++k)
                notes.push_back (notes.front());

        // A mask of 0 can be drawn, so some lists give no file by choice of layers alone. Moving
        // the notes is fine because each round builds a new vector.
        exports.push_back (make (std::move (notes), now, window, pick (0, 127), pick (0, 1) == 1,
                                 tempos[pick (0, (int) std::size (tempos) - 1)]));
    }

    int files = 0;
    for (const auto& e : exports)
    {
        files += e.result.bytes.empty() ? 0 : 1;
        // Bytes and note count must agree: a file without notes is not made, and a made file
        // reports at least one.
        EXPECT_EQ (e.result.bytes.empty(), e.result.notes == 0);
    }
    // Keeps the test from passing on nothing, since empty results leave the readers no file to
    // read.
    EXPECT_GT (files, 200);  // the lists mostly make files
    miditest::expectReadersAgree (exports, "random list");
}

TEST (ChordFile, OneBarAt90Bpm)
{
    // The count passed is 5, so the last entry is not a note of the chord.
    const std::uint8_t pad[6] = { 50, 57, 62, 65, 69, 0 };
    const auto r = skerrows::buildChordFile (pad, 5, 88, 90.0);
    ASSERT_EQ (r.notes, 5);
    EXPECT_EQ (r.layerTracks, 1);
    // One bar is four quarter notes of 60 / 90 s each, about 2.667 s. In ticks it is 4 * 480 =
    // 1920 at any tempo, which is the note-off checked below.
    EXPECT_NEAR (r.seconds, 240.0 / 90.0, 1e-12);

    miditest::TempFolder folder;
    const auto read = miditest::readBack ({ folder.write (r.bytes) });
    for (const auto* f : { &read[0].mido, &read[0].csv })
    {
        ASSERT_EQ (f->error, "");
        EXPECT_EQ (f->names, (std::vector<std::string> { "veltrane", "skerrows" }));
        EXPECT_EQ (f->tempos, std::vector<long> { 666667 });
        ASSERT_EQ (f->notes.size(), 5u);
        for (const auto& n : f->notes)
        {
            EXPECT_EQ (n.onTick, 0);
            EXPECT_EQ (n.offTick, 1920);
            EXPECT_EQ (n.velocity, 80);
            EXPECT_EQ (n.channel, 0);
            EXPECT_EQ (n.program, 88);
        }
    }
}

TEST (ChordFile, TempoOutOfRangeAndOddCounts)
{
    const std::uint8_t pad[6] = { 50, 57, 62, 65, 69, 74 };
    struct Case { const char* name; int count; int program; double tempo; int notes; long off; long us; int wantProgram; };
    // 500 BPM and NaN both fall back to 120, so 500,000 microseconds to a quarter. A count of 9 is
    // cut to the six notes the pad holds, and program 200 keeps its low seven bits, 72. The bar
    // stays 1920 ticks throughout.
    const Case cases[] = {
        { "120 BPM", 3, 89, 120.0, 3, 1920, 500000, 89 },
        { "beyond 400 BPM: a 2 s bar at 120", 3, 89, 500.0, 3, 1920, 500000, 89 },
        { "not a tempo", 2, 89, std::numeric_limits<double>::quiet_NaN(), 2, 1920, 500000, 89 },
        { "more than six pad notes", 9, 92, 120.0, 6, 1920, 500000, 92 },
        { "program kept to 7 bits", 1, 200, 60.0, 1, 1920, 1000000, 72 },
    };
    std::vector<skerrows::MidiExport> made;
    miditest::TempFolder folder;
    std::vector<std::string> paths;
    for (const auto& c : cases)
    {
        made.push_back (skerrows::buildChordFile (pad, c.count, c.program, c.tempo));
        EXPECT_EQ (made.back().notes, c.notes) << c.name;
        paths.push_back (folder.write (made.back().bytes));
    }
    const auto read = miditest::readBack (paths);
    for (size_t i = 0; i < std::size (cases); ++i)
        for (const auto* f : { &read[i].mido, &read[i].csv })
        {
            ASSERT_EQ (f->error, "") << cases[i].name;
            EXPECT_EQ (f->tempos, std::vector<long> { cases[i].us }) << cases[i].name;
            // Outside a helper function a failed ASSERT ends the whole test, so the cases after it
            // are not checked.
            ASSERT_EQ ((int) f->notes.size(), cases[i].notes) << cases[i].name;
            for (const auto& n : f->notes)
            {
                EXPECT_EQ (n.offTick, cases[i].off) << cases[i].name;
                EXPECT_EQ (n.program, cases[i].wantProgram) << cases[i].name;
            }
        }

    // A count of zero or less and a missing pad give no bytes at all, not a file with an empty
    // track.
    for (const int count : { 0, -3 })
        EXPECT_TRUE (skerrows::buildChordFile (pad, count, 88, 120.0).bytes.empty()) << count;
    EXPECT_TRUE (skerrows::buildChordFile (nullptr, 4, 88, 120.0).bytes.empty());
}
