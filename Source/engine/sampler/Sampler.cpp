/*
 * Turns note requests into sampled voices and mixes them into two buses. start() picks a program's
 * zones and gives each a voice slot; render() cuts its run into segments that stop where the bus's
 * 16-sample chunks stop, and hands each segment to the scalar voices or to the lanes. busCountdown
 * carries the unfinished part of a bus chunk over to the next render() call, while each voice
 * counts its own chunk in samplesLeft. A bank has to be attached before start() or render() has
 * any effect.
 */
#include "engine/sampler/Sampler.h"
#include "engine/dsp/DspMath.h"

#include <cmath>

#include "engine/dsp/VoiceBus.h"

namespace skerrows
{

Sampler::Sampler() noexcept
    : useLanes (SampleLanes::available())
{
    for (int p = 0; p < 128; ++p)
        trims[(std::size_t) p] = kSampleTrim[p];
}

bool Sampler::attach (const void* data, std::uint64_t size) noexcept
{
    // Voices hold a zone and a position counted in the bank's sample data, so they are stopped
    // before the view changes under them.
    stopAll();
    return sampleBank.attach (data, size);
}

void Sampler::prepare (double sampleRate) noexcept
{
    rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    chunkSeconds = (float) ((double) chunk / rate);
    // At 0 the next render() advances the bus before its first sample.
    busCountdown = 0;
    stopAll();
}

std::int32_t Sampler::nextNoteId (std::int32_t counter) noexcept
{
    return (counter >= maxNoteId || counter < 0) ? 1 : counter + 1;
}

int Sampler::allocate (std::int32_t noteId) const noexcept
{
    for (int i = 0; i < numVoices; ++i)
        if (! voices[(std::size_t) i].active)
            return i;

    // Every voice is active by now. Voices of noteId are passed over so that a note's later zones
    // do not cut off its earlier ones. Starting below 0 lets a voice of age 0 win, and the strict
    // comparison keeps the lowest slot on a tie.
    int best = -1;
    double bestAge = -1.0;
    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = voices[(std::size_t) i];
        if (v.released && v.noteId != noteId && v.age > bestAge)
        {
            best = i;
            bestAge = v.age;
        }
    }

    if (best >= 0)
        return best;

    // No released voice qualified, so bestAge is still -1 here. The result is -1 when noteId
    // itself holds all the slots.
    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = voices[(std::size_t) i];
        if (v.noteId != noteId && v.age > bestAge)
        {
            best = i;
            bestAge = v.age;
        }
    }

    return best;
}

int Sampler::start (std::int32_t noteId, int program, int key, int velocityByte, float gain, int routingClass) noexcept
{
    // A note quieter than velocity byte 1 starts nothing, whatever the zones' ranges say.
    if (! sampleBank.loaded() || velocityByte < 1)
        return 0;

    program = clampTo (program, 0, 127);
    key = clampTo (key, 0, 127);
    // Tested before the clamp because NaN fails both comparisons there and would pass through
    // unchanged.
    if (! std::isfinite (gain))
        return 0;
    gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);

    const BankProgram entry = sampleBank.program (program);
    const std::uint32_t samples = sampleBank.sampleCount();
    const float trim = trims[(std::size_t) program];

    int started = 0;
    // Skipped zones do not count towards the limit: if zones 0 and 3 of six fail a test, zones 1,
    // 2, 4 and 5 can still start.
    for (std::uint32_t n = 0; n < entry.zoneCount && started < maxVoicesPerNote; ++n)
    {
        if (! sampleBank.covers (entry.firstZone + n, key, velocityByte))
            continue;

        const SampleZone zone = sampleBank.zone (entry.firstZone + n);
        if (! SampleBank::playable (zone, samples))
            continue;

        // A slot is looked for only once the zone has passed both tests, so an unusable zone never
        // costs a sounding voice its place.
        const int slot = allocate (noteId);
        if (slot < 0)
            break;

        voices[(std::size_t) slot].start (zone, key, gain, trim, routingClass, noteId, rate);
        ++started;
    }

    return started;
}

void Sampler::release (std::int32_t noteId) noexcept
{
    for (auto& v : voices)
        if (v.active && ! v.released && v.noteId == noteId)
            v.released = 1;
}

void Sampler::releaseAll() noexcept
{
    for (auto& v : voices)
        if (v.active)
            v.released = 1;
}

void Sampler::stopAll() noexcept
{
    for (auto& v : voices)
        v.active = 0;
}

