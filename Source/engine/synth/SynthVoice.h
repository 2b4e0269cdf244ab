#pragma once

#include <cstdint>

#include "engine/synth/SynthOperator.h"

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

    /** Working buffers for rendering one span of a voice; the owner keeps one. */
    struct Scratch
    {
        static constexpr int size = 256;

        float frequencyIn[SynthProgram::maxOperators][size];
        float amplitudeIn[SynthProgram::maxOperators][size];
        float voiceOut[size];
        float discard[size];   // output of an operator that feeds nothing
        float ones[size];      // the vibrato of voices that do not follow it
        float zeros[size];     // the inputs of operators nothing modulates

        Scratch() noexcept;
    };

    /** Renders n samples, adding voice output * gain[i] into sum[i]. vibrato[i] is the
        smoothed vibrato ratio per sample. Stops (and goes inactive) on the sample where the
        release lifetime is over. */
    void render (const WaveTables& tables, const float* vibrato, const float* gain, float* sum, int n,
                 const SynthOperator::Clock& clock, double delta, Scratch& scratch) noexcept;

    /** The first step of rendering m (<= Scratch::size) samples: advances the release clock
        and returns how many of them the voice still sounds, going inactive on the last one
        when its lifetime after release is over. */
    int soundingSamples (int m, float step) noexcept;

    /** The second step: renders m (<= Scratch::size) samples of the operators into out
        (overwritten), the sum of the carriers per sample. vibrato is this voice's own (ones
        for a voice that does not follow it). Leaves age alone. */
    void renderOperators (const WaveTables& tables, const float* vibrato, float* out, int m,
                          const SynthOperator::Clock& clock, Scratch& scratch) noexcept;
};

} // namespace skerrows
