/*
 * Turns two mono buses into the stereo output, sample by sample, through compressor, darkening
 * filter, tape, ping-pong, reverbs, throw, pitched cloud and limiter. prepare must come first,
 * since it sizes the lines and sets the filters. Between calls of process, setSpace and
 * tickControls store targets; process reads them at its start and glides towards them, so that a
 * control step does not become a click. Lines, filters and reverbs carry sound from one call to
 * the next until resetStates clears them.
 */
#include "engine/Effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ScopedFlushToZero.h"
#include "engine/DspMath.h"

namespace skerrows
{

namespace
{
constexpr double sectionQ = 0.707;

float coefFor (double seconds, double stepsPerSecond) noexcept
{
    // The step that closes 1 - 1/e, about 63 %, of the gap in the given time. For 0.08 s at 48000
    // steps per second that is 3840 steps and a coefficient near 0.00026.
    return (float) (1.0 - std::exp (-1.0 / (seconds * stepsPerSecond)));
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

struct FixedFilter
{
    Biquad Effects::*filter;
    Biquad::Type type;
    double frequency;
    double q;
};

struct CompressorRow
{
    Compressor Effects::*compressor;
    Compressor::Settings settings;
};

constexpr float phaseHz[5] { 0.55f, 6.2f, 0.13f, 0.31f, 0.23f };
constexpr int refreshInterval = 32;
} // namespace

void Effects::prepare (double sampleRate)
{
    rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    r = (float) rate;

    paramCoef = coefFor (0.08, rate);
    tapeSpaceCoef = coefFor (0.25, rate);
    cutoffCoef = coefFor (0.4, rate);
    bandCoef = coefFor (0.4, rate);
    throwAttackCoef = coefFor (0.012, rate);
    throwReleaseCoef = coefFor (0.08, rate);

    for (int k = 0; k < 5; ++k)
        phaseSteps[k] = (float) (phaseHz[k] / rate);

    // Lengths leave room for the longest read: the tape reaches at most 0.0286 s and the chorus
    // 0.036 s of their 0.09 s, and the ping-pong 0.5625 s of its 2.1 s.
    tapeLine.resize ((int) (0.09 * rate));
    chorusLine.resize ((int) (0.09 * rate));
    ping1.resize ((int) (2.1 * rate));
    ping2.resize ((int) (2.1 * rate));
    throwLine.resize ((int) (2.1 * rate));

    using T = Biquad::Type;
    const FixedFilter fixedFilters[] {
        { &Effects::tapeTone,      T::lowPass,  8600.0,  0.4 },
        { &Effects::pingLowPass,   T::lowPass,  3600.0,  sectionQ },
        { &Effects::cloudHighPass, T::highPass, 240.0,   sectionQ },
        { &Effects::chorusLowPass, T::lowPass,  7200.0,  sectionQ },
        { &Effects::throwHighPass, T::highPass, 300.0,   sectionQ },
        { &Effects::throwLowPass,  T::lowPass,  5200.0,  sectionQ },
        { &Effects::hissBandPass,  T::bandPass, 5200.0,  0.3 },
        // Moving filters at their starting frequencies; refreshed every 32 samples.
        { &Effects::throwBandPass, T::bandPass, 1800.0,  0.6 },
        { &Effects::darken,        T::lowPass,  15000.0, sectionQ },
        { &Effects::darkenB,       T::lowPass,  15000.0, sectionQ },
    };

    for (const auto& row : fixedFilters)
        (this->*row.filter).set (row.type, row.frequency, row.q, rate);

    const CompressorRow compressors[] {
        //                        threshold knee ratio make-up     attack  release
        { &Effects::mainComp,    { -24.0f, 30.0f, 12.0f, 1.8365383f, 0.003f, 0.25f } },
        { &Effects::throwComp,   { -16.0f, 6.0f,  10.0f, 2.2438819f, 0.002f, 0.2f } },
        { &Effects::cloudComp,   { -18.0f, 6.0f,  12.0f, 2.5852349f, 0.003f, 0.25f } },
        { &Effects::busComp,     { -5.0f,  6.0f,  3.0f,  1.1006942f, 0.006f, 0.2f } },
        { &Effects::ceilingComp, { -2.5f,  0.0f,  20.0f, 1.178284f,  0.001f, 0.09f } },
    };

    for (const auto& row : compressors)
        (this->*row.compressor).prepare (row.settings, rate);

    //                                           decay damping seed
    const fx::ReverbBank::Settings reverbSettings[] { { 3.4f, 0.35f, 1 },   // large
                                                      { 6.5f, 0.75f, 2 },   // cloud
                                                      { 4.4f, 0.9f,  3 },   // throws
                                                      { 0.5f, 0.6f,  4 } }; // room
    reverbs.prepare (r, reverbSettings);

    octaveUp.prepare   (r, 2.0f, 0.12f, 0.17f);
    fifthUp.prepare    (r, 1.5f, 0.09f, 0.14f);
    octaveDown.prepare (r, 0.5f, 0.14f, 0.19f);

    limiter.prepare (rate);
    samples.prepare (rate, 16);

    resetStates();

    throwing.delayTarget = 0.29f;
    throwing.delay = 0.29f;
    tapeSpace = spaceTarget;
    refreshCountdown = refreshInterval;
}

// Silences what the chain remembers but keeps levels, phases, cutoffs and the throw's settings, so
// that after a reset in process the mix resumes where it was.
void Effects::resetStates() noexcept
{
    for (auto* line : { &tapeLine, &chorusLine, &ping1, &ping2, &throwLine })
        line->clear();

    for (auto* filter : { &tapeTone, &pingLowPass, &cloudHighPass, &chorusLowPass, &throwHighPass,
                          &throwLowPass, &hissBandPass, &throwBandPass, &darken, &darkenB })
        filter->reset();

    reverbs.reset();

    for (auto* shifter : { &octaveUp, &fifthUp, &octaveDown })
        shifter->reset();

    for (auto* compressor : { &mainComp, &throwComp, &cloudComp, &busComp, &ceilingComp })
        compressor->reset();

    limiter.reset();
    cloudStored = 0.0f;
}

//==============================================================================
void Effects::setSpace (float h) noexcept
{
    // The finite check comes before the clamp because a NaN passes through std::clamp unchanged.
    spaceTarget = std::clamp (finiteOr (h, 0.0f), 0.0f, 1.0f);
}

void Effects::tickControls (const TickControls& c, VoiceBus& synthBus) noexcept
{
    float phi = 0.0f;

    if (c.pumping)
    {
        pumpP += (1.0f - pumpP) * 0.048770575f; // 1 - e^(-3/60)
        // While strokeTimer goes from 0.6667 to 0, phi goes from 0 to 4 pi, which is two dips. At
        // 0.5 phi is pi, the bottom of the first: with pumpP at 1 the gain below is 0.4.
        phi = (1.0f - finiteOr (c.strokeTimer, 0.0f) / 0.6667f) * 12.566f;
    }
    else
    {
        pumpP += (0.0f - pumpP) * 0.032789823f; // 1 - e^(-2/60)
    }

    // Without pumping phi is 0 and the gain is 1 at once, whatever pumpP holds; the decay of pumpP
    // then sets how deep the next pumping starts.
    const float pump = 1.0f - 0.6f * pumpP * (0.5f - 0.5f * std::cos (phi));

    float cents = 0.0f;

    fog = std::clamp (finiteOr (c.fog, 0.0f), 0.0f, 1.0f);
    rain = std::clamp (finiteOr (c.rain, 0.0f), 0.0f, 1.0f);
    const float storm = std::clamp (finiteOr (c.storm, 0.0f), 0.0f, 1.0f);

    if (c.belowSea)
    {
        cutoffTargetHz = 650.0f;
        cents = (float) std::sin (4.4 * c.time) * 6.34765625f;
    }
    else
    {
        const double height = std::isfinite (c.altitude) ? std::clamp (c.altitude / 600.0, 0.0, 1.0) : 0.0;
        // Height opens the filter and weather closes it. At altitude 300 in clear air this is 8800
        // Hz; full storm and full fog bring that to 0.55 * 0.3 * 8800 = 1452 Hz.
        cutoffTargetHz = (1.0f - 0.45f * storm) * (1.0f - 0.7f * fog) * (float) (2600.0 + 12400.0 * height);
    }

    cents = finiteOr (cents, 0.0f);

    for (auto* bus : { &synthBus, &samples })
    {
        bus->setPumpTarget (pump);
        bus->setVibratoCents (cents);
    }
}

// Opens the throw's input for gate seconds. u, from 0 to 1, sets the band and perhaps a new delay;
// the call does nothing with space below 0.05 or while paused.
void Effects::throwNow (float u, float gate) noexcept
{
    if (spaceTarget < 0.05f || pausedTick)
        return;

    u = std::clamp (finiteOr (u, 0.0f), 0.0f, 0.99999994f);

    throwing.level = 2.4f - 1.1f * spaceTarget;
    throwing.gateLeft = std::max (finiteOr (gate, 0.0f), 0.0f);
    throwing.bandTarget = 700.0f + 2200.0f * u;

    // process counts sinceChoice in seconds, so the delay time changes at most about once in 9 s
    // however often throws come.
    if (throwing.sinceChoice > 9.0f)
    {
        // u = 0.5 gives (int) 1.995 = 1, and the largest u gives 3.
        throwing.delayTarget = throwDelays[std::min ((int) (3.99f * u), 3)];
        throwing.sinceChoice = 0.0f;
    }
}

//==============================================================================
void Effects::computeTargets (float* t) const noexcept
{
    const float h = spaceTarget;

    t[dryCut] = 1.0f - 0.5f * h;
    // Tape and dry add up to 1. At h = 0.5 they are 0.65 and 0.35; from h of about 0.77 up the
    // tape carries all of it.
    t[tapeMix] = std::min (1.3f * h, 1.0f);
    t[tapeDry] = 1.0f - t[tapeMix];
    t[wetBig] = 0.85f * std::pow (h, 1.2f) * (1.0f + 1.4f * fog + 0.5f * rain) + 0.3f * fog;
    t[pingSend] = 0.32f * h;
    // At most 0.52, so the repeats die away.
    t[pingFeedback] = 0.2f + 0.32f * h;
    t[roomSend] = 2.0f * h;
    t[cloudSend] = 0.9f * std::pow (h, 1.5f);
    t[cloudFeedback] = 0.3f * h * h;
    t[cloudOut] = h * (1.1f - 0.35f * h);
    t[chorusDepth] = 0.006f * h;
    t[throwOut] = 0.65f * h;
    t[throwReturn] = 0.55f * (0.5f + 1.6f * h);
    t[hiss] = pausedTick ? 0.0f : 0.0009f * h;
    t[fade] = 1.0f;
}

void Effects::refreshMovingFilters() noexcept
{
    darken.set (Biquad::Type::lowPass, cutoffHz, sectionQ, rate);
    // Bus B keeps a floor of 3400 Hz: under water, where the cutoff settles at 650 Hz, it stays
    // brighter than the main path.
    darkenB.set (Biquad::Type::lowPass, std::max (cutoffHz, 3400.0f), sectionQ, rate);
    throwBandPass.set (Biquad::Type::bandPass, throwing.band, 0.6, rate);
}

void Effects::process (const float* busA, const float* busB, float* outLeft, float* outRight,
                       int n) noexcept
{
    if (n <= 0 || busA == nullptr || outLeft == nullptr || outRight == nullptr)
        return;

    ScopedFlushToZero noDenormals;

    using Float4 = float __attribute__ ((vector_size (16)));
    alignas (16) float targets[paramSlots] {};
    computeTargets (targets);

    const float h = spaceTarget;
    const float invRate = 1.0f / r;
    const float tapeBase = 0.016f;
    const float pingDelayA = 0.375f * r;
    const float pingDelayB = 0.5625f * r;

    // Sums of everything that enters and leaves; a non-finite sum marks a poisoned run.
    float guard = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Four levels glide at once, so paramSlots must be a multiple of 4 or the last copy would
        // run past the arrays. A slot that computeTargets does not set has target 0.
        for (int k = 0; k < paramSlots; k += 4)
        {
            Float4 p, t;
            std::memcpy (&p, params + k, sizeof (p));
            std::memcpy (&t, targets + k, sizeof (t));
            p += (t - p) * paramCoef;
            std::memcpy (params + k, &p, sizeof (p));
        }

        const float a = busA[i];
        const float b = busB != nullptr ? busB[i] : 0.0f;
        guard += a + b;

        // A reverb's output never depends on the input of the same sample, so the four
        // are read here and fed at the end of the sample.
        float verbL[4], verbR[4], verbIn[4];
        reverbs.readOutputs (verbL, verbR);

        // 1-2. Room, then the main compressor on dry plus room.
        verbIn[roomLane] = params[roomSend] * a;
        float main = a + 0.47f * (verbL[roomLane] + verbR[roomLane]);
        main *= mainComp.run (std::abs (main));

        // 3. Darkening low-pass. Bus B counts as in use on every sample: its low-pass always
        // runs and is always added. A silent bus B settles to exactly zero (denormals are
        // flushed), which leaves the main path unchanged, and the last filtered voice's tail
        // is never cut off.
        cutoffHz += (cutoffTargetHz - cutoffHz) * cutoffCoef;
        throwing.band += (throwing.bandTarget - throwing.band) * bandCoef;
        // The countdown carries over between calls, so the refresh spacing does not depend on n.
        if (--refreshCountdown <= 0)
        {
            refreshCountdown = refreshInterval;
            refreshMovingFilters();
        }
        main = darken.process (main) + 1.5f * darkenB.process (b);

        // 4. Tape with wow, flutter and drift, and a soft saturation.
        for (int k = 0; k < 5; ++k)
        {
            phases[k] += phaseSteps[k];
            if (phases[k] >= 1.0f)
                phases[k] -= 1.0f;
        }

        // Space reaches the tape delay through this slower glide; a jump in h would otherwise move
        // the read position at once and click.
        tapeSpace += (h - tapeSpace) * tapeSpaceCoef;
        const float s = tapeSpace;
        tapeLine.write (main);
        // At full space the delay swings between about 3.4 and 28.6 ms, that is 162 to 1374
        // samples at 48 kHz, inside the line's limits.
        const float tapeDelay = r * (tapeBase
                                     + (0.0008f + 0.0045f * s * s) * sineTurns (phases[0])
                                     + (0.0001f + 0.00022f * s) * sineTurns (phases[1])
                                     + 0.007f * s * s * sineTurns (phases[2]));
        const float x = 0.6f * tapeLine.read (tapeDelay);
        // 0.8178 is tanh (1.15), which maps x = 1 to about 1. The 0.03 bias makes the curve uneven
        // around zero, and 0.0366 takes off the offset it leaves.
        const float tape = tapeTone.process (1.5f * (tanhApprox (1.15f * x + 0.03f) / 0.8178f - 0.0366f));

        // 5. Dry and tape.
        const float mix = main * params[tapeDry] + tape * params[tapeMix];

        // 6. Ping-pong.
        const float pingA = ping1.read (pingDelayA);
        const float pingB = ping2.read (pingDelayB);
        // The input enters ping1 alone; ping1 feeds ping2, and ping2 returns through the low-pass.
        // One round takes 0.375 + 0.5625 = 0.9375 s.
        ping1.write (mix * params[pingSend] + params[pingFeedback] * pingLowPass.process (pingB));
        ping2.write (pingA);

        // 7. Large reverb.
        verbIn[bigLane] = mix * params[wetBig] + 0.5f * pingB;
        const float bigL = verbL[bigLane], bigR = verbR[bigLane];

        // 8. Throw: a gated, band-passed feedback delay into its own reverb.
        throwing.sinceChoice += invRate;
        if (throwing.gateLeft > 0.0f)
            throwing.gateLeft -= invRate;
        // Tested again after the countdown, so the release starts on the very sample the gate runs
        // out.
        if (throwing.gateLeft > 0.0f)
            throwing.envelope += (throwing.level - throwing.envelope) * throwAttackCoef;
        else
            throwing.envelope += (0.0f - throwing.envelope) * throwReleaseCoef;
        // A fixed step per sample: a time constant of 2000 samples, about 42 ms at 48 kHz. Repeats
        // bend in pitch while the tap moves.
        throwing.delay += (throwing.delayTarget - throwing.delay) * 0.0005f;

        const float throwIn = throwHighPass.process (mix);
        const float tx = throwLine.read (throwing.delay * r);
        const float fb = throwLowPass.process (throwBandPass.process (tx));
        // The gate acts on the input, so repeats already in the line ring on after it closes.
        const float gated = throwIn * throwing.envelope;
        throwLine.write (gated + 0.7f * fb);

        verbIn[throwLane] = (0.8f * tx + gated) * 0.85f;
        const float throwL = verbL[throwLane], throwR = verbR[throwLane];
        const float tout = (gated * throwComp.run (std::abs (gated)) + tx) * params[throwOut];

        // 9. The pitched cloud: octave, fifth and sub-octave into a long reverb and a chorus.
        const float low = cloudHighPass.process (mix) * params[cloudSend];
        // cloudStored is the previous sample's value, which closes the loop without needing this
        // sample's chorus. Sound that goes round is raised by another octave each time.
        const float s1 = octaveUp.run (tout + params[cloudFeedback] * cloudStored + low);
        const float s2 = fifthUp.run (low);
        const float s3 = octaveDown.run (low);
        verbIn[cloudLane] = tout + s1 + 0.6f * s2 + 0.5f * s3;
        const float cloudL = verbL[cloudLane], cloudR = verbR[cloudLane];
        chorusLine.write ((cloudL + cloudR) * 0.5f);
        const float cv = chorusLowPass.process (
            chorusLine.read (r * (0.03f + params[chorusDepth] * sineTurns (phases[3]))));
        cloudStored = cv * cloudComp.run (std::abs (cv));

        // 10. Hiss from the effects' own generator.
        const float noise = hissBandPass.process (
            (float) (hissNoise.nextBits() & 0xFFFFu) / 32768.0f - 1.0f);

        // 11. Pan and sum.
        const float q = 0.9f * sineTurns (phases[4]);
        const float dry = mix * params[dryCut];
        const float hissOut = noise * params[hiss];
        const float throwRet = params[throwReturn];
        const float cloudGain = params[cloudOut];

        // The pan lowers one side of the throw and leaves the other at full level: q = 0.9 gives
        // the left 0.1 and the right 1.
        float left = dry + 0.925f * pingA + 0.075f * pingB + bigL
                   + (tx * (1.0f - std::max (q, 0.0f)) + throwL) * throwRet
                   + (0.6f * cv + 0.4f * cloudL) * cloudGain + hissOut;
        float right = dry + 0.075f * pingA + 0.925f * pingB + bigR
                    + (tx * (1.0f + std::min (q, 0.0f)) + throwR) * throwRet
                    + (0.6f * cv + 0.4f * cloudR) * cloudGain + hissOut;
        left *= params[fade];
        right *= params[fade];

        // 12. Bus and ceiling compressors, linked.
        const float busGain = busComp.run (std::max (std::abs (left), std::abs (right))) * 0.7f;
        left *= busGain;
        right *= busGain;
        const float ceilingGain = ceilingComp.run (std::max (std::abs (left), std::abs (right)));
        left *= ceilingGain;
        right *= ceilingGain;
        guard += left + right;

        reverbs.writeInputs (verbIn);

        // 13. Look-ahead limiter.
        limiter.process (left, right);
        outLeft[i] = left;
        outRight[i] = right;
    }

    // NaN or infinity cannot be added away, so one bad sample marks the whole run. The run is
    // replaced by silence and the memories are cleared, or the feedback paths would keep the bad
    // value going.
    if (! std::isfinite (guard))
    {
        resetStates();
        std::fill (outLeft, outLeft + n, 0.0f);
        std::fill (outRight, outRight + n, 0.0f);
    }
}

} // namespace skerrows
