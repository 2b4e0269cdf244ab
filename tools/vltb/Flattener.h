#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sf2File.h"
#include "engine/sampler/SampleBank.h"

namespace vltbtool
{

/** A flattened bank: the zones of each General MIDI program in play order and the mono
    16-bit samples they index. bytes() gives the "sounds.vltb" file. */
struct FlatBank
{
    skerrows::BankProgram programs[128] {};
    std::vector<skerrows::SampleZone> zones;
    std::vector<std::int16_t> samples;

    std::vector<unsigned char> bytes() const;
};

/** Flattens the melodic presets (bank 0, presets 0..127) of a SoundFont 2 file, one zone per
    pair of preset zone and instrument zone whose key and velocity ranges meet:
    - instrument generators are absolute (a local zone's value replaces the global zone's),
      preset generators add to them; key and velocity ranges intersect;
    - sample offsets, loop offsets and modes apply; a loop whose points are out of order or
      outside the sample plays once; ROM samples and samples without a rate are skipped;
    - tuning = coarse * 100 + fine + the sample's signed pitch correction; the root key is
      the overriding root key when set, else the sample's original pitch;
    - attenuation (scaled by 0.4, as banks voiced for the usual synthesizers expect) and pan
      folded to mono (constant power, 1 at the centre) give the zone gain;
    - each sample is copied once with 8 guard points, so zones index the bank's own area.
    Stereo pairs play as their two zones; sample links are not followed. Modulators other
    than the defaults are not carried (the player applies its own velocity curve). */
FlatBank flatten (const Sf2File& file);

/** Reads a SoundFont 2 file and writes "sounds.vltb"; false with a reason on failure. */
bool convert (const std::string& sf2Path, const std::string& outPath, std::string& error);

} // namespace vltbtool
