#pragma once

#include <array>
#include <cstdint>

#include "engine/sampler/SampleBank.h"
#include "engine/sampler/SampleLanes.h"
#include "engine/sampler/SampleVoice.h"

namespace skerrows
{

class VoiceBus;

/** The sampled voices: a checked view of the shared bank and 96 SampleVoices.

    attach() and prepare() are called with no render running (the processor's constructor,
    prepare). Everything else belongs to the audio thread and never allocates, locks or
    waits. The sample bus block itself lives with the effects; render() is handed it, steps
    it once per 16 samples of the run and reads its lanes, pump and vibrato. */
class Sampler
{
public:
    static constexpr int numVoices = 96;
    static constexpr int maxVoicesPerNote = 4;
    static constexpr int chunk = SampleVoice::chunk;

    /** Note ids count 1 .. maxNoteId and then start again at 1, so an id never reaches
        bit 30 (the mark of a sampled note in a handle). */
    static constexpr std::int32_t maxNoteId = (1 << 30) - 1;

    Sampler() noexcept;

    /** Runs the header test on the shared bank bytes and keeps a view of them (nothing is
        copied: the bytes must outlive this object). A refused bank leaves an empty view.
        Makes every voice inactive. Returns whether the bank is loaded. */
    bool attach (const void* data, std::uint64_t size) noexcept;

    bool loaded() const noexcept                     { return sampleBank.loaded(); }
    const SampleBank& bank() const noexcept          { return sampleBank; }

    /** Stores the rate, makes every voice inactive and restarts the bus chunk clock.
        Rates that are not finite and positive are replaced by 48000. */
    void prepare (double sampleRate) noexcept;

    /** The id after `counter`: counter + 1, wrapping from maxNoteId back to 1. */
    static std::int32_t nextNoteId (std::int32_t counter) noexcept;

    /** Starts the voices of one note: every zone of the program (clamped to 0..127) whose
        key range holds key (clamped to 0..127), whose velocity range holds velocityByte and
        which is playable, in bank order, at most four; a velocity byte below 1 starts none. gain is the note's v (0..1),
        routingClass 0 pad (follows the vibrato, takes the pump), 1 plain, 2 filtered (bus B),
        3 your playing. Voices are taken first inactive, else the oldest released voice of
        another note, else the oldest voice of another note; when none is left the note's
        remaining zones are skipped. Returns the number of voices started (0..4). */
    int start (std::int32_t noteId, int program, int key, int velocityByte, float gain, int routingClass) noexcept;

    /** Marks released every active, unreleased voice of this note id. */
    void release (std::int32_t noteId) noexcept;

    /** Marks every active voice released (a new world). */
    void releaseAll() noexcept;

    /** Makes every voice inactive at once. */
    void stopAll() noexcept;

    /** Adds n samples of every active voice into busA (classes 0, 1, 3, and 2 when busB is
        null) and busB (class 2). Steps `bus` once per 16 samples of the run, also when no
        voice sounds; the step at a chunk boundary comes before any voice control step at
        that sample. Does nothing when no bank is loaded. */
    void render (float* busA, float* busB, int n, VoiceBus& bus) noexcept;

    /** Loudness trim of a program's voices (clamped to 0..127); starts as kSampleTrim.
        For tools and tests. */
    void setProgramTrim (int program, float trim) noexcept;
    float programTrim (int program) const noexcept;

    /** Whether render() runs the voices through the AVX2 lanes (the same bits as the scalar
        path); on where the CPU has AVX2. Asking for lanes without AVX2 keeps the scalar path.
        For tests and tools, between renders. */
    void setLanes (bool on) noexcept;
    bool lanes() const noexcept                         { return useLanes; }

    const SampleVoice& voice (int index) const noexcept { return voices[(std::size_t) index]; }
    int activeVoiceCount() const noexcept;
    double sampleRate() const noexcept                  { return rate; }

private:
    int allocate (std::int32_t noteId) const noexcept;

    /** One segment of the run (n <= chunk) through the lanes: each voice's control steps
        and interpolation, the filters eight voices side by side, then the sum in voice
        order. */
    void renderLanes (float* busA, float* busB, int n, const VoiceBus& bus) noexcept;

    struct LaneSlot
    {
        int voice = 0;
        int end = 0;      // samples the voice gives this segment
    };

    SampleBank sampleBank;
    std::array<SampleVoice, numVoices> voices {};
    std::array<float, 128> trims {};
    double rate = 48000.0;
    float chunkSeconds = 16.0f / 48000.0f;
    int busCountdown = 0;
    bool useLanes = false;

    // The lanes' rows: one per sounding voice, fixed here so rendering never allocates (the
    // kernels need no alignment).
    float laneValues[numVoices][SampleLanes::rowLength] {};
    float laneGains[numVoices][SampleLanes::rowLength] {};
    std::array<LaneSlot, numVoices> laneSlots {};
    SampleLanes::FilterGroup laneFilters {};
};

} // namespace skerrows
