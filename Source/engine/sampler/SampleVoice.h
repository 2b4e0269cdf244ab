#pragma once

#include <cstdint>
#include <limits>

#include "engine/sampler/SampleBank.h"

namespace skerrows
{

class VoiceBus;

/** One sampled voice: a zone of the bank played with four-point interpolation, volume and
    modulation envelopes, two triangle LFOs, a resonant low-pass and per-chunk gain ramps.
    Control values are recomputed once per 16-sample chunk of the voice's own clock.
    Audio thread only; nothing here allocates. */
struct SampleVoice
{
    static constexpr int chunk = 16;

    std::uint8_t active = 0;
    std::uint8_t released = 0;
    std::uint8_t followsVibrato = 0;   // routing class 0, the pad
    std::uint8_t filterOn = 0;
    std::uint8_t lfoToVolumeOn = 0;
    std::uint8_t looping = 0;          // the zone loops and its loop points are sound
    std::int32_t noteId = 0;
    std::int32_t routingClass = 1;
    std::int32_t samplesLeft = 0;      // in the current chunk; 0 starts a new chunk

    double position = 0.0;             // samples from the start of the bank's sample data
    double age = 0.0;                  // s since start, for stealing and the LFOs

    SampleZone zone;

    float pitch = 0.0f;                // cents
    float baseRate = 1.0f;             // zone rate / engine rate
    float rate = 1.0f;                 // samples per output sample
    float amplitude = 0.0f;
    float volHold = 0.0f, volDecay = 0.0f, modHold = 0.0f, modDecay = 0.0f;   // key-scaled

    float envelopeAge = 0.0f;
    float attenuation = 0.0f;          // dB
    float level = 0.0f;                // linear volume envelope
    std::uint8_t releaseStarted = 0;
    float modEnvelope = 0.0f;

    float gain = 0.0f;
    float gainStep = 0.0f;

    float cutoff = 13500.0f;           // cents
    float q = 0.707f;

    // The control step's powers, kept with the input they were computed from: made again
    // only when that input moves (a NaN key never matches).
    float levelAttenuation = std::numeric_limits<float>::quiet_NaN(), levelOfAttenuation = 0.0f; // 10^(-A/20)
    float rateCents = std::numeric_limits<float>::quiet_NaN(), rateOfCents = 1.0f;   // base rate x 2^(cents/1200)
    float volumeLfo = std::numeric_limits<float>::quiet_NaN(), volumeOfLfo = 1.0f;   // 10^(-modLfoToVolume lm/200)

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float designedCutoff = -1.0f;      // cents the coefficients were made for; -1 none yet
    float z1 = 0.0f, z2 = 0.0f;

    /** Starts the voice on a zone the caller has checked playable. key 0..127, note gain v
        0..1, trim the program's loudness trim. */
    void start (const SampleZone& zone, int key, float v, float trim, int routing, std::int32_t id,
                double engineRate) noexcept;

    /** The control step at the start of a chunk (envelopes, LFOs, rate, filter, gain ramp).
        May make the voice inactive. Leaves the filter state alone: with the filter on, the
        caller flushes it (flushFilterState) before the chunk's first sample. */
    void control (const VoiceBus& bus, float engineRate, float chunkSeconds) noexcept;

    /** 10^(-attenuationDb / 20), computed again only when the attenuation has moved. */
    float levelOf (float attenuationDb) noexcept;

    /** Sets a filter state below 1e-25 to 0 (keeps denormals out between chunks). */
    void flushFilterState() noexcept;

    /** Renders n samples (n <= samplesLeft) into bus A or B; stops at once at the end of a
        one-shot zone. */
    void renderSamples (const SampleBank& bank, float* busA, float* busB, int n) noexcept;

    /** The lanes' first stage: n (1..16, <= samplesLeft) interpolated samples into values,
        unfiltered, and the ramp's gain at each into gains; position and gain move on. Uses
        the AVX2 kernel (SampleLanes::available() must hold). Returns how many samples were
        made before a one-shot zone ended (the voice is then inactive). */
    int renderSpan (const SampleBank& bank, float* values, float* gains, int n) noexcept;

    /** Renders n samples of the bus's current segment, running control steps as the voice's
        chunks begin. */
    void render (const SampleBank& bank, const VoiceBus& bus, float* busA, float* busB, int n,
                 float engineRate, float chunkSeconds) noexcept;
};

} // namespace skerrows
