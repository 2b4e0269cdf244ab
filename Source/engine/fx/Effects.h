#pragma once

#include <cstdint>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Limiter.h"
#include "engine/dsp/Random.h"
#include "engine/fx/ReverbBank.h"
#include "engine/fx/ShifterBank.h"
#include "engine/dsp/VoiceBus.h"

namespace skerrows
{

/** The engine's space: turns the two mono voice buses into the stereo output through a room,
    the main compressor, the darkening low-pass, tape, ping-pong delay, a large reverb, gated
    reverb throws, a pitched cloud, hiss, pan, two bus compressors and a look-ahead limiter.
    One amount, the space target h (0..1), sets how much of each is heard.

    It also holds the voice-bus block of the sampled voices (stepped per 16-sample chunk).

    prepare() allocates and must not run concurrently with anything else. Every other member
    belongs to the audio thread and never allocates, locks or waits. */
class Effects
{
public:
    /** What the control tick knows about the world when it sets the effect controls. */
    struct TickControls
    {
        bool pumping = false;     // button held, in flight at or above the sea, no found banner
        float strokeTimer = 0.0f; // the player's strong-stroke timer (s)
        bool belowSea = false;    // the player is below the sea surface
        double time = 0.0;        // game time (s)
        double altitude = 0.0;
        float fog = 0.0f, rain = 0.0f, storm = 0.0f;
    };

    /** The throw's state, readable for checks. */
    struct ThrowState
    {
        float level = 0.0f;
        float gateLeft = 0.0f;        // s the gate stays open
        float bandTarget = 1800.0f;   // Hz; the band-pass starts there
        float delayTarget = 0.29f;    // s
        float sinceChoice = 99.0f;    // s since the delay time was last chosen
        float envelope = 0.0f;
        float band = 1800.0f;         // smoothed band (Hz)
        float delay = 0.29f;          // smoothed delay (s)
    };

    /** Delay times a throw chooses from, indexed by floor (3.99 u). */
    static constexpr float throwDelays[4] { 0.29f, 0.375f, 0.44f, 0.58f };

    Effects() = default;

    /** Rebuilds every line, filter, reverb and shifter for the rate, resets the limiter gain
        to 1, the throw delays to 0.29 s and the sample bus to its defaults, and sets the
        tape's smoothed space to the current target. The fifteen parameter smoothers, the pump
        level and the cutoff glide keep their values. Rates that are not finite and positive
        are replaced by 48000. */
    void prepare (double sampleRate);

    //==============================================================================
    // Control tick (audio thread)

    /** The space target h, clamped to 0..1. Set every tick. */
    void setSpace (float h) noexcept;

    /** The pause as the current tick saw it: silences the hiss and refuses throws. */
    void setPaused (bool paused) noexcept { pausedTick = paused; }

    /** The running tick's effect controls: the fast-flight pump, the underwater vibrato, the
        cutoff target and the fog and rain copies. The pump and the vibrato are written to
        both voice buses: the synthesized one given here and the sampled one held inside. */
    void tickControls (const TickControls& controls, VoiceBus& synthBus) noexcept;

    /** Fires a throw: u in [0, 1) picks the band and, when the last choice is over 9 s old,
        the delay; the gate stays open for `gate` seconds. Nothing happens when h < 0.05 or
        the tick is paused. */
    void throwNow (float u, float gate) noexcept;

    /** Draws u from the engine's shared source (exactly one draw, whether or not the throw
        fires), then throwNow (u, gate). */
    void throwNow (Random& rng, float gate) noexcept { throwNow (rng.draw(), gate); }

    /** The voice-bus block of the sampled voices. */
    VoiceBus& sampleBus() noexcept { return samples; }
    const VoiceBus& sampleBus() const noexcept { return samples; }

    //==============================================================================
    // Audio run (audio thread)

    /** Runs n samples of bus A and bus B through the chain and writes n samples to each
        output (written, not added). busB may be null for a silent bus B. Denormals are
        flushed for the duration. A run whose input or output is not finite resets every
        effect state and writes silence, so one bad sample cannot poison the feedback lines.
        Before prepare(), or without bus A, it writes silence. */
    void process (const float* busA, const float* busB, float* outLeft, float* outRight,
                  int n) noexcept;

    /** Test seam: false runs the chain's own loops compiled for any x86-64 (the reverb and
        shifter banks choose their paths themselves); true takes the AVX2 build where the CPU
        has it, as prepare() does. Both give the same bits. */
    void allowWidePath (bool allow) noexcept;
    bool widePath() const noexcept { return wide; }

    //==============================================================================
    // State, readable for checks

