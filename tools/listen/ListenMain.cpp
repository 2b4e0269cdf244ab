// veltrane_listen: runs the whole engine offline for some minutes of world time in one
// situation, writes the stereo output (before the processor's level stage) as a WAV file
// and prints its figures.
//
//   veltrane_listen --situation standing|flying|padflying|under|host|hostonly|padonly|tail
//                   [--set synth|sampled]
//                   [--bank sounds.vltb] [--fx 0.35] [--seconds 120] [--seed 12345] -o out.wav

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Game.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"
#include "Measure.h"

namespace
{
// The defaults are a valid run except for output, which has to be given.
struct Options
{
    std::string situation = "standing", set = "synth", bank, output;
    double fx = 0.35, seconds = 120.0, rate = 48000.0;
    int block = 512;
    int seed = 12345;
    double trace = 0.0;   // seconds per window of the per-window DC and RMS list; 0 = none
};

// Reads the arguments as name and value pairs; when an option is repeated, the last one wins.
// Returns false for an unknown name, an unknown situation or set, or a number out of range.
bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--situation") o.situation = v;
        else if (a == "--set") o.set = v;
        else if (a == "--bank") o.bank = v;
        else if (a == "--fx") o.fx = std::atof (v.c_str());
        else if (a == "--seconds") o.seconds = std::atof (v.c_str());
        else if (a == "--rate") o.rate = std::atof (v.c_str());
        else if (a == "--block") o.block = std::atoi (v.c_str());
        else if (a == "--seed") o.seed = std::atoi (v.c_str());
        else if (a == "--trace") o.trace = std::atof (v.c_str());
        else if (a == "-o") o.output = v;
        else return false;
    }
    const char* const situations[] { "standing", "flying", "padflying", "under", "host", "hostonly", "padonly", "tail" };
    if (std::find (std::begin (situations), std::end (situations), o.situation) == std::end (situations)
        || (o.set != "synth" && o.set != "sampled"))
        return false;
    // Text that is not a number becomes 0 through atof and atoi, so it fails here for seconds,
    // rate and block. The block limit matters because each process() call is asked for up to that
    // many frames.
    return ! o.output.empty() && o.seconds > 0.0 && o.seconds < 3600.0 && o.rate >= 8000.0 && o.rate <= 384000.0
           && o.block >= 1 && o.block <= skerrows::Game::maxRun;
}

