#include "engine/sampler/SampleVoice.h"
#include "engine/dsp/DspMath.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dsp/Biquad.h"
#include "engine/dsp/VoiceBus.h"
#include "engine/sampler/SampleLanes.h"

namespace skerrows
{

namespace
{
    // Holds v to lo..hi; a NaN becomes the fallback.
    float clampSafe (float v, float lo, float hi, float fallback) noexcept
    {
        return std::isnan (v) ? fallback : clampTo (v, lo, hi);
    }

    // A zone time scaled by key: time * 2^((60 - key) * scaling / 1200), held to the zone
    // time bound; never NaN.
    float keyScaled (float time, int key, float scaling) noexcept
    {
        const float t = (float) ((double) time * std::exp2 ((double) (60 - key) * (double) scaling / 1200.0));
        return std::isnan (t) ? 0.0f : std::fmin (t, SampleBank::maxZoneSeconds);
    }

    // Triangle of amplitude 1 starting at phase 0; an argument that is not finite gives 0.
    float triangle (double x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;

        const double p = x - std::floor (x);
        if (p < 0.25) return (float) (4.0 * p);
        if (p < 0.75) return (float) (2.0 - 4.0 * p);
        return (float) (4.0 * p - 4.0);
    }

    // std::fmax (v, bound) and std::fmin (v, bound), the same bits as the library's for a
    // bound that is never NaN (a NaN v gives the bound), without the call.
    inline float atLeast (float v, float bound) noexcept { return v > bound ? v : bound; }
    inline float atMost (float v, float bound) noexcept { return v < bound ? v : bound; }

    // Cheapest way to keep a decaying filter state out of denormals between chunks.
    void flushTiny (float& v) noexcept
    {
        if (std::abs (v) < 1.0e-25f)
            v = 0.0f;
    }

    // Envelope level in its delay, attack and hold stages, t seconds after the delay ends;
    // -1 once it decays.
    float riseLevel (float t, float attack, float hold) noexcept
    {
        if (t < 0.0f) return 0.0f;
        if (t < attack) return t / attack;
        if (t < attack + hold) return 1.0f;
        return -1.0f;
    }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
 #error "the bank's samples are read as little-endian 16-bit values"
#endif

    // Stored sample j (little-endian i16, any alignment) in [-1, 1); j must be in the bank.
    inline float storedSample (const unsigned char* stored, std::int64_t j) noexcept
    {
        std::int16_t v;
        std::memcpy (&v, stored + 2 * j, sizeof v);
        return (float) v * (1.0f / 32768.0f);
    }

    // A zone's bounds as the per-sample code reads them.
    struct Playback
    {
        Playback (const SampleBank& bank, const SampleZone& zone) noexcept
            : last ((std::int64_t) bank.sampleCount() - 1),
              first ((std::int64_t) zone.start),
              stored (bank.sampleBytes()),
              loopStart ((double) zone.loopStart),
              loopEnd ((double) zone.loopEnd),
              loopLength (loopEnd - loopStart),
              oneShotEnd ((double) zone.end - 1.0)
        {
        }

        std::int64_t last, first;
        const unsigned char* stored;
        double loopStart, loopEnd, loopLength, oneShotEnd;
    };

    // Takes a looping position past the loop end back into the loop; false when a one-shot
    // zone has reached its end.
    inline bool reachPlayable (const Playback& z, bool looping, double& position) noexcept
    {
        if (looping)
        {
            if (position >= z.loopEnd)
            {
                position -= z.loopLength * std::floor ((position - z.loopStart) / z.loopLength);
                if (! (position >= z.loopStart && position < z.loopEnd))
                    position = z.loopStart;
            }
            return true;
        }
        return position < z.oneShotEnd;
    }

    // Catmull-Rom at a playing position (which lies in [start, end): only the neighbours
    // need keeping inside).
    inline float interpolated (const SampleBank& bank, const Playback& z, double position) noexcept
    {
        const auto i = (std::int64_t) position;
        const float x = (float) (position - (double) i);

        float p0, p1, p2, p3;
        if (i > z.first && i + 2 <= z.last)
        {
            p0 = storedSample (z.stored, i - 1);
            p1 = storedSample (z.stored, i);
            p2 = storedSample (z.stored, i + 1);
            p3 = storedSample (z.stored, i + 2);
        }
        else
        {
            p1 = bank.sample (i);
            p0 = i == z.first ? p1 : bank.sample (i - 1);
            p2 = bank.sample (i + 1 < z.last ? i + 1 : z.last);
            p3 = bank.sample (i + 2 < z.last ? i + 2 : z.last);
        }

        const float c1 = 0.5f * (p2 - p0);
        const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
        return ((c3 * x + c2) * x + c1) * x + p1;
    }

