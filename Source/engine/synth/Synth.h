#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/synth/SynthLanes.h"
#include "engine/synth/SynthVoice.h"
#include "engine/dsp/VoiceBus.h"
#include "engine/synth/WaveTables.h"

namespace skerrows
{

/** The operator synthesizer: 64 voices over the four wave tables, the synthesized voice-bus
    block and the voice id counter.

    prepare() is called from the engine's prepare (never while render runs). Everything else
    belongs to the audio thread and neither allocates, locks nor waits. */
class Synth
{
public:
    static constexpr int numVoices = 64;

    /** Voice ids count 1 .. maxVoiceId and then start again at 1, so they never reach bit 30
        (the mark of a sampled note) and never overflow. */
    static constexpr std::int32_t maxVoiceId = (1 << 30) - 1;

    Synth();

    /** Stores the rate, takes the process's wave tables (built by the first prepare of the
        process), prepares the bus block (lanes to 1.86,
        per-sample smoothing) and makes every voice inactive at once. The id counter carries
        on. Rates that are not finite and positive are replaced by 48000. Makes the vector
        lanes' buffers once, where the CPU runs them. */
    void prepare (double sampleRate);

    /** Whether render may run voices in vector lanes (the default) where the CPU has them;
        false keeps every voice on the scalar path. The output is the same bit for bit
        either way (tests compare the two). Not while render runs. */
    void allowLanes (bool allowed) noexcept              { lanesAllowed = allowed; }
    bool rendersInLanes() const noexcept                  { return lanesAllowed && lanes != nullptr; }

    /** Starts a voice: program (taken AND 127), MIDI note (clamped to 0..127), gain 0..1
        (clamped) and routing class 0 pad, 1 plain, 2 filtered, 3 your playing (others play
        as plain). Takes the first inactive voice, else the oldest released one, else the
        oldest. Returns the new voice id. */
    std::int32_t start (int program, int note, float gain, int routingClass) noexcept;

    /** The same with a program row of the caller's own (tools and tests). */
    std::int32_t start (const SynthProgram& row, int note, float gain, int routingClass) noexcept;

    /** Releases the active, unreleased voice with this id; any other id (a stale handle, -1, a
        sampled note) changes nothing. */
    void release (std::int32_t id) noexcept;

    /** Releases every active, unreleased voice (a new world). */
    void releaseAll() noexcept;

    /** Makes every voice inactive at once. */
    void stopAll() noexcept;

    /** Renders n samples of every active voice: the pad (class 0) through the pad pump and
        low-pass and the plain classes are added into busA, the filtered class into busB.
        Adds, never overwrites. Smooths the bus block once per sample, also when no voice
        sounds. Does nothing before the first prepare(). */
    void render (float* busA, float* busB, int n) noexcept;

    /** The synthesized voice-bus block; the control tick sets its targets. */
    VoiceBus& bus() noexcept                          { return voiceBus; }
    const VoiceBus& bus() const noexcept              { return voiceBus; }

    const SynthVoice& voice (int index) const noexcept { return voices[(size_t) index]; }
    int activeVoiceCount() const noexcept;
    const WaveTables& tables() const noexcept          { return WaveTables::shared(); }
    double sampleRate() const noexcept                 { return rate; }

    /** The last id handed out (0 before the first start). */
    std::int32_t voiceCounter() const noexcept         { return idCounter; }

    /** Continues counting from value (clamped to 0 .. maxVoiceId); for tools and tests. */
    void setVoiceCounter (std::int32_t value) noexcept;

private:
    int allocate() const noexcept;
    void renderVoices (int m) noexcept;
    void renderVoicesInLanes (int m) noexcept;

    static constexpr int block = 256;

    const WaveTables* waveTables = nullptr;
    VoiceBus voiceBus;
    std::array<SynthVoice, numVoices> voices {};
    std::int32_t idCounter = 0;
    double rate = 48000.0;
    SynthOperator::Clock clock { 1.0 / 48000.0, 1.0f / 48000.0f, 44100.0f / 48000.0f };
    double delta = 1.0 / 48000.0;

    // Per-sample bus values and class sums of the block being rendered.
    float laneGains[VoiceBus::numLanes][block] {};
    float pumpGains[block] {};
    float vibratoRatios[block] {};
    SynthVoice::Scratch scratch;
    float padSum[block] {};
    float plainSum[block] {};
    float filteredSum[block] {};

    /** The lane path's buffers: each voice's output of the block, summed in voice order. */
    struct LaneWork
    {
        synthlanes::Buffers buffers;
        alignas (32) float out[numVoices][block];
    };

    static_assert (block <= synthlanes::span, "a block fits the lanes' buffers");

    std::unique_ptr<LaneWork> lanes;
    bool lanesAllowed = true;
};

} // namespace skerrows