/** First open-sea spot on a fixed grid, as the player tests find one. */
void findOpenSea (skerrows::Game& game, double& px, double& pz)
{
    // Keeps the game's isles bound while the terrain is queried in the scan.
    const skerrows::SkerrowsBinding binding (game.isles);
    skerrows::Terrain terrain;
    // The scan runs along x first and stops at the first match, so the same isles give the same
    // spot on each run. There are 88 by 56 grid points.
    for (double z = 3000.0; z < 42000.0; z += 700.0)
        for (double x = 1500.0; x < 63000.0; x += 700.0)
        {
            terrain.pick (x, 0.0, z);
            // Open sea here means that no isle was picked for the spot and that the sea floor is
            // less than 450 deep.
            if (terrain.count == 0 && skerrows::Terrain::seaFloor ((float) x, (float) z) > -450.0f)
            {
                px = x;
                pz = z;
                return;
            }
        }
    // Fallback when no grid point qualifies; this spot is not tested.
    px = pz = 100.0;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (! parse (argc, argv, o))
    {
        std::fputs ("usage: veltrane_listen --situation S [--set synth|sampled] [--bank F] [--fx H] "
                    "[--seconds T] [--seed N] [--rate R] [--block N] [--trace S] -o out.wav\n", stderr);
        return 2;
    }

    const double rate = o.rate;
    const int block = o.block;

    // Declared before the game and so destroyed after it, which keeps the bytes passed to attach()
    // by pointer valid for the sampler's whole life. The vector must not be resized after that
    // call.
    std::vector<char> bankBytes;
    auto game = std::make_unique<skerrows::Game>();
    game->seedRequest.store (o.seed);
    game->spaceAmount.store ((float) o.fx);
    game->recordedSet.store (o.set == "sampled" ? 1 : 0);
    if (! o.bank.empty())
    {
        std::ifstream in (o.bank, std::ios::binary);
        bankBytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        game->bankLoaded = game->sampler.attach (bankBytes.data(), bankBytes.size()) ? 1 : 0;
    }
    // A bank that fails to attach ends the run only for the sampled set; with the synth set the
    // run goes on without it.
    if (o.set == "sampled" && ! game->bankLoaded)
    {
        std::fputs ("veltrane_listen: the sampled set needs a bank (--bank)\n", stderr);
        return 1;
    }
    if (! game->prepare (rate))
        return 1;

    // Out of the pick-a-bird state; standing where the world put the player.
    game->pickState = 0;
    // The player's state is written after prepare(), so the situation chosen here is what the
    // first block starts from.
    game->zoom = 0.0f;
    // Diving shares the set-up of flight, including the open-sea spot, and differs in altitude,
    // the underwater flag and the released pointer.
    const bool under = o.situation == "under";
    const bool flying = o.situation == "flying" || o.situation == "padflying" || under;
    if (flying)
    {
        double sx = 0.0, sz = 0.0;
        findOpenSea (*game, sx, sz);
        game->x = sx;
        game->z = sz;
        game->altitude = under ? -120.0 : 300.0;
        game->onLand = false;
        game->perched = 0;
        game->underWater = under;
        game->climb = 0.0f;
        game->speed = 15.0f;
        game->strokeTimer = 0.0f;
        game->pointerX.store (0.0f);
        game->pointerY.store (0.0f);
        game->pointerInside.store (1);
        game->pointerDown.store (under ? 0 : 1);
    }
    const bool hostNotes = o.situation == "host" || o.situation == "hostonly" || o.situation == "tail";
    // "tail": the world and host notes play for 30 s, then the world is paused (its lanes
    // close, hiss stops) and what is left rings out through the effects.
    const long pauseAt = o.situation == "tail" ? std::lround (30.0 * rate) : -1;
    // Pausing before the first block leaves the host notes to play without the world.
    if (o.situation == "hostonly")
        game->paused.store (1);

    // Frames per channel; 120 s at 48000 Hz gives 5,760,000. Both buffers are allocated in full
    // before rendering.
    const long total = std::lround (o.seconds * rate);
    std::vector<float> left ((size_t) total), right ((size_t) total);

    // Host notes: one every 2 s, held 1.5 s, stepping up the keyboard from 24 to 108 by 7.
    int nextNote = 0;
    // Frame of the latest release, or -1 before the first one. It marks where the tail is measured
    // from in the runs that are not paused part-way.
    long lastNoteEnd = -1;
    int heldKey = -1;
    const int keyCount = 13;

    for (long done = 0; done < total;)
    {
        // The last block is cut to what is left, so process() cannot write past the buffers: for
        // 48000 frames in blocks of 512 it gets 384.
        const int n = (int) std::min<long> (block, total - done);
        game->beginBlock();

        if (hostNotes)
        {
            const long noteStart = (long) nextNote * (long) (2.0 * rate);
            // nextNote already points to the note after the held one, so half a second before its
            // start is 1.5 s after the held note began. The first note is due for release at frame
            // 72000 and, with blocks of 512, ends at 72192, the next block start.
            if (heldKey >= 0 && done >= noteStart - (long) (0.5 * rate))
            {
                game->end (game->midiInNotes[heldKey]);
                game->midiInNotes[heldKey] = skerrows::NoteHandle();
                heldKey = -1;
                lastNoteEnd = done;
            }
            // Comes after the release, because a new note waits until no key is held.
            if (nextNote < keyCount && done >= noteStart && heldKey < 0)
            {
                heldKey = 24 + 7 * nextNote;
                // The handle is kept under its key number, as the release above needs it to end
                // this very note.
                game->midiInNotes[heldKey] = game->on (skerrows::kindYourPlaying, heldKey, 100.0f / 127.0f, 900.0f, -1);
                ++nextNote;
            }
        }
        // Silences lanes 1 and 2 on both the synth and the sample bus, so it works with either
        // set. The targets are set again for each block, after beginBlock() and before process(),
        // so that a change made in between blocks does not reach the output.
        if (o.situation == "padonly" || o.situation == "padflying")
            for (auto* bus : { &game->synth.bus(), &game->effects.sampleBus() })
            {
                bus->setLaneTarget (1, 0.0f);
                bus->setLaneTarget (2, 0.0f);
            }

        // Takes effect at a block boundary: with blocks of 512 at 48000 Hz, the 30 s mark at frame
        // 1,440,000 falls inside a block and the pause comes 256 frames later. The tail is still
        // timed from the mark itself.
        if (pauseAt >= 0 && done >= pauseAt)
            game->paused.store (1);

        game->process (left.data() + done, right.data() + done, n);
        done += n;
    }

    // The tail starts at the pause if there is one, otherwise at the last note release; -1 asks
    // for no tail figure.
    const auto f = listen::measure (left, right, rate, pauseAt >= 0 ? pauseAt : (hostNotes ? lastNoteEnd : -1));
    // Turns an amplitude into decibels, 0.5 giving about -6.02. Zero becomes -999 instead of minus
    // infinity.
    auto dB = [] (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; };
    std::printf ("%-9s %-7s fx %4.2f  peak %6.2f dBFS  rms %6.2f dBFS  dc %+.5f %+.5f  silence %6.2f s  "
                 "at-clamp %ld  over-0.89 %ld  >10k %.4f  <200 %.3f",
                 o.situation.c_str(), o.set.c_str(), o.fx, dB (f.peak), dB (f.rms), f.dcLeft, f.dcRight,
                 f.longestSilence, f.atClamp, f.overLimit, f.above10k, f.below200);
    if (f.tailToMinus60 >= 0.0)
        std::printf ("  tail(-60) %.2f s", f.tailToMinus60);
    std::printf ("  [alt %.0f land %d]\n", game->altitude, game->onLand ? 1 : 0);

    // Levels are taken over the scheduled 1.5 s of each note, from the whole output, so in the
    // host and tail situations they include the world's sound. Notes that would start after the
    // end of the run print -999, as their window is empty.
    if (hostNotes)
        for (int k = 0; k < keyCount; ++k)
        {
            const long s = (long) k * (long) (2.0 * rate);
            std::printf ("    note %3d  rms %6.2f dBFS\n", 24 + 7 * k, dB (listen::rmsOf (left, right, s, s + (long) (1.5 * rate))));
        }

    if (o.trace > 0.0)
    {
        // At least one frame, so the loop below moves forward even for a tiny window length. A
        // last, incomplete window is left out.
        const long w = std::max (1L, std::lround (o.trace * rate));
        for (long s = 0; s + w <= total; s += w)
        {
            double dc = 0.0;
            for (long i = s; i < s + w; ++i)
                dc += 0.5 * (left[(size_t) i] + right[(size_t) i]);
            std::printf ("    t %7.2f  rms %6.2f dBFS  dc %+.5f\n", (double) s / rate,
                         dB (listen::rmsOf (left, right, s, s + w)), dc / (double) w);
        }
        skerrows::PlayedNoteCopy note;
        const auto count = game->playedCount.load();
        // Lists at most the latest 400 notes; entries that readPlayed() refuses are skipped.
        for (std::int64_t i = std::max<std::int64_t> (0, count - 400); i < count; ++i)
            if (game->readPlayed (i, note))
                std::printf ("    played %8.2f..%8.2f  ch %d  prog %3d  note %3d  vel %3d\n", note.start, note.end,
                             note.channel, note.program, note.note, note.velocity);
    }

    if (! listen::writeStereoWav (o.output, left, right, (int) rate))
    {
        std::fprintf (stderr, "veltrane_listen: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}
