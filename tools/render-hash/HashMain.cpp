// veltrane_render_hash: renders the whole engine offline over several worlds, programs, sound
// sets, space amounts and pause changes, and prints one FNV-1a hash of the output bits (audio,
// MIDI out and the note record) per case. Two builds that print the same lines render the
// same bits; used to check that a speed change keeps every output sample.
//
//     veltrane_render_hash [--bank sounds.vltb] [--seconds S] [--only NAME]
//
// --only renders just the case of that name (scripts/instruction-counts.sh counts one case).

#include "engine/Game.h"
#include "engine/dsp/ScopedFlushToZero.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using skerrows::Game;

namespace
{
    // FNV-1a step: xor one byte in, then multiply, with the product wrapping modulo 2^64. The
    // result depends on byte order, so data has to be fed in the same sequence for two builds to
    // be comparable.
    struct Hash
    {
        std::uint64_t value = 1469598103934665603ull;

        void bytes (const void* data, size_t size) noexcept
        {
            const auto* p = static_cast<const unsigned char*> (data);
            for (size_t i = 0; i < size; ++i)
                value = (value ^ p[i]) * 1099511628211ull;
        }
    };

    struct Case
    {
        // Text that --only compares with and that is printed beside the hash. It has to be
        // distinct per case for a printed line to be traceable.
        std::string name;
        unsigned seed = 1;
        bool samples = true;
        float space = 0.35f;
        bool flushToZero = true;
        int yourProgram = -1;     // >= 0: host notes on this program through the whole case
        bool pauseMidway = false; // paused from a third to two thirds of the case
        bool pausedFromStart = false;
    };

    // A path that cannot be opened gives an empty vector and no error. The render then runs
    // without an attached bank, and main's "bank bytes 0" line is the visible sign.
    std::vector<unsigned char> readFile (const char* path)
    {
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    // Builds a new Game per case, so no engine state passes from one case to the next and --only
    // gives the same hash as a full run. Settings are stored first, then prepare runs, then the
    // block loop plays a fixed script counted in blocks.
    std::uint64_t render (const Case& c, const std::vector<unsigned char>& bank, double seconds)
    {
        auto game = std::make_unique<Game>();
        auto& g = *game;
        g.birdRequest.store (1);
        g.tonicRequest.store (2);
        g.densityChoice.store (3);
        g.spaceAmount.store (c.space);
        g.recordedSet.store (c.samples ? 1 : 0);
        // Setting the lowest bit makes the request odd and therefore non-zero: seed 2024 is sent
        // as 2025, while 12345 stays as it is.
        g.seedRequest.store ((std::int32_t) (c.seed | 1));
        // An empty bank is not offered to attach. Both that case and a refused attach leave
        // bankLoaded at 0, and the case is still rendered.
        g.bankLoaded = (! bank.empty() && g.sampler.attach (bank.data(), bank.size())) ? 1 : 0;
        g.prepare (48000.0);
        g.paused.store (c.pausedFromStart ? 1 : 0);
        if (c.yourProgram >= 0)
            g.tonePrograms[5].store (c.yourProgram);

        // 20 seconds give 960000 samples, which is 1875 blocks of 512. The last scripted gesture
        // is at step 640, about 6.8 seconds in, so a shorter run leaves out the later gestures and
        // covers less of the engine.
        const long total = (long) (seconds * 48000.0);
        const long block = 512;
        std::vector<float> l ((size_t) block), r ((size_t) block);
        Hash h;
        skerrows::NoteHandle held[4];
        int step = 0;

        for (long position = 0; position < total; position += block, ++step)
        {
            // A script of gestures and host notes, at block boundaries.
            if (step == 20) { g.pointerDown.store (1); g.pointerX.store (0.3f); }
            if (step == 60) g.singClicks.fetch_add (1);
            if (step == 150) { g.flyClicks.fetch_add (1); g.pointerY.store (-0.8f); }
            if (step == 300) g.singClicks.fetch_add (1);
            if (step == 420) { g.tonicRequest.store (5); g.birdRequest.store (3); }
            // The mask keeps the program in 0..127. Seed 12345 times 37 is 456765, which leaves
            // 61.
            if (step == 500) g.auditionProgram.store ((int) ((c.seed * 37u) & 127u));
            if (step == 640) g.pointerDown.store (0);
            // With the default length the pause covers the blocks starting at samples 320000 up to
            // 639488. The test for pauseMidway in the second branch matters: without it, a case
            // paused from the start would be resumed at its first block.
            if (c.pauseMidway && position >= total / 3 && position < 2 * total / 3)
                g.paused.store (1);
            else if (c.pauseMidway)
                g.paused.store (0);

            g.beginBlock();

            // Notes start at steps 5, 45, 85 and so on, rotating through four slots, and the other
            // branch ends the slot two places ahead. The note from step 5 in slot 0 is thus ended
            // at step 105, 100 blocks or about 1.07 seconds later, so notes overlap.
            if (c.yourProgram >= 0 && step % 40 == 5)
            {
                const int k = (step / 40) % 4;
                g.end (held[k]);
                // The second argument stays within 36..95 (step 5 gives 71) and the third rises
                // with the slot from 0.4 to 0.7. Both depend on the step alone, so the sequence
                // repeats exactly.
                held[k] = g.on (skerrows::kindYourPlaying, 36 + ((step * 7) % 60), 0.4f + 0.1f * (float) k, 900.0f, -1);
            }
            if (c.yourProgram >= 0 && step % 40 == 25)
            {
                const int k = (step / 40 + 2) % 4;
                g.end (held[k]);
                held[k] = {};
            }

            // The final block is shorter when the total is not a multiple of 512. Hashing n
            // samples rather than the whole buffer keeps leftovers of the previous block out of
            // the result.
            const int n = (int) std::min (block, total - position);
            // The guard object lives inside these braces, so it spans the process call and is gone
            // before the hashing.
            if (c.flushToZero)
            {
                skerrows::ScopedFlushToZero ftz;
                g.process (l.data(), r.data(), n);
            }
            else
                g.process (l.data(), r.data(), n);

            // The whole left block goes in before the right one, so changing the block size
            // changes the hashes even if the audio is the same.
            h.bytes (l.data(), sizeof (float) * (size_t) n);
            h.bytes (r.data(), sizeof (float) * (size_t) n);
            for (const auto& m : g.midiOutQueue)
                h.bytes (&m, sizeof m);
        }

        // The note record is read once, after the last block. An index that readPlayed refuses
        // adds nothing to the hash.
        for (std::int64_t i = 0; i < g.playedCount.load(); ++i)
        {
            skerrows::PlayedNoteCopy n;
            if (g.readPlayed (i, n))
            {
                // Copying the members into an array of doubles gives the hash a fixed order and
                // layout with no padding between fields.
                const double fields[] = { n.start, n.end, (double) n.note, (double) n.velocity, (double) n.channel, (double) n.program };
                h.bytes (fields, sizeof fields);
            }
        }
        return h.value;
    }
}

// Options are read as name and value pairs. An unknown pair is skipped, as is a last argument
// without a partner, and a --seconds text that is not a number counts as 0.
int main (int argc, char** argv)
{
    const char* bankPath = nullptr;
    const char* only = nullptr;
    double seconds = 20.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--bank") == 0) bankPath = argv[i + 1];
        else if (std::strcmp (argv[i], "--seconds") == 0) seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--only") == 0) only = argv[i + 1];
    }

