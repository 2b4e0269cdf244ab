#pragma once

// Tiny banks written by the tests themselves, and a rig that renders the sampled voices.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/sampler/SampleBank.h"
#include "engine/sampler/Sampler.h"
#include "engine/dsp/VoiceBus.h"

namespace banktest
{

using skerrows::SampleBank;
using skerrows::SampleZone;

/** A zone that sounds steadily at the engine rate: full level at once, long hold, no
    filter, no modulation, root key 60. */
inline SampleZone steadyZone (std::uint32_t start, std::uint32_t end, double rate = 48000.0)
{
    SampleZone z;
    z.start = start;
    z.end = end;
    z.loopStart = start;
    z.loopEnd = end;
    z.loopMode = 0;
    z.sampleRate = (float) rate;
    z.volHold = 100.0f;
    z.volDecay = 1.0f;
    z.volRelease = 0.01f;
    z.modRelease = 0.01f;
    z.filterCutoff = 13500.0f;
    return z;
}

/** Builds the bytes of a bank: programs list their zones in order. */
struct BankWriter
{
    std::vector<SampleZone> zones;
    std::vector<std::int16_t> samples;
    skerrows::BankProgram programs[128] {};

    /** Appends zones to the end of the zone list and points the program at them. */
    void setProgram (int program, const std::vector<SampleZone>& programZones)
    {
        programs[program].firstZone = (std::uint32_t) zones.size();
        programs[program].zoneCount = (std::uint32_t) programZones.size();
        zones.insert (zones.end(), programZones.begin(), programZones.end());
    }

    /** Appends samples and returns the index of the first. */
    std::uint32_t addSamples (const std::vector<std::int16_t>& more)
    {
        const auto first = (std::uint32_t) samples.size();
        samples.insert (samples.end(), more.begin(), more.end());
        return first;
    }

    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out (skerrows::vltb::zonesOffset + skerrows::vltb::zoneBytes * zones.size()
                                        + 2 * samples.size());
        SampleBank::writeU32 (skerrows::vltb::magic, out.data());
        SampleBank::writeU32 (1, out.data() + 4);
        SampleBank::writeU32 (128, out.data() + 8);
        SampleBank::writeU32 ((std::uint32_t) zones.size(), out.data() + 12);
        SampleBank::writeU32 ((std::uint32_t) samples.size(), out.data() + 16);
        for (int p = 0; p < 128; ++p)
        {
            SampleBank::writeU32 (programs[p].firstZone, out.data() + 20 + 8 * p);
            SampleBank::writeU32 (programs[p].zoneCount, out.data() + 24 + 8 * p);
        }
        for (size_t i = 0; i < zones.size(); ++i)
            SampleBank::writeZone (zones[i], out.data() + skerrows::vltb::zonesOffset + skerrows::vltb::zoneBytes * i);
        unsigned char* s = out.data() + skerrows::vltb::zonesOffset + skerrows::vltb::zoneBytes * zones.size();
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto u = (std::uint16_t) samples[i];
            s[2 * i] = (unsigned char) (u & 0xFF);
            s[2 * i + 1] = (unsigned char) (u >> 8);
        }
        return out;
    }
};

inline std::vector<std::int16_t> ramp (int n, int first = -16000, int step = 7)
{
    std::vector<std::int16_t> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (std::int16_t) (first + step * i);
    return s;
}

inline std::vector<std::int16_t> sine (int n, double period, double amplitude = 20000.0)
{
    std::vector<std::int16_t> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (std::int16_t) std::lround (amplitude * std::sin (6.283185307179586 * i / period));
    return s;
}

/** A sampler over a bank it owns, with a sample bus prepared per 16-sample chunk. Lanes
    start at 1.86 as in the engine; tests that want unit gain set them. */
struct Rig
{
    explicit Rig (const BankWriter& writer, double rate = 48000.0)
        : data (writer.bytes()), sampler (std::make_unique<skerrows::Sampler>())
    {
        bus.prepare (rate, 16);
        sampler->prepare (rate);
        loaded = sampler->attach (data.data(), data.size());
    }

    void unitGains()
    {
        for (int lane = 0; lane < skerrows::VoiceBus::numLanes; ++lane)
            bus.setLaneNow (lane, 1.0f);
        for (int p = 0; p < 128; ++p)
            sampler->setProgramTrim (p, 1.0f);
    }

    /** Renders n samples in runs of at most `run`; bus B is kept apart. */
    void render (int n, std::vector<float>& a, std::vector<float>& b, int run = 8192)
    {
        a.assign ((size_t) n, 0.0f);
        b.assign ((size_t) n, 0.0f);
        for (int done = 0; done < n; done += run)
            sampler->render (a.data() + done, b.data() + done, std::min (run, n - done), bus);
    }

    std::vector<float> renderA (int n, int run = 8192)
    {
        std::vector<float> a, b;
        render (n, a, b, run);
        return a;
    }

    std::vector<unsigned char> data;
    std::unique_ptr<skerrows::Sampler> sampler;
    skerrows::VoiceBus bus;
    bool loaded = false;
};

/** Frequency of a steady signal from its rising zero crossings (interpolated). */
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? rate * count / (last - first) : 0.0;
}

} // namespace banktest
