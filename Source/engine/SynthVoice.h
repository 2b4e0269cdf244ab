#pragma once

#include <cstdint>

#include "engine/SynthOperator.h"

namespace skerrows
{

/** One voice of the operator synthesizer: up to four operators of one program. Audio thread
    only; start() and render() never allocate. */
struct SynthVoice
{
    /** Routing classes: which bus lane a voice sounds through. */
    enum RoutingClass : std::int32_t
    {
        pad = 0,
        plain = 1,
        filtered = 2,
        yourPlaying = 3
    };

    std::uint8_t active = 0;
    std::uint8_t released = 0;
    std::uint8_t followsVibrato = 0;
    std::int32_t id = 0;
    std::int32_t operatorCount = 0;
    std::int32_t routingClass = plain;
    double age = 0.0;                 // s since start
    float timeSinceRelease = 0.0f;
    float lifetimeAfterRelease = 0.0f;
    SynthOperator op[SynthProgram::maxOperators];

    /** Starts the voice with a program row, MIDI note n, gain v in 0..1 and routing class c
        at the given rate; id is the new voice id. */
    void start (const SynthProgram& program, int note, float gain, int routing, std::int32_t voiceId, double rate) noexcept;

    /** Marks the voice released; its release clock starts at 0. */
    void release() noexcept
    {
        released = 1;
        timeSinceRelease = 0.0f;
    }

    /** Renders up to n samples, adding voice output * gain[i] into sum[i]. vibrato[i] is the
        smoothed vibrato ratio per sample. Stops early (and goes inactive) when the release
        lifetime is over. */
    void render (const WaveTables& tables, const float* vibrato, const float* gain, float* sum, int n,
                 const SynthOperator::Clock& clock, double delta) noexcept;
};

} // namespace skerrows