    const auto bank = bankPath != nullptr ? readFile (bankPath) : std::vector<unsigned char>();
    std::printf ("bank bytes %zu\n", bank.size());

    std::vector<Case> cases;
    // Five seeds, two sound sets and three space amounts make 30 cases. std::to_string writes six
    // decimals, so --only needs the name in the form "world 7 samples fx 0.350000".
    for (unsigned seed : { 12345u, 7u, 99991u, 31337u, 2024u })
        for (bool samples : { true, false })
            for (float space : { 0.0f, 0.35f, 1.0f })
            {
                Case c;
                c.seed = seed;
                c.samples = samples;
                c.space = space;
                c.name = "world " + std::to_string (seed) + (samples ? " samples" : " synth") + " fx " + std::to_string (space);
                cases.push_back (c);
            }

    // Every fifth program from 0 to 125, each with and without samples, gives 52 cases. The seed
    // moves with the program, so the worlds differ too.
    for (int program = 0; program < 128; program += 5)
        for (bool samples : { true, false })
        {
            Case c;
            c.seed = 555u + (unsigned) program;
            c.samples = samples;
            c.yourProgram = program;
            c.name = "program " + std::to_string (program) + (samples ? " samples" : " synth");
            cases.push_back (c);
        }

    for (bool samples : { true, false })
    {
        Case pause;
        pause.seed = 4242u;
        pause.samples = samples;
        pause.yourProgram = 48;
        pause.pauseMidway = true;
        pause.name = std::string ("pause midway") + (samples ? " samples" : " synth");
        cases.push_back (pause);

        // The following cases are copied from earlier ones, so seed, program and sound set stay
        // equal and a differing hash comes down to the pause, the host notes or the denormal mode.
        Case notLive = pause;
        notLive.pauseMidway = false;
        notLive.pausedFromStart = true;
        notLive.name = std::string ("paused copy") + (samples ? " samples" : " synth");
        cases.push_back (notLive);

        Case silentPaused = notLive;
        silentPaused.yourProgram = -1;
        silentPaused.name = std::string ("silent paused copy") + (samples ? " samples" : " synth");
        cases.push_back (silentPaused);

        Case noFtz = pause;
        noFtz.flushToZero = false;
        noFtz.name = std::string ("pause midway, denormals kept") + (samples ? " samples" : " synth");
        cases.push_back (noFtz);
    }

    // The comparison is exact. A name that matches no case prints nothing beyond the bank line,
    // and the exit code is still 0.
    for (const auto& c : cases)
        if (only == nullptr || c.name == only)
            std::printf ("%016llx  %s\n", (unsigned long long) render (c, bank, seconds), c.name.c_str());

    return 0;
}
