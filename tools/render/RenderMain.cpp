// veltrane_render: renders one program and note of the operator synthesizer, or all 128
// programs, to WAV files, and prints the peak and RMS level of each.
//
//   veltrane_render --program 0 --note 60 -o piano.wav
//   veltrane_render --all -o renders/

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/synth/Synth.h"
#include "WavFile.h"

namespace
{
    // Defaults apply to whatever the command line leaves out, except the output path, which parse
    // insists on.
    struct Options
    {
        int program = 0;
        bool all = false;
        int note = 60;
        double velocity = 0.8;
        double hold = 1.0;       // seconds before the release
        double maxTail = 10.0;   // seconds after the release at most
        int rate = 48000;
        int routing = 1;
        bool floatSamples = false;
        std::string output;
    };

    void usage()
    {
        std::fputs ("usage: veltrane_render (--program P | --all) [--note N] [--velocity V] [--hold S]\n"
                    "                       [--tail S] [--rate R] [--class C] [--float] -o PATH\n"
                    "  --program P   General MIDI program 0..127 (default 0)\n"
                    "  --all         every program; PATH is a folder, files are program-000.wav ..\n"
                    "  --note N      MIDI note 0..127 (default 60)\n"
                    "  --velocity V  gain 0..1 (default 0.8)\n"
                    "  --hold S      seconds until the note is released (default 1)\n"
                    "  --tail S      at most this many seconds after the release (default 10)\n"
                    "  --rate R      sample rate 8000..384000 (default 48000)\n"
                    "  --class C     routing class: 0 pad, 1 plain, 2 filtered, 3 your playing (default 1)\n"
                    "  --float       write 32-bit float samples instead of 16-bit PCM\n",
                    stderr);
    }

    // Accepts the text only if all of it is a number within [lo, hi]: "60x", an empty string and
    // "inf" are refused. The finite test is needed because NaN would pass both range comparisons.
    // On failure `out` keeps its old value.
    bool parseNumber (const char* text, double lo, double hi, double& out)
    {
        char* end = nullptr;
        const double v = std::strtod (text, &end);
        if (end == text || *end != '\0' || ! std::isfinite (v) || v < lo || v > hi)
            return false;
        out = v;
        return true;
    }

    bool parse (int argc, char** argv, Options& o)
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            double v = 0.0;

            // Moves on to the next argument, so it must run only once the option name has matched;
            // the && in the chain below ensures that. If the value is bad, the chain falls through
            // to the error branch, which names the option and not the value.
            auto number = [&] (double lo, double hi) { return hasValue && parseNumber (argv[++i], lo, hi, v); };

