// veltrane_vltb_trim: measures each General MIDI program of a bank against the operator
// synthesizer and prints the loudness trims (the body of kSampleTrim) that give the sampled
// program the synthesized one's level: the RMS of the first second of notes 48, 60 and 72 at
// full velocity, as a ratio, held to 1/8..8. Programs without zones keep 1.
// Usage: veltrane_vltb_trim <sounds.vltb>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Sf2File.h"
#include "engine/sampler/Sampler.h"
#include "engine/synth/Synth.h"
#include "engine/dsp/VoiceBus.h"

namespace
{
    constexpr int rate = 48000;
    const int notes[] = { 48, 60, 72 };

    double rms (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (float v : x)
            sum += (double) v * v;
        return std::sqrt (sum / (double) x.size());
    }

    double sampledLevel (const std::vector<unsigned char>& bank, int program)
    {
        double sum = 0.0;
        for (int note : notes)
        {
            auto sampler = std::make_unique<skerrows::Sampler>();
            skerrows::VoiceBus bus;
            bus.prepare (rate, 16);
            sampler->prepare (rate);
            sampler->attach (bank.data(), bank.size());
            sampler->setProgramTrim (program, 1.0f);
            if (sampler->start (1, program, note, 127, 1.0f, 1) == 0)
                continue;
            std::vector<float> a (rate, 0.0f);
            sampler->render (a.data(), nullptr, rate, bus);
            sum += rms (a);
        }
        return sum;
    }

    double synthLevel (int program)
    {
        double sum = 0.0;
        for (int note : notes)
        {
            auto synth = std::make_unique<skerrows::Synth>();
            synth->prepare (rate);
            synth->start (program, note, 1.0f, 1);
            std::vector<float> a (rate, 0.0f), b (rate, 0.0f);
            synth->render (a.data(), b.data(), rate);
            sum += rms (a);
        }
        return sum;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <sounds.vltb>\n", argv[0]);
        return 2;
    }

    std::vector<unsigned char> bank;
    if (! vltbtool::readFile (argv[1], bank, skerrows::vltb::maxPackBytes))
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    for (int p = 0; p < 128; ++p)
    {
        const double sampled = sampledLevel (bank, p), synthesized = synthLevel (p);
        double trim = (sampled > 1e-9 && synthesized > 1e-9) ? synthesized / sampled : 1.0;
        trim = std::fmin (std::fmax (trim, 0.125), 8.0);
        std::printf ("%s%.3ff,%s", p % 8 == 0 ? "    " : " ", trim, p % 8 == 7 ? "\n" : "");
    }
    return 0;
}
