// The SoundFont reader against an independent one: the sample headers, instrument regions
// and preset list it reads from Debian's General MIDI SoundFonts must match what sf2dump
// (from gigtools) prints for the same files. Skips when the files or sf2dump are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <unistd.h>

#include "Sf2File.h"

using vltbtool::Sf2File;

namespace
{
    // Returns all that the command writes to standard output. When popen fails the result is an
    // empty string, and the exit status from pclose is dropped, so a failed command shows up later
    // as a dump whose counts differ from the reader's.
    std::string run (const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen (command.c_str(), "r"))
        {
            char buffer[65536];
            size_t n;
            // Appending by count instead of as a C string keeps any zero bytes in the output.
            while ((n = fread (buffer, 1, sizeof buffer, pipe)) > 0)
                out.append (buffer, n);
            pclose (pipe);
        }
        return out;
    }

    // Reads the decimal number after the first "key: " in the line; strtol stops at the first
    // character that is not a digit. Including the colon in the search keeps "Pitch" from matching
    // "Pitch Correction: " and "Start" from matching "Start Loop: ". The default fallback is
    // negative, so a missing sample header field cannot pass for an unsigned value.
    long field (const std::string& line, const std::string& key, long fallback = -999999)
    {
        const auto at = line.find (key + ": ");
        return at == std::string::npos ? fallback : std::strtol (line.c_str() + at + key.size() + 2, nullptr, 10);
    }

    // Cuts out the text between "key=" and the next comma or newline, or the end of the line: "Key
    // range=0-60, Velocity range=None" gives "0-60" for "Key range". A missing key gives "?",
    // which rangeText never returns, so the comparison fails.
    std::string range (const std::string& line, const std::string& key)
    {
        const auto at = line.find (key + "=");
        if (at == std::string::npos)
            return "?";
        const auto from = at + key.size() + 1;
        return line.substr (from, line.find_first_of (",\n", from) - from);
    }

    struct DumpSample { std::string name; long rate, pitch, correction, start, end, loopStart, loopEnd; std::string type; long link; };
    // rootKey, loopStart and loopEnd are -1 when the dump line lacks them, and compareWithDump
    // then skips those checks. The ranges stay as text, either "None" or "lo-hi".
    struct DumpRegion { std::string sample; long fineTune, rootKey, loopStart, loopEnd; std::string keys, vels; };
    struct DumpInstrument { std::string name; std::vector<DumpRegion> regions; };
    struct DumpPreset { std::string name; long preset, bank; std::vector<std::string> instruments; };

    struct Dump
    {
        std::vector<DumpSample> samples;
        std::vector<DumpInstrument> instruments;
        std::vector<DumpPreset> presets;
    };

    // Walks the dump line by line, with the last section heading deciding how a line is
    // understood. Within a section, one leading tab marks a sample, instrument or preset, and two
    // tabs plus four spaces mark a zone belonging to the entry before it. Lines that fit no
    // pattern are ignored, as is everything ahead of the first heading.
    Dump parseDump (const std::string& text)
    {
        Dump d;
        std::istringstream in (text);
        std::string line;
        enum { none, samples, instruments, presets } section = none;
        while (std::getline (in, line))
        {
            if (line.rfind ("Samples (", 0) == 0) { section = samples; continue; }
            if (line.rfind ("Instruments (", 0) == 0) { section = instruments; continue; }
            if (line.rfind ("Presets (", 0) == 0) { section = presets; continue; }

            if (section == samples && line.rfind ("\t", 0) == 0 && line.find (" (Depth: ") != std::string::npos)
            {
                DumpSample s;
                // The marker is searched from the right, so a name that itself contains
                // parentheses survives. The count drops the leading tab: in "\tPiano (Depth: " the
                // marker is at 6, and 5 characters from index 1 give "Piano".
                s.name = line.substr (1, line.rfind (" (Depth: ") - 1);
                s.rate = field (line, "SampleRate");
                s.pitch = field (line, "Pitch");
                s.correction = field (line, "Pitch Correction");
                std::string l2, l3;
                // A sample takes three lines. The next two are read here, in this order, so the
                // outer loop continues at the following entry.
                std::getline (in, l2);
                std::getline (in, l3);
                s.start = field (l2, "Start");
                s.end = field (l2, "End");
                s.loopStart = field (l2, "Start Loop");
                s.loopEnd = field (l2, "End Loop");
                const auto t = l3.find ("Sample Type: ");
                // 13 is the length of "Sample Type: "; the type text runs from there to the next
                // comma.
                s.type = l3.substr (t + 13, l3.find (',', t) - t - 13);
                s.link = field (l3, "Sample Link");
                d.samples.push_back (s);
            }
            else if (section == instruments && line.find (" (Instrument bag: ") != std::string::npos && line.rfind ("\t", 0) == 0
                     && line[1] != '\t')
            {
                d.instruments.push_back ({ line.substr (1, line.rfind (" (Instrument bag: ") - 1), {} });
            }
            else if (section == instruments && line.find ("\t\t    Sample: ") == 0 && ! d.instruments.empty())
            {
                DumpRegion r;
                const auto from = std::string ("\t\t    Sample: ").size();
                r.sample = line.substr (from, line.find (", Fine Tune: ") - from);
                r.fineTune = field (line, "Fine Tune");
                r.rootKey = field (line, "Overriding Root Key", -1);
                r.loopStart = field (line, "Loop Start", -1);
                r.loopEnd = field (line, "Loop End", -1);
                std::string keys;
                // The key and velocity ranges stand on the line after the "Sample: " line, so it
                // is consumed together with it.
                std::getline (in, keys);
                r.keys = range (keys, "Key range");
                r.vels = range (keys, "Velocity range");
                d.instruments.back().regions.push_back (r);
            }
            else if (section == presets && line.find (" (Preset: ") != std::string::npos && line.rfind ("\t", 0) == 0 && line[1] != '\t')
            {
                DumpPreset p;
                p.name = line.substr (1, line.rfind (" (Preset: ") - 1);
                p.preset = field (line, "Preset");
                p.bank = field (line, "Bank");
                d.presets.push_back (p);
            }
            else if (section == presets && line.find ("\t\t    Instrument: ") == 0 && ! d.presets.empty())
            {
                // The rest of the line is the instrument name. Presets keep names instead of
                // indices, so the test must look up names for its own zones too.
                d.presets.back().instruments.push_back (line.substr (std::string ("\t\t    Instrument: ").size()));
            }
        }
        return d;
    }

    // Gives the text sf2dump prints for a sample type. The mask removes the top bit, which marks
    // ROM samples, so 0x8001 is also "Mono Sample".
    std::string typeName (std::uint16_t type)
    {
        switch (type & 0x7FFF)
        {
            case 1: return "Mono Sample";
            case 2: return "Right Sample";
            case 4: return "Left Sample";
            case 8: return "Linked Sample";
            default: return "?";
        }
    }

    // Returns the first generator with this number, or null. The pointer refers into the zone's
    // own list and is valid only while that list is unchanged.
    const vltbtool::Sf2Generator* find (const vltbtool::Sf2Zone& z, std::uint16_t oper)
    {
        for (const auto& g : z.generators)
            if (g.oper == oper)
                return &g;
        return nullptr;
    }

    // Looks only at the zone itself, unlike genValue, which also falls back to the global zone.
    // Bounds 0 and 60 give "0-60", matching the form that range cuts from the dump.
    std::string rangeText (const vltbtool::Sf2Zone& z, std::uint16_t oper)
    {
        const auto* g = find (z, oper);
        return g == nullptr ? "None" : std::to_string (g->lo) + "-" + std::to_string (g->hi);
    }

    // The zone's own generator wins, then the global zone's, then the fallback; values replace
    // each other and are not added. With -5 in the global zone and 10 in the zone the result is
    // 10; without the latter it is -5.
    long genValue (const vltbtool::Sf2Zone* global, const vltbtool::Sf2Zone& z, std::uint16_t oper, long fallback)
    {
        if (const auto* g = find (z, oper)) return g->amount;
        if (global != nullptr)
        {
            if (const auto* g = find (*global, oper))
                return g->amount;
        }
        return fallback;
    }

    // Parses the same file both ways and compares entry by entry, by position. Size checks use
    // ASSERT because the loops index both lists with one counter; GTEST_SKIP and ASSERT return
    // from the function, which therefore must be void.
    void compareWithDump (const char* fileName)
    {
        const std::string path = std::string (VLTB_SF2_DIR) + "/" + fileName;
        if (access (path.c_str(), R_OK) != 0)
            GTEST_SKIP() << path << " is not installed";
        if (access ("/usr/bin/sf2dump", X_OK) != 0)
            GTEST_SKIP() << "sf2dump (gigtools) is not installed";

        std::vector<unsigned char> bytes;
        ASSERT_TRUE (vltbtool::readFile (path, bytes, 1ull << 31));
        Sf2File file;
        std::string error;
        ASSERT_TRUE (file.parse (bytes, error)) << error;

        // The single quotes keep a path with spaces as one shell word.
        const Dump dump = parseDump (run ("/usr/bin/sf2dump '" + path + "' 2>/dev/null"));

        // Sample headers. sf2dump prints the pitch correction as an unsigned byte; the
        // format stores a signed one, so the two agree modulo 256.
        ASSERT_EQ (dump.samples.size(), file.samples.size());
        for (size_t i = 0; i < file.samples.size(); ++i)
        {
            const auto& s = file.samples[i];
            const auto& d = dump.samples[i];
            SCOPED_TRACE (d.name);
            // A different name means the two lists are out of step, so the remaining comparisons
            // would mean nothing and the function stops.
            ASSERT_EQ (s.name, d.name);
            EXPECT_EQ ((long) s.sampleRate, d.rate);
            EXPECT_EQ ((long) s.originalPitch, d.pitch);
            // A correction of -3 becomes 253 here, as in the dump.
            EXPECT_EQ ((long) (std::uint8_t) s.pitchCorrection, d.correction);
            EXPECT_EQ ((long) s.start, d.start);
            EXPECT_EQ ((long) s.end, d.end);
            EXPECT_EQ ((long) s.loopStart, d.loopStart);
            EXPECT_EQ ((long) s.loopEnd, d.loopEnd);
            EXPECT_EQ (typeName (s.type), d.type);
            EXPECT_EQ ((long) s.link, d.link);
        }

        // Instruments and their regions (sf2dump lists the zones that name a sample).
        ASSERT_EQ (dump.instruments.size(), file.instruments.size());
        for (size_t i = 0; i < file.instruments.size(); ++i)
        {
            const auto& inst = file.instruments[i];
            const auto& d = dump.instruments[i];
            SCOPED_TRACE (d.name);
            ASSERT_EQ (inst.name, d.name);
            // Only the first zone is considered as the global one; genValue accepts null when
            // there is none.
            const vltbtool::Sf2Zone* global = (! inst.zones.empty() && inst.zones[0].global) ? &inst.zones[0] : nullptr;

            std::vector<const vltbtool::Sf2Zone*> regions;
            // Zones without a target, such as a global zone, are left out so that index r means
            // the same region on both sides.
            for (const auto& z : inst.zones)
                if (z.target >= 0)
                    regions.push_back (&z);
            ASSERT_EQ (regions.size(), d.regions.size());

            for (size_t r = 0; r < regions.size(); ++r)
            {
                const auto& z = *regions[r];
                const auto& dr = d.regions[r];
                // Must precede the lookup below, which uses target as an index.
                ASSERT_LT ((size_t) z.target, file.samples.size());
                const auto& s = file.samples[(size_t) z.target];
                EXPECT_EQ (s.name, dr.sample);
                EXPECT_EQ (rangeText (z, 43), dr.keys);
                EXPECT_EQ (rangeText (z, 44), dr.vels);
                EXPECT_EQ (genValue (global, z, 52, 0), dr.fineTune);
                const long root = genValue (global, z, 58, -1);
                if (dr.rootKey >= 0)
                {
                    EXPECT_EQ (root, dr.rootKey);
                }
                if (dr.loopStart >= 0)
                {
                    // Loop points are file positions, while the dump counts from the sample's
                    // start. Generators 2 and 3 shift them by single frames, 45 and 50 by steps of
                    // 32768. With loopStart 1100, start 1000, a fine offset of -20 and a coarse
                    // one of 1, the result is 1100 - 20 + 32768 - 1000 = 32848.
                    const long loopStart = (long) s.loopStart + genValue (global, z, 2, 0) + 32768 * genValue (global, z, 45, 0) - (long) s.start;
                    const long loopEnd = (long) s.loopEnd + genValue (global, z, 3, 0) + 32768 * genValue (global, z, 50, 0) - (long) s.start;
                    EXPECT_EQ (loopStart, dr.loopStart);
                    EXPECT_EQ (loopEnd, dr.loopEnd);
                }
            }
        }

        // Presets: name, number, bank and the instruments their zones name.
        ASSERT_EQ (dump.presets.size(), file.presets.size());
        for (size_t i = 0; i < file.presets.size(); ++i)
        {
            const auto& p = file.presets[i];
            const auto& d = dump.presets[i];
            SCOPED_TRACE (d.name);
            EXPECT_EQ (p.name, d.name);
            EXPECT_EQ ((long) p.preset, d.preset);
            EXPECT_EQ ((long) p.bank, d.bank);
            std::vector<std::string> names;
            for (const auto& z : p.zones)
                if (z.target >= 0 && (size_t) z.target < file.instruments.size())
                    names.push_back (file.instruments[(size_t) z.target].name);
            // Compares the whole list, so the count and order of the instruments must agree as
            // well.
            EXPECT_EQ (names, d.instruments);
        }
    }
}

// Each font has its own test, so a missing one skips without hiding the other's result.
TEST (Sf2Reader, MatchesSf2DumpOnTimGM6mb) { compareWithDump ("TimGM6mb.sf2"); }
TEST (Sf2Reader, MatchesSf2DumpOnFluidR3) { compareWithDump ("FluidR3_GM.sf2"); }
