/*
 * Plays synth voices from program rows and mixes them into two buses. render() works in blocks: it
 * first steps the voice bus once per sample and stores its lane gains, pump and vibrato, then
 * renders the voices into pad, plain and filtered sums, and last sends the pad sum through the
 * pump and the shared low-pass into bus A. The voices run one by one or grouped in lanes, with
 * both paths filling the same three sums. prepare() must come first, since render() does nothing
 * until it has set the wave tables.
 */
#include "engine/synth/Synth.h"
#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace skerrows
{

Synth::Synth() = default;

void Synth::prepare (double sampleRate)
{
    rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    delta = 1.0 / rate;
    // The last value scales from 44100 Hz to the engine rate: at 48000 it is 0.91875.
    clock = { 1.0 / rate, (float) (1.0 / rate), (float) (44100.0 / rate) };

    waveTables = &WaveTables::shared();
    // Allocated once and kept through later prepare() calls, so that rendering finds its buffers
    // ready.
    if (lanes == nullptr && synthlanes::available())
        lanes = std::make_unique<LaneWork>();
    voiceBus.prepare (rate, 1);
    stopAll();
}

// Always gives a slot: a free one, else the oldest released voice, else the oldest of all. Ties go
// to the lowest index.
int Synth::allocate() const noexcept
{
    for (int i = 0; i < numVoices; ++i)
        if (voices[(size_t) i].active == 0)
            return i;

    int oldestReleased = -1;
    int oldest = 0;

    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = voices[(size_t) i];

        if (v.released != 0 && (oldestReleased < 0 || v.age > voices[(size_t) oldestReleased].age))
            oldestReleased = i;

        if (v.age > voices[(size_t) oldest].age)
            oldest = i;
    }

    return oldestReleased >= 0 ? oldestReleased : oldest;
}

std::int32_t Synth::start (int program, int note, float gain, int routingClass) noexcept
{
    // The mask wraps instead of clamping: 128 plays program 0 and -1 plays 127.
    return start (kPrograms[program & 127], note, gain, routingClass);
}

std::int32_t Synth::start (const SynthProgram& row, int note, float gain, int routingClass) noexcept
{
    idCounter = idCounter >= maxVoiceId ? 1 : idCounter + 1;

    // The class later indexes laneGains, so a value outside the lanes must not reach a voice; it
    // becomes plain.
    const int routing = (routingClass >= 0 && routingClass < VoiceBus::numLanes) ? routingClass : SynthVoice::plain;
    // A gain that is not finite becomes 0, yet the note still takes a voice and gets an id.
    const float v = std::isfinite (gain) ? clampTo (gain, 0.0f, 1.0f) : 0.0f;

    voices[(size_t) allocate()].start (row, clampTo (note, 0, 127), v, routing, idCounter, rate);
    return idCounter;
}

void Synth::release (std::int32_t id) noexcept
{
    for (auto& v : voices)
        if (v.active != 0 && v.released == 0 && v.id == id)
            v.release();
}

void Synth::releaseAll() noexcept
{
    for (auto& v : voices)
        if (v.active != 0 && v.released == 0)
            v.release();
}

void Synth::stopAll() noexcept
{
    for (auto& v : voices)
    {
        v.active = 0;
        v.released = 0;
    }
}

int Synth::activeVoiceCount() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.active != 0; });
}

void Synth::setVoiceCounter (std::int32_t value) noexcept
{
    // The next start() returns the id after this one: 0 leads to 1, and maxVoiceId wraps to 1.
    idCounter = clampTo (value, 0, maxVoiceId);
}

void Synth::renderVoices (int m) noexcept
{
    for (auto& v : voices)
    {
        if (v.active == 0)
            continue;

        // The class picks both the sum and the gain lane. Classes other than pad and filtered
        // share plainSum but keep their own lane gains.
        float* sum = v.routingClass == SynthVoice::pad        ? padSum
                   : v.routingClass == SynthVoice::filtered   ? filteredSum
                                                               : plainSum;

        v.render (*waveTables, vibratoRatios, laneGains[v.routingClass], sum, m, clock, delta, scratch);
    }
}

