#pragma once

#include <cstdint>

#include "engine/synth/SynthVoice.h"

namespace skerrows
{

/** Operator voices rendered eight at a time, one voice per lane of the CPU's 256-bit vectors
    (AVX2), with the same operations in the same order as SynthOperator::render, so every
    output bit and every state bit is the same as rendering the voices one by one.

    Voices share lanes when they have the same lane key: the same operator count, waves and
    routing. Release, glide and the envelope's stages are masks per lane. Noise and metallic
    waves do not fit (key 0) and stay on the scalar path. Audio thread only; nothing here
    allocates. */
namespace synthlanes
{
    constexpr int width = 8;
    constexpr int span = SynthVoice::Scratch::size;

    /** True when this CPU runs the lane code (checked once). */
    bool available() noexcept;

    /** The voice's grouping key; 0 for a voice that does not fit the lanes. */
    std::uint32_t key (const SynthVoice& voice) noexcept;

    /** Lane-interleaved working buffers: sample i of lane j at [i * width + j]. The owner
        makes them once, outside the audio thread. */
    struct Buffers
    {
        alignas (32) float frequencyIn[SynthProgram::maxOperators][span * width];
        alignas (32) float amplitudeIn[SynthProgram::maxOperators][span * width];
        alignas (32) float voiceOut[span * width];
        alignas (32) float discard[span * width];

        Buffers() noexcept;
    };

    /** Renders m (<= span) samples of count (1..width) voices of one key, every one sounding
        all m samples (soundingSamples already said so): each voice's carriers into out[j]
        (overwritten), its operators' state and its age advanced as SynthVoice::render does.
        vibrato is the shared vibrato ratio per sample. */
    void render (SynthVoice* const* voices, int count, const WaveTables& tables, const float* vibrato,
                 float* const* out, int m, const SynthOperator::Clock& clock, double delta,
                 Buffers& buffers) noexcept;

    /** sum[i] += out[i] * gain[i] for m samples, bit for bit as the scalar loop. */
    void accumulate (float* sum, const float* out, const float* gain, int m) noexcept;
}

} // namespace skerrows
