#pragma once

#include <cstdint>

namespace skerrows
{

/** Operator waves as stored in a program row. */
namespace synthwave
{
    constexpr std::int32_t sine = 0;          // table
    constexpr std::int32_t triangle = 1;
    constexpr std::int32_t saw = 2;           // band-limited
    constexpr std::int32_t square = 3;        // band-limited
    constexpr std::int32_t fourHarmonic = 4;  // table
    constexpr std::int32_t noise = 5;         // table, read by position
    constexpr std::int32_t metallic = 6;      // table, read by position (6 and above)
}

/** One instrument of the operator synthesizer: an operator count (1..4) and four operator
    records, of which only the first count are used (the rest are zero).

    Operator source: 0 is a carrier sounding the note into the voice; 1..10 modulates the
    frequency of operator (source - 1); 11 and above modulates the amplitude of operator
    (source - 11). A modulator always points at a lower index. */
struct SynthProgram
{
    struct Operator
    {
        std::int32_t source;
        std::int32_t wave;
        float ratio;         // frequency = base * ratio + offset
        float offset;        // Hz
        float level;         // carriers: amplitude; modulators: depth relative to the target's frequency
        float attack;        // s of linear rise; 0 starts at the peak
        float hold;          // s at the peak after the attack
        float decay;         // time constant (s) toward the sustain level
        float sustain;       // fraction of the peak
        float release;       // time constant (s) toward 0 after release
        float glideRatio;    // the frequency glides toward start * glideRatio; 1 = none
        float glideTime;     // time constant (s) of the glide; <= 0 jumps at once
        float keyTracking;   // peak *= 2^(keyTracking * (note - 60) / 12)
    };

    static constexpr int maxOperators = 4;

    std::int32_t count;
    Operator op[maxOperators];
};

static_assert (sizeof (SynthProgram::Operator) == 13 * 4, "an operator record is 13 words");
static_assert (sizeof (SynthProgram) == 4 + 4 * 13 * 4, "a program is a count and four operator records");

constexpr int numPrograms = 128;

/** The 128 General MIDI instruments of the synthesizer, indexed by program 0..127. */
extern const SynthProgram kPrograms[numPrograms];

} // namespace skerrows