            if (arg == "--all")                                   o.all = true;
            else if (arg == "--float")                            o.floatSamples = true;
            else if (arg == "--program" && number (0, 127))       o.program = (int) v;
            else if (arg == "--note" && number (0, 127))          o.note = (int) v;
            else if (arg == "--velocity" && number (0, 1))        o.velocity = v;
            else if (arg == "--hold" && number (0, 600))          o.hold = v;
            else if (arg == "--tail" && number (0, 600))          o.maxTail = v;
            else if (arg == "--rate" && number (8000, 384000))    o.rate = (int) v;
            else if (arg == "--class" && number (0, 3))           o.routing = (int) v;
            else if (arg == "-o" && hasValue)                     o.output = argv[++i];
            else
            {
                std::fprintf (stderr, "veltrane_render: bad or incomplete argument '%s'\n", arg.c_str());
                return false;
            }
        }

        if (o.output.empty())
        {
            std::fputs ("veltrane_render: no output path (-o)\n", stderr);
            return false;
        }

        return true;
    }

    /** The dry voice sum (bus A + bus B) of one note: held, released, then until the voice
        frees itself or the tail limit is reached. */
    std::vector<float> renderNote (skerrows::Synth& synth, const Options& o, int program)
    {
        // Runs for each note, so the synth is set to the requested rate before start, and the id
        // returned there is what release needs later.
        synth.prepare ((double) o.rate);
        const int id = synth.start (program, o.note, (float) o.velocity, o.routing);

        // A sixtieth of a second: 800 samples at 48000, 133 at 8000. The voice count is looked at
        // once per run, so the file can end up to one run after the voice does.
        const int run = o.rate / 60;
        const long holdSamples = std::lround (o.hold * o.rate);
        // The tail limit counts from the release. With a tail of 0 the loop ends at the hold
        // length without releasing the note, and with a hold of 0 as well the result is empty.
        const long maxSamples = holdSamples + std::lround (o.maxTail * o.rate);
        std::vector<float> a ((size_t) run), b ((size_t) run), out;
        bool released = false;

        for (long done = 0; done < maxSamples;)
        {
            // Tested before rendering, so a hold of 0 releases the note before its first sample.
            if (! released && done >= holdSamples)
            {
                synth.release (id);
                released = true;
            }

            long n = std::min<long> (run, maxSamples - done);
            // Shortens the run so that the release falls on the exact sample. A hold of 1.01
            // seconds at 48000 is 48480 samples: after 60 runs of 800 comes one of 480, then the
            // release.
            if (! released)
                n = std::min (n, holdSamples - done);

            // The two buffers are reused, so they are cleared each time to keep the previous run's
            // samples out of the sum.
            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            synth.render (a.data(), b.data(), (int) n);
            for (long i = 0; i < n; ++i)
                out.push_back (a[(size_t) i] + b[(size_t) i]);
            done += n;

            // The count matters only after the release. A voice that dies out earlier still yields
            // output for the full hold time.
            if (released && synth.activeVoiceCount() == 0)
                break;
        }

        return out;
    }

    // Levels are taken from the float samples before any conversion, so the peak can exceed 1 and
    // reveal clipping in a 16-bit file. The line is printed after the write succeeded, so each
    // printed line stands for a written file.
    bool renderOne (skerrows::Synth& synth, const Options& o, int program, const std::string& path)
    {
        const auto samples = renderNote (synth, o, program);

        double peak = 0.0, energy = 0.0;
        for (float s : samples)
        {
            peak = std::max (peak, (double) std::abs (s));
            energy += (double) s * s;
        }
        const double rms = samples.empty() ? 0.0 : std::sqrt (energy / (double) samples.size());
        // Zero has no finite logarithm, so silence and an empty render are shown as -999. A peak
        // of 0.5 shows as -6.02.
        auto dB = [] (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; };

        if (! veltranetools::writeWav (path, samples, o.rate, o.floatSamples))
        {
            std::fprintf (stderr, "veltrane_render: cannot write %s\n", path.c_str());
            return false;
        }

        std::printf ("program %3d  note %3d  %6.2f s  peak %7.2f dBFS  rms %7.2f dBFS%s  %s\n",
                     program, o.note, (double) samples.size() / o.rate, dB (peak), dB (rms),
                     (! o.floatSamples && peak > 1.0) ? "  (clipped)" : "", path.c_str());
        return true;
    }
}

// Exits with 2 for bad arguments, 1 when a file cannot be written and 0 otherwise.
int main (int argc, char** argv)
{
    Options o;
    if (! parse (argc, argv, o))
    {
        usage();
        return 2;
    }

    auto synth = std::make_unique<skerrows::Synth>();

    if (! o.all)
        return renderOne (*synth, o, o.program, o.output) ? 0 : 1;

    std::string folder = o.output;
    // Calling back() needs a non-empty string, which parse has ensured. The folder must already
    // exist, since opening a file for writing does not create it.
    if (folder.back() != '/')
        folder += '/';

    for (int p = 0; p < skerrows::numPrograms; ++p)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "program-%03d.wav", p);
        // The first failure ends the run; files written before it remain.
        if (! renderOne (*synth, o, p, folder + name))
            return 1;
    }

    return 0;
}
