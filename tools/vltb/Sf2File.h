#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltbtool
{

/** One generator of a SoundFont 2 zone: its operator and amount (ranges keep lo and hi). */
struct Sf2Generator
{
    std::uint16_t oper = 0;
    std::int16_t amount = 0;
    std::uint8_t lo = 0, hi = 0;    // the two bytes of a range amount
};

/** A preset or instrument zone: its generators in file order. A zone that names no
    instrument (presets) or sample (instruments) and comes first is the global zone. */
struct Sf2Zone
{
    std::vector<Sf2Generator> generators;
    int target = -1;    // instrument or sample index, -1 none
    bool global = false;
};

struct Sf2Preset
{
    std::string name;
    std::uint16_t preset = 0, bank = 0;
    std::vector<Sf2Zone> zones;
};

struct Sf2Instrument
{
    std::string name;
    std::vector<Sf2Zone> zones;
};

struct Sf2Sample
{
    std::string name;
    std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, sampleRate = 0;
    std::uint8_t originalPitch = 60;
    std::int8_t pitchCorrection = 0;   // cents, signed
    std::uint16_t link = 0, type = 1;
};

/** The parts of a SoundFont 2 file the converter uses: the 16-bit sample data and the
    preset, instrument and sample tables, resolved into zones. Every count and index of the
    file is checked; a file that does not hold together is refused. */
class Sf2File
{
public:
    /** Parses the file bytes. Returns false, with a reason, for anything that is not a
        well-formed SoundFont 2 file. */
    bool parse (const std::vector<unsigned char>& bytes, std::string& error);

    std::vector<Sf2Preset> presets;          // without the terminal record
    std::vector<Sf2Instrument> instruments;  // without the terminal record
    std::vector<Sf2Sample> samples;          // without the terminal record
    std::vector<std::int16_t> sampleData;    // the whole smpl chunk

    static constexpr std::uint16_t instrumentOper = 41;
    static constexpr std::uint16_t sampleIdOper = 53;
};

/** Reads a whole file; false when it cannot be read or is larger than maxBytes. */
bool readFile (const std::string& path, std::vector<unsigned char>& bytes, std::uint64_t maxBytes);

} // namespace vltbtool