void Sampler::render (float* busA, float* busB, int n, VoiceBus& bus) noexcept
{
    if (! sampleBank.loaded() || n <= 0)
        return;

    const float engineRate = (float) rate;
    int position = 0;

    while (position < n)
    {
        if (busCountdown <= 0)
        {
            bus.advance();
            busCountdown = chunk;
        }

        // With the countdown at 0 and n = 40 the segments are 16, 16 and 8; the countdown is then
        // 8, so the next call renders up to 8 samples before it advances the bus.
        const int segment = busCountdown < n - position ? busCountdown : n - position;

        if (useLanes)
            renderLanes (busA + position, busB != nullptr ? busB + position : nullptr, segment, bus);
        else
            for (auto& v : voices)
                if (v.active)
                    v.render (sampleBank, bus, busA + position, busB != nullptr ? busB + position : nullptr, segment,
                              engineRate, chunkSeconds);

        busCountdown -= segment;
        position += segment;
    }
}

void Sampler::renderLanes (float* busA, float* busB, int n, const VoiceBus& bus) noexcept
{
    const float engineRate = (float) rate;
    SampleLanes::FilterGroup& group = laneFilters;
    group.count = 0;
    int slots = 0;

    for (int index = 0; index < numVoices; ++index)
    {
        SampleVoice& v = voices[(std::size_t) index];
        if (! v.active)
            continue;

        // Rows are packed by sounding voice, not by voice index. A voice that gives no samples
        // moves neither slots nor group.count, so the next one overwrites its row.
        float* values = laneValues[slots];
        float* gains = laneGains[slots];
        const int g = group.count;
        const bool filtered = v.filterOn != 0;
        // The coefficients are copied before control() can redesign them: they apply to the
        // samples ahead of split. Left at maxSpan, split means that no new chunk began in this
        // segment.
        if (filtered)
        {
            group.before[0][g] = v.b0;
            group.before[1][g] = v.b1;
            group.before[2][g] = v.b2;
            group.before[3][g] = v.a1;
            group.before[4][g] = v.a2;
            group.split[g] = SampleLanes::maxSpan;
        }

        // A chunk is 16 samples and a segment at most 16: one control step at most.
        int done = 0;
        // A voice's chunks need not line up with the bus's. One started 6 samples before a bus
        // step gives 6 samples, then in the next segment the 10 left in its chunk, a control step,
        // and 6 more; split is then 10.
        while (done < n)
        {
            if (v.samplesLeft <= 0)
            {
                v.control (bus, engineRate, chunkSeconds);
                if (! v.active)
                    break;
                if (filtered)
                    group.split[g] = done;
            }

            const int k = v.samplesLeft < n - done ? v.samplesLeft : n - done;
            const int made = v.renderSpan (sampleBank, values + done, gains + done, k);
            v.samplesLeft -= k;
            done += made;
            if (made < k)
                break;
        }

        if (done == 0)
            continue;

        laneSlots[(std::size_t) slots] = { index, done };
        ++slots;

        if (filtered)
        {
            // What an ended voice leaves in its row stays out of the filter.
            for (int k = done; k < n; ++k)
                values[k] = 0.0f;

            // Taken after the loop, these are the coefficients from split onwards; without a
            // control step they equal the ones in before.
            group.after[0][g] = v.b0;
            group.after[1][g] = v.b1;
            group.after[2][g] = v.b2;
            group.after[3][g] = v.a1;
            group.after[4][g] = v.a2;
            group.z1[g] = v.z1;
            group.z2[g] = v.z2;
            group.values[g] = values;
            group.z1Of[g] = &v.z1;
            group.z2Of[g] = &v.z2;
            if (++group.count == 8)
            {
                SampleLanes::filter (group, n);
                group.count = 0;
            }
        }
    }

    // The last group may hold fewer than eight voices. It has to be filtered before the sums below
    // read its rows.
    if (group.count > 0)
        SampleLanes::filter (group, n);

    // Summing waits until the filters have run and goes in voice order, because float addition
    // gives other bits in another order. slot.end keeps an ended voice from adding anything past
    // its last sample.
    for (int s = 0; s < slots; ++s)
    {
        const LaneSlot& slot = laneSlots[(std::size_t) s];
        const SampleVoice& v = voices[(std::size_t) slot.voice];
        float* out = (v.routingClass == 2 && busB != nullptr) ? busB : busA;
        SampleLanes::accumulate (out, laneValues[s], laneGains[s], slot.end);
    }
}

void Sampler::setLanes (bool on) noexcept
{
    useLanes = on && SampleLanes::available();
}

void Sampler::setProgramTrim (int program, float trim) noexcept
{
    // The table is read in start(), so a new trim reaches notes started later and not the voices
    // already sounding.
    trims[(std::size_t) clampTo (program, 0, 127)] = std::isfinite (trim) ? trim : 0.0f;
}

float Sampler::programTrim (int program) const noexcept
{
    return trims[(std::size_t) clampTo (program, 0, 127)];
}

int Sampler::activeVoiceCount() const noexcept
{
    int count = 0;
    for (const auto& v : voices)
        count += v.active ? 1 : 0;
    return count;
}

} // namespace skerrows
