#pragma once

#include <cstdint>

#include "engine/Notes.h"

namespace skerrows
{

/** The harmony's share of the game: the chord, voicing and motif types, the zone grid, the
    sounding chord and the pad slots. The game inherits it; audio thread only. */
struct HarmonyState
{
    /** The chord of one scale degree, as five pitch classes 0..11. For the sus chords the
        third slot holds the fourth; major tells whether the chord's third is a major third. */
    struct Chord
    {
        char name[40] {};
        std::int32_t root = 0, third = 0, fifth = 0, seventh = 0, extension = 0;
        bool major = false;
    };

    /** Up to six MIDI notes in the order they were added, never one twice. */
    struct Voicing
    {
        static constexpr int maxNotes = 6;

        char name[40] {};
        std::int32_t notes[maxNotes] {};
        std::int32_t count = 0;

        /** Appends a note unless it is already here or the voicing is full. */
        void add (int note) noexcept;
        bool contains (int note) const noexcept;
    };

    /** A phrase: count moves along the mode scale (0..6 entries used), each with its
        duration in beats. */
    struct Motif
    {
        static constexpr int maxEntries = 6;

        std::int32_t count = 0;
        std::int32_t step[maxEntries] {};
        float dur[maxEntries] {};
    };

    /** One altitude band of the open-air voicing: below `upper`, `count` chord tones, each
        named by its role (0 root, 1 fifth, 2 third, 3 extension, 4 seventh) and placed
        nearest its target note. */
    struct VoicingBand
    {
        float upper;
        std::int32_t count;
        std::int32_t targets[6];
        std::int32_t roles[6];
    };

    /** A sounding pad note; note -1 marks an empty slot. */
    struct PadSlot
    {
        std::int32_t note = -1;
        NoteHandle handle;
    };

    static constexpr int numPadSlots = 8;

    /** Side of a zone at density factor 1, in world units. */
    static constexpr double zoneBaseSize = 1500.0;

    /** Scale moves from which generated phrases are drawn (the kept-thing preview reads them too). */
    static constexpr std::int32_t motifSteps[7] = { -2, -1, 1, 2, 3, -3, 1 };

    /** Degrees the village progression steps through. */
    static constexpr std::int32_t villageDegrees[4] = { 0, 5, 3, 4 };

    /** The open-air voicing bands, by rising upper altitude; the last reaches 1e9. */
    static const VoicingBand voicingBands[6];

    double zoneAnchor[2] { 0.0, 0.0 };      // x, z of the point whose zone has degree 0
    double zoneSize = 375.0;                // 1500 / kDensity[density]
    std::int32_t anchorCell[2] { 0, 0 };    // zone cell of zoneAnchor, per axis
    std::int32_t villageProgression = 0;    // advanced by the village music
    char chordName[40] {};                  // chord now sounding; empty = none yet
    Voicing currentVoicing;                 // last zone voicing, kept also on land
    PadSlot padSlots[numPadSlots];
    double padNextTime = 0.0;               // no take-off entry note starts before this
};

} // namespace skerrows
