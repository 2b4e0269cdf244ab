#pragma once

#include <cstdint>

namespace skerrows
{

/** One bird and its mode. The scale lists the semitones above the tonic, ascending from 0. */
struct ModeInfo
{
    const char* bird;          // shown by the mode menu
    const char* mode;          // abbreviation, also the bird tone's name
    std::int32_t scale[7];
    float size;                // cruise speed in units per second, and the painter's scale
    std::uint32_t colour;      // ARGB
    std::int32_t program;      // General MIDI program from 0; the bird tone's default
    float wingFactor;          // first flight factor: scales the painted wing span
    float bodyFactor;          // second flight factor: scales the painted body, tail and legs
};

constexpr int numModes = 7;

/** The seven birds, lydian to locrian; a row index is a mode. */
extern const ModeInfo kBirds[numModes];

/** Pitch-class names, index = pitch class (UTF-8 sharps and flats). */
extern const char* const kPitchNames[12];

constexpr int numDensities = 8;

/** Zone density factors, indexed by the "density" choice 0..7. */
extern const float kDensity[numDensities];

enum class ChordQuality
{
    major9,
    major7,
    dominant7,
    sevenSus4,
    nineSus4,
    minor9,
    minor11,
    minor7,
    minor7Flat5
};

/** The quality's text as it appears in chord names, e.g. "minor 9". */
const char* chordQualityName (ChordQuality quality) noexcept;

} // namespace skerrows
