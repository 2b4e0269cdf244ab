#pragma once

#include <atomic>
#include <cstdint>

namespace skerrows
{

/** Sources of a note passed to Game::on, 0..20. Each fixes a level, a MIDI channel and a program source. */
enum SoundKind : int
{
    kindPad = 0,
    kindSteps = 1,
    kindRain = 2,
    kindYourPlaying = 3,
    kindBirdCall = 4,
    kindAnswer = 5,
    kindFixedThing = 6,
    kindInsects = 7,
    kindFish = 8,
    kindCrabs = 9,
    kindThunder = 10,
    kindWhales = 11,
    kindWind = 12,
    kindSnow = 13,
    kindStars = 14,
    kindGlow = 15,
    kindSea = 16,
    kindWaves = 17,
    kindLandmark = 18,
    kindCreature = 19,
    kindComets = 20,
    numSoundKinds = 21
};

struct Tone
{
    const char* name;
    int group;
    int program;
};

constexpr int numTones = 58;

/** The 58 tones {name, palette group, default General MIDI program}. The name is the palette file key. */
extern const Tone kTones[numTones];

constexpr int numToneGroups = 8;

/** The sound palette's group names; a tone's group indexes it. */
extern const char* const kToneGroups[numToneGroups];

/** The 16 General MIDI families; family i names programs 8i .. 8i + 7. */
extern const char* const kGmFamilies[16];

/** The 128 General MIDI program names in program order, lower case. */
extern const char* const kGmNames[128];

/** The 7 export layers; a note's layer is its MIDI channel. */
extern const char* const kLayerNames[7];

/** Returned by Game::on; through it the caller ends its note early. */
struct NoteHandle
{
    static constexpr std::int32_t sampledBit = 1 << 30;

    std::int32_t voice = -1;   // -1 none; a synth voice id; or a sampled note id | sampledBit
    std::int32_t note = 0;
    std::int32_t channel = 0;
    std::int32_t pad = 0;
    std::int64_t record = -1;  // index in the note record, -1 none

    bool isEmpty() const noexcept { return voice == -1 && record == -1; }
};

static_assert (sizeof (NoteHandle) == 24, "NoteHandle is a 24-byte record");

/** One entry of the note record, read without a lock by the export.
    Every field is an atomic, stored with release and loaded with acquire, so a concurrent
    reader never sees a torn value; it re-checks playedCount after copying to drop records
    overwritten meanwhile. */
struct PlayedNote
{
    std::atomic<double> start { 0.0 };
    std::atomic<double> end { -1.0 };  // -1 while sounding
    std::atomic<std::uint8_t> note { 0 };
    std::atomic<std::uint8_t> velocity { 0 };
    std::atomic<std::uint8_t> channel { 0 };
    std::atomic<std::uint8_t> program { 0 };
    std::uint8_t reserved[4] {};
};

static_assert (sizeof (PlayedNote) == 24, "PlayedNote is a 24-byte record");

/** A plain copy of a PlayedNote, as the export holds it. */
struct PlayedNoteCopy
{
    double start = 0.0, end = -1.0;
    int note = 0, velocity = 0, channel = 0, program = 0;
};

constexpr int playedRingSize = 32768;

} // namespace skerrows