    float cutoffTarget() const noexcept { return cutoffTargetHz; }
    float cutoff() const noexcept { return cutoffHz; }
    float pumpLevel() const noexcept { return pumpP; }
    const ThrowState& throwState() const noexcept { return throwing; }
    double sampleRate() const noexcept { return rate; }

private:
    // The parameter smoothers, in the order their targets are computed.
    enum Param
    {
        dryCut,
        tapeMix,
        tapeDry,
        wetBig,
        pingSend,
        pingFeedback,
        roomSend,
        cloudSend,
        cloudFeedback,
        cloudOut,
        chorusDepth,
        throwOut,
        throwReturn,
        hiss,
        fade,
        numParams
    };

    /** Fills `paramSlots` targets from h, the weather copies and the pause. */
    void computeTargets (float* targets) const noexcept;
    void runBlock (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                   const float* targets, float& guard) noexcept;
    // runBlock's body, compiled once for any x86-64 and once with AVX2 (three-operand forms,
    // no FMA: the same roundings), chosen at run time.
    inline __attribute__ ((always_inline)) void runBlockBody (const float* busA, const float* busB, float* outLeft,
                                                               float* outRight, int n, const float* targets,
                                                               float& guard) noexcept;
    void runBlockPlain (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                        const float* targets, float& guard) noexcept;
    void runBlockWide (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                       const float* targets, float& guard) noexcept;
    void resetStates() noexcept;

    VoiceBus samples;

    double rate = 48000.0;
    float r = 48000.0f;
    float spaceTarget = 0.0f;
    float tapeSpace = 0.0f;   // h smoothed with 0.25 s
    bool pausedTick = false;
    float cutoffTargetHz = 15000.0f;
    float cutoffHz = 15000.0f;
    float fog = 0.0f, rain = 0.0f;
    float pumpP = 0.0f;

    // Smoothed in groups of four lanes; the slot past the last parameter stays 0.
    static constexpr int paramSlots = 16;
    static_assert (numParams <= paramSlots, "every parameter needs a slot");
    alignas (16) float params[paramSlots] {};

    // Per-sample smoothing coefficients.
    float paramCoef = 0.0f, tapeSpaceCoef = 0.0f, cutoffCoef = 0.0f, bandCoef = 0.0f;
    float throwAttackCoef = 0.0f, throwReleaseCoef = 0.0f;

    // Modulation phases: tape wow, flutter and drift, chorus, pan.
    float phases[5] {};
    float phaseSteps[5] {};

    DelayLine tapeLine, chorusLine, ping1, ping2, throwLine;

    Biquad tapeTone, pingLowPass, cloudHighPass, chorusLowPass, throwHighPass, throwLowPass,
        hissBandPass, throwBandPass, darken, darkenB;

    int refreshCountdown = 32;
    float bandSetAt = 1800.0f, darkenSetAt = 15000.0f; // the frequencies the moving filters have
    int blockLength = 1; // samples per runBlock: no feedback path or read-ahead closes inside one

    // The large reverb, the cloud's, the throws' and the room, as the bank's lanes.
    enum Lane
    {
        bigLane,
        cloudLane,
        throwLane,
        roomLane
    };
    fx::ReverbBank reverbs;

    // The octave up, the fifth up and the octave down as the bank's lanes; the last lane idles.
    enum ShifterLane
    {
        octaveUp,
        fifthUp,
        octaveDown
    };
    fx::ShifterBank shifters;

    Compressor mainComp, throwComp, cloudComp, busComp, ceilingComp;
    Limiter limiter;

    ThrowState throwing;
    float cloudStored = 0.0f;
    bool prepared = false;
    bool wide = false;

    // The per-sample values of one block, passed from stage to stage.
    struct Block
    {
        static constexpr int size = fx::ReverbBank::maxBlock;
        alignas (16) float params[size][paramSlots];
        float tapeDelay[size], chorusDelay[size], pan[size];
        float throwEnvelope[size], throwDelay[size];
        float cutoff[size], band[size];
        bool refresh[size];
        float verbL[size][4], verbR[size][4], verbIn[size][4];
        float main[size], mix[size], pingA[size], pingB[size], tx[size], gated[size], tout[size], cv[size];
        float pingFeedback[size], throwFeedback[size], cloudGain[size], noise[size], low[size];
        float left[size], right[size];
        Float4 shifted[size]; // into the shifter bank, and out of it
        float work[size], gain[size]; // the tape's saturation; a compressor's detector levels, then its gains
    };
    static_assert (Block::size % 4 == 0, "the vector loops run over whole groups of four");
    Block block {};

    Random hissNoise { 0x9E3779B9u };
};

} // namespace skerrows
