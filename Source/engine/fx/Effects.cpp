#include "engine/fx/Effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/ScopedFlushToZero.h"
#include "engine/dsp/DspMath.h"

namespace skerrows
{

namespace
{
constexpr double sectionQ = 0.707;

float coefFor (double seconds, double stepsPerSecond) noexcept
{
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
    bandSetAt = 1800.0f;
    darkenSetAt = 15000.0f; // darkenB's is max (this, 3400)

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
    // A block reads the tape line before it writes it: it must be shorter than the tape's
    // shortest delay, r x (0.016 - 0.0053 - 0.00032 - 0.007) samples.
    blockLength = std::min (reverbs.blockLimit(), std::max ((int) (0.0033 * rate) - 2, 1));

    //                                               ratio window line (s)
    const fx::ShifterBank::Settings shifterSettings[] { { 2.0f, 0.12f, 0.17f },   // octave up
                                                        { 1.5f, 0.09f, 0.14f },   // fifth up
                                                        { 0.5f, 0.14f, 0.19f },   // octave down
                                                        { 1.0f, 0.1f,  0.0f } };  // idle
    shifters.prepare (r, shifterSettings);

    limiter.prepare (rate);
    samples.prepare (rate, 16);
    wide = cpuHasAvx2();

    resetStates();

    throwing.delayTarget = 0.29f;
    throwing.delay = 0.29f;
    tapeSpace = spaceTarget;
    refreshCountdown = refreshInterval;
    prepared = true;
}

void Effects::resetStates() noexcept
{
    for (auto* line : { &tapeLine, &chorusLine, &ping1, &ping2, &throwLine })
        line->clear();

    for (auto* filter : { &tapeTone, &pingLowPass, &cloudHighPass, &chorusLowPass, &throwHighPass,
                          &throwLowPass, &hissBandPass, &throwBandPass, &darken, &darkenB })
        filter->reset();

    reverbs.reset();

    shifters.reset();

    for (auto* compressor : { &mainComp, &throwComp, &cloudComp, &busComp, &ceilingComp })
        compressor->reset();

    limiter.reset();
    cloudStored = 0.0f;
}

//==============================================================================
void Effects::setSpace (float h) noexcept
{
    spaceTarget = clampTo (finiteOr (h, 0.0f), 0.0f, 1.0f);
}

void Effects::tickControls (const TickControls& c, VoiceBus& synthBus) noexcept
{
    // Fast-flight pump: two dips per wing stroke while held in flight.
    float phi = 0.0f;
    if (c.pumping)
    {
        pumpP += (1.0f - pumpP) * 0.048770575f; // 1 - e^(-3/60)
        phi = (1.0f - finiteOr (c.strokeTimer, 0.0f) / 0.6667f) * 12.566f;
    }
    else
    {
        pumpP += (0.0f - pumpP) * 0.032789823f; // 1 - e^(-2/60)
    }
    const float pump = 1.0f - 0.6f * pumpP * (0.5f - 0.5f * std::cos (phi));

    fog = clampTo (finiteOr (c.fog, 0.0f), 0.0f, 1.0f);
    rain = clampTo (finiteOr (c.rain, 0.0f), 0.0f, 1.0f);
    const float storm = clampTo (finiteOr (c.storm, 0.0f), 0.0f, 1.0f);

    // Under water: dark and wavering. Above: darker in fog and storm and near the sea.
    float cents = 0.0f;
    if (c.belowSea)
    {
        cutoffTargetHz = 650.0f;
        cents = finiteOr ((float) std::sin (4.4 * c.time) * 6.34765625f, 0.0f);
    }
    else
    {
        const double height = std::isfinite (c.altitude) ? clampTo (c.altitude / 600.0, 0.0, 1.0) : 0.0;
        cutoffTargetHz = (1.0f - 0.45f * storm) * (1.0f - 0.7f * fog) * (float) (2600.0 + 12400.0 * height);
    }

    for (auto* bus : { &synthBus, &samples })
    {
        bus->setPumpTarget (pump);
        bus->setVibratoCents (cents);
    }
}

void Effects::throwNow (float u, float gate) noexcept
{
    if (spaceTarget < 0.05f || pausedTick)
        return;

    u = clampTo (finiteOr (u, 0.0f), 0.0f, 0.99999994f);

    throwing.level = 2.4f - 1.1f * spaceTarget;
    throwing.gateLeft = std::max (finiteOr (gate, 0.0f), 0.0f);
    throwing.bandTarget = 700.0f + 2200.0f * u;

    if (throwing.sinceChoice > 9.0f)
    {
        throwing.delayTarget = throwDelays[std::min ((int) (3.99f * u), 3)];
        throwing.sinceChoice = 0.0f;
    }
}

//==============================================================================
void Effects::computeTargets (float* t) const noexcept
{
    const float h = spaceTarget;

    t[dryCut] = 1.0f - 0.5f * h;
    t[tapeMix] = std::min (1.3f * h, 1.0f);
    t[tapeDry] = 1.0f - t[tapeMix];
    t[wetBig] = 0.85f * std::pow (h, 1.2f) * (1.0f + 1.4f * fog + 0.5f * rain) + 0.3f * fog;
    t[pingSend] = 0.32f * h;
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

void Effects::process (const float* busA, const float* busB, float* outLeft, float* outRight,
                       int n) noexcept
{
    if (n <= 0 || outLeft == nullptr || outRight == nullptr)
        return;

    if (busA == nullptr || ! prepared)
    {
        std::fill (outLeft, outLeft + n, 0.0f);
        std::fill (outRight, outRight + n, 0.0f);
        return;
    }

    ScopedFlushToZero noDenormals;

    alignas (16) float targets[paramSlots] {};
    computeTargets (targets);

    // Sums of everything that enters and leaves; a non-finite sum marks a poisoned run.
    float guard = 0.0f;

    for (int done = 0; done < n;)
    {
        const int m = std::min (n - done, blockLength);
        runBlock (busA + done, busB != nullptr ? busB + done : nullptr, outLeft + done, outRight + done,
                  m, targets, guard);
        done += m;
    }

    if (! std::isfinite (guard))
    {
        resetStates();
        std::fill (outLeft, outLeft + n, 0.0f);
        std::fill (outRight, outRight + n, 0.0f);
    }
}

// The chain runs stage by stage over a block short enough that no feedback path inside it
// closes (every loop runs through a delay or a reverb line longer than the block) and that
// a line read ahead of its writes reads only samples written before the block. Each stage
// does, for each sample in order, exactly what the per-sample chain does, so the result
// does not depend on where blocks or runs are cut; and the independent samples of a stage,
// and the independent recurrences in one loop, overlap in the processor, where one
// sample's long chain through the whole path would stall it.
inline void Effects::runBlockBody (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                                   const float* targets, float& guard) noexcept
{
    Block& k = block;
    const float h = spaceTarget;
    const float invRate = 1.0f / r;

    // Controls: the smoothers, the modulators, the cutoff glide and the throw's gate. The
    // state is held in locals for the loop: the stores into the block could otherwise alias
    // it, and every step would wait on a store and a reload.
    Float4 param[paramSlots / 4], target[paramSlots / 4];
    std::memcpy (param, params, sizeof (params));
    std::memcpy (target, targets, sizeof (params));
    const float coef = paramCoef;
    float cutoff = cutoffHz, band = throwing.band, space = tapeSpace;
    // The four phases that feed one vector sine stay one vector: built from four separate
    // stores, it would wait for them to leave the store queue.
    Float4 phase4 { phases[0], phases[1], phases[2], phases[3] };
    const Float4 step4 { phaseSteps[0], phaseSteps[1], phaseSteps[2], phaseSteps[3] };
    float panPhase = phases[4];
    float sinceChoice = throwing.sinceChoice, gateLeft = throwing.gateLeft;
    float envelope = throwing.envelope, delay = throwing.delay;
    int countdown = refreshCountdown;

    for (int i = 0; i < n; ++i)
    {
        for (int p = 0; p < paramSlots / 4; ++p)
            param[p] += (target[p] - param[p]) * coef;
        std::memcpy (k.params[i], param, sizeof (param));

        cutoff += (cutoffTargetHz - cutoff) * cutoffCoef;
        band += (throwing.bandTarget - band) * bandCoef;
        k.cutoff[i] = cutoff;
        k.band[i] = band;
        k.refresh[i] = --countdown <= 0;
        if (k.refresh[i])
            countdown = refreshInterval;

        phase4 += step4;
        phase4 = phase4 >= 1.0f ? phase4 - 1.0f : phase4;
        panPhase += phaseSteps[4];
        if (panPhase >= 1.0f)
            panPhase -= 1.0f;
        const Float4 sines = sineTurns (phase4);

        space += (h - space) * tapeSpaceCoef;
        const float s = space;
        k.tapeDelay[i] = r * (0.016f
                              + (0.0008f + 0.0045f * s * s) * sines[0]
                              + (0.0001f + 0.00022f * s) * sines[1]
                              + 0.007f * s * s * sines[2]);
        k.chorusDelay[i] = r * (0.03f + param[chorusDepth / 4][chorusDepth % 4] * sines[3]);
        k.pan[i] = panPhase; // its sine follows, four samples at a time

        sinceChoice += invRate;
        if (gateLeft > 0.0f)
            gateLeft -= invRate;
        if (gateLeft > 0.0f)
            envelope += (throwing.level - envelope) * throwAttackCoef;
        else
            envelope += (0.0f - envelope) * throwReleaseCoef;
        delay += (throwing.delayTarget - delay) * 0.0005f;
        k.throwEnvelope[i] = envelope;
        k.throwDelay[i] = delay * r;
    }

    for (int i = 0; i < n; i += 4) // the block arrays are padded to whole vectors
    {
        Float4 q;
        std::memcpy (&q, k.pan + i, sizeof (q));
        q = 0.9f * sineTurns (q);
        std::memcpy (k.pan + i, &q, sizeof (q));
    }

    std::memcpy (params, param, sizeof (params));
    cutoffHz = cutoff;
    throwing.band = band;
    tapeSpace = space;
    for (int p = 0; p < 4; ++p)
        phases[p] = phase4[p];
    phases[4] = panPhase;
    throwing.sinceChoice = sinceChoice;
    throwing.gateLeft = gateLeft;
    throwing.envelope = envelope;
    throwing.delay = delay;
    refreshCountdown = countdown;

    // A reverb's output never depends on its input of the same block: read all four now,
    // feed them at the end.
    reverbs.readOutputs (n, k.verbL, k.verbR);

    // The filters, compressors and sums each loop steps are copied into locals for it and
    // back after it: the stores into the block could otherwise alias them, and every step
    // of a recurrence would wait on a store and a reload.
    float sum = guard;

    // First everything that needs neither the main compressor's gain nor the mix, so that
    // its recurrences overlap: the room and the main compressor's detector; the reads of the
    // tape, ping-pong and throw lines, whose delays reach back past the block (the block is
    // shorter than the tape's shortest delay), with the filters on the ping-pong and throw
    // feedback; the chorus on the cloud reverb's output and its compressor's detector; the
    // hiss. Bus B counts as in use on every sample: its low-pass always runs and is always
    // added. A silent bus B settles to exactly zero (denormals are flushed), which leaves the
    // main path as it was, and the last filtered voice's tail is never cut off.
    {
        Compressor comp = mainComp, cloudDetector = cloudComp;
        Biquad pingTone = pingLowPass, bandPass = throwBandPass, feedbackTone = throwLowPass,
               chorusTone = chorusLowPass, hissTone = hissBandPass;
        Random noiseSource = hissNoise;
        const float pingDelayA = 0.375f * r;
        const float pingDelayB = 0.5625f * r;

        for (int i = 0; i < n; ++i)
        {
            const auto ahead = (std::uint32_t) i;

            // 1. Room, and the main compressor detecting dry plus room.
            const float a = busA[i];
            const float b = busB != nullptr ? busB[i] : 0.0f;
            sum += a + b;
            k.verbIn[i][roomLane] = k.params[i][roomSend] * a;
            k.main[i] = a + 0.47f * (k.verbL[i][roomLane] + k.verbR[i][roomLane]);
            k.gain[i] = comp.follow (std::abs (k.main[i]));

            // 4. The tape's read, as after this sample's write.
            k.work[i] = 1.15f * (0.6f * tapeLine.readAfter (k.tapeDelay[i], ahead + 1u)) + 0.03f;

            // 6. The ping-pong reads and its feedback low-pass.
            const float pingB = ping2.readAfter (pingDelayB, ahead);
            k.pingA[i] = ping1.readAfter (pingDelayA, ahead);
            k.pingB[i] = pingB;
            k.pingFeedback[i] = pingTone.process (pingB);

            // 8. The throw line's read and its feedback filters.
            // A design is a function of its frequency alone: one the filter has is not redone.
            if (k.refresh[i] && k.band[i] != bandSetAt)
            {
                bandPass.set (Biquad::Type::bandPass, k.band[i], 0.6, rate);
                bandSetAt = k.band[i];
            }
            const float tx = throwLine.readAfter (k.throwDelay[i], ahead);
            k.tx[i] = tx;
            k.throwFeedback[i] = feedbackTone.process (bandPass.process (tx));

            // 9. The chorus reads only the cloud reverb's output.
            chorusLine.write ((k.verbL[i][cloudLane] + k.verbR[i][cloudLane]) * 0.5f);
            k.cv[i] = chorusTone.process (chorusLine.read (k.chorusDelay[i]));
            k.cloudGain[i] = cloudDetector.follow (std::abs (k.cv[i]));

            // 10. Hiss from the effects' own generator.
            k.noise[i] = hissTone.process ((float) (noiseSource.nextBits() & 0xFFFFu) / 32768.0f - 1.0f);
        }

        mainComp = comp;
        cloudComp = cloudDetector;
        pingLowPass = pingTone;
        throwBandPass = bandPass;
        throwLowPass = feedbackTone;
        chorusLowPass = chorusTone;
        hissBandPass = hissTone;
        hissNoise = noiseSource;
    }

    mainComp.applyLaw (k.gain, n);
    cloudComp.applyLaw (k.cloudGain, n);

    // 4-5. The tape's soft saturation (its read is done); then, sample by sample, the main
    // compressor's gain, the darkening low-pass and the tape's write, the tape's tone and the
    // crossfade with the dry, and what the mix feeds: the ping-pong writes and the large
    // reverb's input, the gated throw into its line, its reverb and its compressor's
    // detector, the cloud's send.
    for (int i = 0; i < n; i += 4) // the block arrays are padded to whole vectors
    {
        Float4 x;
        std::memcpy (&x, k.work + i, sizeof (x));
        x = tanhApprox (x);
        std::memcpy (k.work + i, &x, sizeof (x));
    }

    {
        Biquad dark = darken, darkB = darkenB, tone = tapeTone, send = throwHighPass, cloudSendTone = cloudHighPass;
        Compressor comp = throwComp;
        for (int i = 0; i < n; ++i)
        {
            // 2-3. The main compressor's gain and the darkening; bus B joins after it.
            const float b = busB != nullptr ? busB[i] : 0.0f;
            if (k.refresh[i] && k.cutoff[i] != darkenSetAt)
            {
                dark.set (Biquad::Type::lowPass, k.cutoff[i], sectionQ, rate);
                darkB.set (Biquad::Type::lowPass, std::max (k.cutoff[i], 3400.0f), sectionQ, rate);
                darkenSetAt = k.cutoff[i];
            }
            const float main = dark.process (k.main[i] * k.gain[i]) + 1.5f * darkB.process (b);
            tapeLine.write (main);

            const float* p = k.params[i];
            const float tape = tone.process (1.5f * (k.work[i] / 0.8178f - 0.0366f));
            const float mix = main * p[tapeDry] + tape * p[tapeMix];
            k.mix[i] = mix;

            ping1.write (mix * p[pingSend] + p[pingFeedback] * k.pingFeedback[i]);
            ping2.write (k.pingA[i]);
            k.verbIn[i][bigLane] = mix * p[wetBig] + 0.5f * k.pingB[i];

            const float gated = send.process (mix) * k.throwEnvelope[i];
            throwLine.write (gated + 0.7f * k.throwFeedback[i]);
            k.verbIn[i][throwLane] = (0.8f * k.tx[i] + gated) * 0.85f;
            k.gated[i] = gated;
            k.gain[i] = comp.follow (std::abs (gated));

            k.low[i] = cloudSendTone.process (mix) * p[cloudSend];
        }
        darken = dark;
        darkenB = darkB;
        tapeTone = tone;
        throwHighPass = send;
        cloudHighPass = cloudSendTone;
        throwComp = comp;
    }

    throwComp.applyLaw (k.gain, n);

    // 8-9. The throw's output, and the pitched cloud: octave, fifth and sub-octave into a long
    // reverb and the chorus, whose compressed output feeds the octave back a sample later.
    float fed = cloudStored;
    for (int i = 0; i < n; ++i)
    {
        const float* p = k.params[i];
        const float tout = (k.gated[i] * k.gain[i] + k.tx[i]) * p[throwOut];
        const float low = k.low[i];
        k.tout[i] = tout;
        k.shifted[i] = Float4 { tout + p[cloudFeedback] * fed + low, low, low, 0.0f };
        fed = k.cv[i] * k.cloudGain[i];
    }
    cloudStored = fed;

    shifters.run (k.shifted, k.shifted, n);

    for (int i = 0; i < n; ++i)
    {
        const Float4 s = k.shifted[i];
        k.verbIn[i][cloudLane] = k.tout[i] + s[octaveUp] + 0.6f * s[fifthUp] + 0.5f * s[octaveDown];
    }

    // 11. Pan and sum.
    Compressor comp = busComp;
    for (int i = 0; i < n; ++i)
    {
        const float* p = k.params[i];
        const float noise = k.noise[i];
        const float q = k.pan[i];
        const float mix = k.mix[i], tx = k.tx[i], cv = k.cv[i];
        const float pingA = k.pingA[i], pingB = k.pingB[i];
        const float* verbL = k.verbL[i];
        const float* verbR = k.verbR[i];
        const float dry = mix * p[dryCut];
        const float hissOut = noise * p[hiss];
        const float throwRet = p[throwReturn];
        const float cloudGain = p[cloudOut];

        const float left = dry + 0.925f * pingA + 0.075f * pingB + verbL[bigLane]
                         + (tx * (1.0f - std::max (q, 0.0f)) + verbL[throwLane]) * throwRet
                         + (0.6f * cv + 0.4f * verbL[cloudLane]) * cloudGain + hissOut;
        const float right = dry + 0.075f * pingA + 0.925f * pingB + verbR[bigLane]
                          + (tx * (1.0f + std::min (q, 0.0f)) + verbR[throwLane]) * throwRet
                          + (0.6f * cv + 0.4f * verbR[cloudLane]) * cloudGain + hissOut;
        k.left[i] = left * p[fade];
        k.right[i] = right * p[fade];
        k.gain[i] = comp.follow (std::max (std::abs (k.left[i]), std::abs (k.right[i])));
    }
    busComp = comp;

    // 12. Bus and ceiling compressors, linked.
    busComp.applyLaw (k.gain, n);
    comp = ceilingComp;
    for (int i = 0; i < n; ++i)
    {
        const float gain = k.gain[i] * 0.7f;
        k.left[i] *= gain;
        k.right[i] *= gain;
        k.gain[i] = comp.follow (std::max (std::abs (k.left[i]), std::abs (k.right[i])));
    }
    ceilingComp = comp;

    ceilingComp.applyLaw (k.gain, n);
    for (int i = 0; i < n; ++i)
    {
        k.left[i] *= k.gain[i];
        k.right[i] *= k.gain[i];
        sum += k.left[i] + k.right[i];
    }
    guard = sum;

    reverbs.writeInputs (n, k.verbIn);

    // 13. Look-ahead limiter.
    limiter.process (k.left, k.right, outLeft, outRight, n);
}

void Effects::runBlock (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                        const float* targets, float& guard) noexcept
{
    if (wide)
        runBlockWide (busA, busB, outLeft, outRight, n, targets, guard);
    else
        runBlockPlain (busA, busB, outLeft, outRight, n, targets, guard);
}

void Effects::runBlockPlain (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                             const float* targets, float& guard) noexcept
{
    runBlockBody (busA, busB, outLeft, outRight, n, targets, guard);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2")))
#endif
void Effects::runBlockWide (const float* busA, const float* busB, float* outLeft, float* outRight, int n,
                            const float* targets, float& guard) noexcept
{
    runBlockBody (busA, busB, outLeft, outRight, n, targets, guard);
}

void Effects::allowWidePath (bool allow) noexcept
{
    wide = allow && cpuHasAvx2();
    reverbs.allowWidePath (allow);
    shifters.allowWidePath (allow);
}

} // namespace skerrows
