// Instance start-up and memory: the time from a processor's constructor to the end of its
// first processBlock (constructor, prepareToPlay and one 512-sample block at 48 kHz, timed
// apart), for a first and a further instance in this process; then the process's private and
// shared memory (from /proc/self/smaps_rollup) after a few seconds of sampled notes.
//
//     veltrane_bench_start [--instances N] [--hold SECONDS]
//
// Runs in a private HOME holding a link to the built sample bank. With --hold the process
// waits before it ends, so a second process started meanwhile shares what can be shared.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PluginProcessor.h"
#include "BenchHome.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    double msSince (Clock::time_point t)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
    }

    /** The kB figures of the smaps_rollup lines that begin with one of these names. */
    void printMemory (const char* when)
    {
        std::ifstream in ("/proc/self/smaps_rollup");
        std::string line;
        long rss = 0, privateClean = 0, privateDirty = 0, sharedClean = 0, sharedDirty = 0;
        while (std::getline (in, line))
        {
            long kb = 0;
            if (std::sscanf (line.c_str(), "Rss: %ld", &kb) == 1) rss = kb;
            else if (std::sscanf (line.c_str(), "Private_Clean: %ld", &kb) == 1) privateClean = kb;
            else if (std::sscanf (line.c_str(), "Private_Dirty: %ld", &kb) == 1) privateDirty = kb;
            else if (std::sscanf (line.c_str(), "Shared_Clean: %ld", &kb) == 1) sharedClean = kb;
            else if (std::sscanf (line.c_str(), "Shared_Dirty: %ld", &kb) == 1) sharedDirty = kb;
        }
        std::printf ("memory %s: rss %.1f MB, private %.1f MB (clean %.1f, dirty %.1f), shared %.1f MB\n", when,
                     rss / 1024.0, (privateClean + privateDirty) / 1024.0, privateClean / 1024.0,
                     privateDirty / 1024.0, (sharedClean + sharedDirty) / 1024.0);
    }

    struct Started
    {
        std::unique_ptr<SkerrowsProcessor> processor;
        double construct = 0, prepare = 0, firstBlock = 0;
    };

    Started start (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        Started s;
        auto t = Clock::now();
        s.processor = std::make_unique<SkerrowsProcessor>();
        s.construct = msSince (t);

        t = Clock::now();
        s.processor->setRateAndBufferSizeDetails (48000.0, 512);
        s.processor->prepareToPlay (48000.0, 512);
        s.prepare = msSince (t);

        t = Clock::now();
        s.processor->processBlock (buffer, midi);
        s.firstBlock = msSince (t);
        return s;
    }
}

int main (int argc, char** argv)
{
    int instances = 2;
    double hold = 0.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--instances") == 0) instances = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--hold") == 0) hold = std::atof (argv[i + 1]);
    }

    const juce::File home = bench::makeHome (VELTRANE_BANK_FILE);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        printMemory ("before the first instance");

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<Started> started;

        for (int i = 0; i < instances; ++i)
        {
            started.push_back (start (buffer, midi));
            const auto& s = started.back();
            std::printf ("instance %d: constructor %.2f ms, prepareToPlay %.2f ms, first block %.2f ms, total %.2f ms\n",
                         i + 1, s.construct, s.prepare, s.firstBlock, s.construct + s.prepare + s.firstBlock);
        }

        // A few seconds of host notes on the first instance: a spread of keys and velocities
        // so that the sampled voices read from many zones.
        auto& p = *started.front().processor;
        for (int b = 0; b < 48000 * 4 / 512; ++b)
        {
            midi.clear();
            if (b % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (b / 8) % 60, (juce::uint8) (40 + (b % 80))), 0);
            if (b % 8 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + (b / 8) % 60), 0);
            p.processBlock (buffer, midi);
        }
        printMemory ("after 4 s of notes");

        if (hold > 0.0)
        {
            std::fflush (stdout);
            std::this_thread::sleep_for (std::chrono::duration<double> (hold));
        }

        started.clear();
    }
    home.deleteRecursively();
    return 0;
}