    // The lane kernel's 32-bit sample offsets hold for any bank that is ever read.
    static_assert (vltb::maxPackBytes / 2 <= ((std::uint64_t) 1 << 28));

    constexpr float maxPitchCents = 24000.0f;
    constexpr float maxRate = 65536.0f;
}

void SampleVoice::start (const SampleZone& z, int key, float v, float trim, int routing, std::int32_t id,
                         double engineRate) noexcept
{
    zone = SampleBank::sanitised (z);

    active = 1;
    released = 0;
    followsVibrato = routing == 0 ? 1 : 0;
    noteId = id;
    routingClass = routing;
    samplesLeft = 0;
    looping = SampleBank::loops (zone) ? 1 : 0;

    position = (double) zone.start;
    age = 0.0;

    pitch = clampSafe (zone.tune + ((float) key - zone.rootKey) * zone.scaleTune, -maxPitchCents, maxPitchCents, 0.0f);
    baseRate = clampSafe ((float) ((double) zone.sampleRate / engineRate), 0.0f, maxRate, 0.0f);
    rate = baseRate;
    amplitude = v * v * zone.gain * trim;

    volHold = keyScaled (zone.volHold, key, zone.keyToVolHold);
    volDecay = keyScaled (zone.volDecay, key, zone.keyToVolDecay);
    modHold = keyScaled (zone.modHold, key, zone.keyToModHold);
    modDecay = keyScaled (zone.modDecay, key, zone.keyToModDecay);

    envelopeAge = 0.0f;
    attenuation = 0.0f;
    level = 0.0f;
    releaseStarted = 0;
    modEnvelope = 0.0f;

    gain = 0.0f;
    gainStep = 0.0f;

    cutoff = zone.filterCutoff - 1500.0f * (1.0f - v);
    q = (float) (0.707 * std::pow (10.0, (double) zone.filterQ / 20.0));
    filterOn = (cutoff < 13000.0f || zone.modLfoToFilter != 0.0f || zone.modEnvToFilter != 0.0f) ? 1 : 0;
    lfoToVolumeOn = zone.modLfoToVolume != 0.0f ? 1 : 0;

    levelAttenuation = std::numeric_limits<float>::quiet_NaN();
    rateCents = std::numeric_limits<float>::quiet_NaN();
    volumeLfo = std::numeric_limits<float>::quiet_NaN();

    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    designedCutoff = -1.0f;
    z1 = z2 = 0.0f;
}

float SampleVoice::levelOf (float attenuationDb) noexcept
{
    if (attenuationDb != levelAttenuation)
    {
        levelOfAttenuation = std::pow (10.0f, -attenuationDb / 20.0f);
        levelAttenuation = attenuationDb;
    }
    return levelOfAttenuation;
}

void SampleVoice::control (const VoiceBus& bus, float engineRate, float c) noexcept
{
    // 1. Volume envelope.
    if (released)
    {
        if (! releaseStarted)
        {
            attenuation = level > 2.0e-5f ? -20.0f * std::log10 (level) : 96.0f;
            releaseStarted = 1;
        }

        attenuation += 100.0f * c / atLeast (zone.volRelease, 0.005f);
        level = levelOf (attenuation);
    }
    else
    {
        level = riseLevel (envelopeAge - zone.volDelay, zone.volAttack, volHold);
        if (level < 0.0f)
        {
            attenuation = atMost (attenuation + 100.0f * c / atLeast (volDecay, 0.001f), zone.volSustain);
            level = levelOf (attenuation);
        }
    }

    // 2. Silent and quiet: done.
    if (attenuation >= 90.0f && gain < 5.0e-5f)
    {
        active = 0;
        return;
    }

    // 3. Modulation envelope.
    if (released)
        modEnvelope = atLeast (modEnvelope - c / atLeast (zone.modRelease, 0.005f), 0.0f);
    else
    {
        const float rise = riseLevel (envelopeAge - zone.modDelay, zone.modAttack, modHold);
        modEnvelope = rise >= 0.0f ? rise : atLeast (modEnvelope - c / atLeast (modDecay, 0.001f), zone.modSustain);
    }

    // 4. LFOs.
    float lv = 0.0f, lm = 0.0f;
    if (age >= (double) zone.vibLfoDelay && zone.vibLfoToPitch != 0.0f)
        lv = triangle ((age - (double) zone.vibLfoDelay) * (double) zone.vibLfoFreq);
    if (age >= (double) zone.modLfoDelay
        && (zone.modLfoToPitch != 0.0f || zone.modLfoToFilter != 0.0f || lfoToVolumeOn))
        lm = triangle ((age - (double) zone.modLfoDelay) * (double) zone.modLfoFreq);

    // 5. Playback rate.
    const float w = followsVibrato ? bus.vibratoCents() : 0.0f;
    const float cents = clampSafe (lm * zone.modLfoToPitch + lv * zone.vibLfoToPitch + modEnvelope * zone.modEnvToPitch
                                       + pitch + w,
                                   -maxPitchCents, maxPitchCents, 0.0f);
    if (cents != rateCents)
    {
        rateOfCents = clampSafe ((float) ((double) baseRate * std::exp2 ((double) cents / 1200.0)), 0.0f, maxRate, 0.0f);
        rateCents = cents;
    }
    rate = rateOfCents;

    // 6. Filter.
    if (filterOn)
    {
        const float fc = clampSafe (lm * zone.modLfoToFilter + modEnvelope * zone.modEnvToFilter + cutoff,
                                    1500.0f, 13500.0f, 13500.0f);
        // The design depends on the cutoff alone (q and rate are the voice's own): made again
        // only when the cutoff moves.
        if (fc != designedCutoff)
        {
            const double hz = 8.176 * std::exp2 ((double) fc / 1200.0);
            Biquad design;
            design.set (Biquad::Type::lowPass, hz, (double) q, (double) engineRate);
            b0 = design.b0;
            b1 = design.b1;
            b2 = design.b2;
            a1 = design.a1;
            a2 = design.a2;
            designedCutoff = fc;
        }
    }

    // 7. Gain ramp toward this chunk's target.
    float target = level * amplitude * bus.lane (routingClass);
    if (routingClass == 0)
        target *= bus.pump();
    if (lfoToVolumeOn)
    {
        if (lm != volumeLfo)
        {
            volumeOfLfo = std::pow (10.0f, -zone.modLfoToVolume * lm / 200.0f);
            volumeLfo = lm;
        }
        target *= volumeOfLfo;
    }
    if (! std::isfinite (target))
        target = 0.0f;

    gainStep = (target - gain) / (float) chunk;

    // 8. Clocks.
    envelopeAge += c;
    age += (double) c;
    samplesLeft = chunk;
}

void SampleVoice::flushFilterState() noexcept
{
    flushTiny (z1);
    flushTiny (z2);
}

void SampleVoice::renderSamples (const SampleBank& bank, float* busA, float* busB, int n) noexcept
{
    float* out = (routingClass == 2 && busB != nullptr) ? busB : busA;
    const Playback z (bank, zone);
    const double step = (double) rate;

    for (int k = 0; k < n; ++k)
    {
        if (! reachPlayable (z, looping != 0, position))
        {
            active = 0;
            return;
        }

        float value = interpolated (bank, z, position);

        if (filterOn)
        {
            const float y = b0 * value + z1;
            z1 = b1 * value - a1 * y + z2;
            z2 = b2 * value - a2 * y;
            value = y;
        }

        gain += gainStep;
        out[k] += 0.5f * value * gain;

        position += step;
    }
}

int SampleVoice::renderSpan (const SampleBank& bank, float* values, float* gains, int n) noexcept
{
    const Playback z (bank, zone);
    const double step = (double) rate;

    // The ramp first; the span then needs no test per sample when none of its positions
    // reaches the loop end or the one-shot end and every neighbour is stored.
    float g = gain;
    const float gs = gainStep;
#pragma GCC unroll 16
    for (int k = 0; k < n; ++k)
    {
        g += gs;
        gains[k] = g;
    }

    SampleLanes::SpanBounds bounds;
    bounds.end = looping ? z.loopEnd : z.oneShotEnd;
    bounds.firstIndex = z.first;
    bounds.lastIndex = z.last;
    if (SampleLanes::interpolate (z.stored, position, step, bounds, values, n))
    {
        gain = g;
        return n;
    }

    for (int k = 0; k < n; ++k)
    {
        if (! reachPlayable (z, looping != 0, position))
        {
            active = 0;
            return k;
        }

        values[k] = interpolated (bank, z, position);
        gain += gainStep;
        gains[k] = gain;
        position += step;
    }
    return n;
}

void SampleVoice::render (const SampleBank& bank, const VoiceBus& bus, float* busA, float* busB, int n,
                          float engineRate, float chunkSeconds) noexcept
{
    int done = 0;
    while (done < n && active)
    {
        if (samplesLeft <= 0)
        {
            control (bus, engineRate, chunkSeconds);
            if (! active)
                return;
            if (filterOn)
                flushFilterState();
        }

        const int k = samplesLeft < n - done ? samplesLeft : n - done;
        renderSamples (bank, busA + done, busB != nullptr ? busB + done : nullptr, k);
        samplesLeft -= k;
        done += k;
    }
}

} // namespace skerrows