void Synth::renderVoicesInLanes (int m) noexcept
{
    // Groups of fewer voices than this cost less on the scalar path.
    constexpr int fewestInLanes = 2;

    int sounding[numVoices];
    std::uint32_t keys[numVoices];

    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        // 0 marks a voice with nothing to give in this block; the later passes skip it.
        sounding[i] = v.active != 0 ? v.soundingSamples (m, clock.delta) : 0;
        // A voice that ends within the block renders fewer samples than its lane mates.
        keys[i] = sounding[i] == m ? synthlanes::key (v) : 0;
    }

    // Voices of one key go through the lanes eight at a time; the rest one by one.
    bool inLanes[numVoices] = {};

    for (int i = 0; i < numVoices; ++i)
    {
        if (keys[i] == 0 || inLanes[i])
            continue;

        int members[numVoices];
        int count = 0;
        // The search can begin at i, because a lower voice with this key would already have
        // collected the whole set.
        for (int u = i; u < numVoices; ++u)
            if (keys[u] == keys[i] && ! inLanes[u])
                members[count++] = u;

        // Ten voices of one key make a group of eight and a group of two; nine make one group of
        // eight and leave the last to the scalar pass.
        for (int first = 0; first + fewestInLanes <= count; first += synthlanes::width)
        {
            const int lanesUsed = std::min (synthlanes::width, count - first);
            if (lanesUsed < fewestInLanes)
                break;

            SynthVoice* group[synthlanes::width];
            float* out[synthlanes::width];
            for (int j = 0; j < lanesUsed; ++j)
            {
                const int u = members[first + j];
                group[j] = &voices[(size_t) u];
                // Each voice writes to the row of its own index, whatever its place in the group,
                // so the final sum can run in voice order.
                out[j] = lanes->out[u];
                inLanes[u] = true;
            }

            synthlanes::render (group, lanesUsed, *waveTables, vibratoRatios, out, m, clock, delta, lanes->buffers);
        }

        // The key is spent: the rest of its voices (too few for lanes) go one by one.
        for (int j = 0; j < count; ++j)
            keys[members[j]] = 0;
    }

    for (int i = 0; i < numVoices; ++i)
    {
        if (sounding[i] == 0 || inLanes[i])
            continue;

        // Voices that do not follow the vibrato get a row of ones in place of the ratios.
        auto& v = voices[(size_t) i];
        v.renderOperators (*waveTables, v.followsVibrato != 0 ? vibratoRatios : scratch.ones, lanes->out[i], sounding[i], clock, scratch);
        // Added step by step because repeated addition rounds differently from one product, and
        // the age decides which voice is stolen.
        for (int k = 0; k < sounding[i]; ++k)
            v.age += delta;
    }

    // Summed in voice order, as the scalar path adds them.
    for (int i = 0; i < numVoices; ++i)
    {
        if (sounding[i] == 0)
            continue;

        const auto& v = voices[(size_t) i];
        float* sum = v.routingClass == SynthVoice::pad        ? padSum
                   : v.routingClass == SynthVoice::filtered   ? filteredSum
                                                               : plainSum;
        synthlanes::accumulate (sum, lanes->out[i], laneGains[v.routingClass], sounding[i]);
    }
}

void Synth::render (float* busA, float* busB, int n) noexcept
{
    if (waveTables == nullptr || busA == nullptr || busB == nullptr)
        return;

    for (int done = 0; done < n;)
    {
        const int m = std::min (block, n - done);

        // One pump value that is not finite rules out the shortcut below for the block, since 0
        // times infinity is NaN and would have to reach the low-pass.
        bool pumpFinite = true;

        for (int i = 0; i < m; ++i)
        {
            voiceBus.advance();

            for (int lane = 0; lane < VoiceBus::numLanes; ++lane)
                laneGains[lane][i] = voiceBus.lane (lane);

            pumpGains[i] = voiceBus.pump();
            pumpFinite = pumpFinite && std::isfinite (pumpGains[i]);
            vibratoRatios[i] = voiceBus.vibratoRatio();
        }

        // Checked before the voices render: a pad voice that ends inside this block is inactive
        // afterwards but has still added to padSum.
        bool padSounds = false;
        for (const auto& v : voices)
            padSounds = padSounds || (v.active != 0 && v.routingClass == SynthVoice::pad);

        std::fill (padSum, padSum + m, 0.0f);
        std::fill (plainSum, plainSum + m, 0.0f);
        std::fill (filteredSum, filteredSum + m, 0.0f);

        if (rendersInLanes())
            renderVoicesInLanes (m);
        else
            renderVoices (m);

        // Both buses are added to, not overwritten, so what the caller already has in them stays.
        float* a = busA + done;
        float* b = busB + done;

        if (! padSounds && pumpFinite && voiceBus.padFilterAtRest())
        {
            // A resting low-pass fed zeros (0 times a finite pump) gives +0 and stays at rest.
            for (int i = 0; i < m; ++i)
            {
                // Adding 0.0f turns a -0 in plainSum into +0, which gives the same bits as the
                // filtered branch with a +0 from the low-pass.
                a[i] += 0.0f + plainSum[i];
                b[i] += filteredSum[i];
            }
        }
        else
        {
            // The low-pass carries state, so it is called once per sample and in order. It also
            // runs on a silent pad sum until it is at rest, which lets its tail die away.
            for (int i = 0; i < m; ++i)
            {
                a[i] += voiceBus.padLowPass (padSum[i] * pumpGains[i]) + plainSum[i];
                b[i] += filteredSum[i];
            }
        }

        done += m;
    }
}

} // namespace skerrows
