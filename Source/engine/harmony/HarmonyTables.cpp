/*
 * Holds the constant data that the harmony code indexes, and turns a chord quality into text.
 * motifPlay() picks a bird row by mode to build its scale, applyDensity() divides the zone side by
 * a density factor, and the voicing bands pair target notes with chord roles. The tables are const
 * and need no set-up call.
 */
#include "engine/harmony/HarmonyTables.h"

#include "engine/Game.h"

namespace skerrows
{

const ModeInfo kBirds[numModes] = {
    { "tern",         "lyd",  { 0, 2, 4, 6, 7, 9, 11 }, 14.5f, 0xFFD6BE8Eu, 72, 1.0f,  0.85f },
    { "gull",         "ion",  { 0, 2, 4, 5, 7, 9, 11 }, 15.0f, 0xFF7FA6C4u, 78, 1.12f, 1.0f },
    { "pelican",      "mix",  { 0, 2, 4, 5, 7, 9, 10 }, 15.5f, 0xFFD09566u, 71, 1.3f,  1.3f },
    { "puffin",       "dori", { 0, 2, 3, 5, 7, 9, 10 }, 16.5f, 0xFFBB8697u, 79, 0.72f, 1.05f },
    { "albatross",    "aeol", { 0, 2, 3, 5, 7, 8, 10 }, 16.0f, 0xFF7FA596u, 75, 1.6f,  1.15f },
    { "heron",        "phry", { 0, 1, 3, 5, 7, 8, 10 }, 14.0f, 0xFFB3B683u, 77, 1.4f,  1.0f },
    { "storm petrel", "loc",  { 0, 1, 3, 5, 6, 8, 10 }, 14.0f, 0xFF8E7BA1u, 76, 0.62f, 0.7f },
};

// U+266F is E2 99 AF and U+266D is E2 99 AD in UTF-8.
const char* const kPitchNames[12] = {
    "c", "c\xE2\x99\xAF", "d", "e\xE2\x99\xAD", "e", "f",
    "f\xE2\x99\xAF", "g", "a\xE2\x99\xAD", "a", "b\xE2\x99\xAD", "b",
};

// The factor divides the 1500-unit zone side, so index 3 gives 1500 / 4 = 375.
const float kDensity[numDensities] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };

const char* chordQualityName (ChordQuality quality) noexcept
{
    switch (quality)
    {
        case ChordQuality::major9:      return "major 9";
        case ChordQuality::major7:      return "major 7";
        case ChordQuality::dominant7:   return "7";
        case ChordQuality::sevenSus4:   return "7 sus4";
        case ChordQuality::nineSus4:    return "9 sus4";
        case ChordQuality::minor9:      return "minor 9";
        case ChordQuality::minor11:     return "minor 11";
        case ChordQuality::minor7:      return "minor 7";
        // The literal is split because the hex escape would otherwise take the 5 as a further
        // digit.
        case ChordQuality::minor7Flat5: return "minor 7 \xE2\x99\xAD" "5";
    }

    // Reached only by a value outside the enumeration.
    return "";
}

// Slots past count are filler zeros, not roots. Altitude 1000 falls in the 1700 row: seventh near
// 71, extension near 74, fifth near 79.
const HarmonyState::VoicingBand HarmonyState::voicingBands[6] = {
    { 8.0f,    6, { 36, 43, 52, 55, 59, 62 }, { 0, 1, 2, 1, 4, 3 } },
    { 200.0f,  5, { 36, 52, 59, 62, 67, 0 },  { 0, 2, 4, 3, 1, 0 } },
    { 450.0f,  5, { 48, 55, 62, 64, 71, 0 },  { 0, 1, 3, 2, 4, 0 } },
    { 900.0f,  4, { 64, 67, 71, 74, 0, 0 },   { 2, 1, 4, 3, 0, 0 } },
    { 1700.0f, 3, { 71, 74, 79, 0, 0, 0 },    { 4, 3, 1, 0, 0, 0 } },
    { 1e9f,    2, { 86, 91, 0, 0, 0, 0 },     { 3, 1, 0, 0, 0, 0 } },
};

} // namespace skerrows
