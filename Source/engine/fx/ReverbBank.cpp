#include "engine/fx/ReverbBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/DspMath.h"

namespace skerrows::fx
{

namespace
{
constexpr float lineSeconds[ReverbBank::numLines] { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                    0.0533f, 0.0617f, 0.0683f, 0.0797f };
constexpr float allPassSeconds[ReverbBank::numAllPasses] { 0.0051f, 0.0077f, 0.0101f, 0.0127f };
constexpr float allPassGain = 0.6f;
constexpr float modDepth = 6.0f;        // samples
constexpr float modRate = 0.37f;        // Hz
constexpr std::uint32_t countWrap = 1u << 30; // a multiple of every ring length
constexpr int ringPadding = 4 * 20;     // floats between rings, so they do not share cache sets
constexpr int prefetchAhead = 32;       // samples

std::uint32_t ringLengthFor (int heldSamples) noexcept
{
    std::uint32_t length = 4;
    while (length < (std::uint32_t) heldSamples)
        length <<= 1;
    return length;
}
} // namespace

void ReverbBank::prepare (float rate, const Settings (&settings)[numLanes])
{
    int held[numLines] {};

    for (int l = 0; l < numLanes; ++l)
    {
        const auto& s = settings[l];
        const float decay = std::max (s.decay, 1.0e-3f);
        const float size = 1.0f + std::min (0.1f * decay, 1.2f) + 0.013f * (float) (s.seed % 7u);

        for (int k = 0; k < numLines; ++k)
        {
            const float length = size * rate * lineSeconds[k];
            lengths[k][l] = length;
            feedback[k][l] = std::pow (10.0f, -3.0f * length / (rate * decay));
            held[k] = std::max (held[k], (int) length + 64);
        }

        dampCoef[l] = 1.0f - std::exp (-twoPiF * (2200.0f + 9000.0f * s.damping) / rate);
    }

    std::uint32_t lineRing[numLines], allPassRing[numAllPasses];
    std::size_t total = 0;

    for (int k = 0; k < numLines; ++k)
    {
        lineRing[k] = ringLengthFor (held[k]);
        total += numLanes * lineRing[k] + ringPadding;
    }

    for (int j = 0; j < numAllPasses; ++j)
    {
        const float length = rate * allPassSeconds[j];
        allPassWhole[j] = std::max ((std::int32_t) length, 1);
        allPassFrac[j] = length - (float) allPassWhole[j];
        allPassRing[j] = ringLengthFor ((int) length + 8);
        total += numLanes * allPassRing[j] + ringPadding;
    }

    storage.assign (total, 0.0f);
    float* next = storage.data();

    for (int k = 0; k < numLines; ++k)
    {
        lines[k] = { next, lineRing[k] - 1 };
        next += numLanes * lineRing[k] + ringPadding;
    }

    for (int j = 0; j < numAllPasses; ++j)
    {
        allPasses[j] = { next, allPassRing[j] - 1 };
        next += numLanes * allPassRing[j] + ringPadding;
    }

    // The shortest read is line 0 at its length less the modulation.
    float shortest = lengths[0][0];
    for (int l = 1; l < numLanes; ++l)
        shortest = std::min (shortest, lengths[0][l]);
    maxBlockLength = clampTo ((int) (shortest - modDepth) - 1, 1, maxBlock);

    phaseStep = modRate / rate;
    reset();
}

void ReverbBank::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeCount = 0;
    std::fill (std::begin (damp), std::end (damp), Float4 {});
    for (auto& sample : taps)
        std::fill (std::begin (sample), std::end (sample), Float4 {});
    std::fill (std::begin (tapMean), std::end (tapMean), Float4 {});
    phase = 0.0f;
}

void ReverbBank::readOutputs (int n, float (*left)[numLanes], float (*right)[numLanes]) noexcept
{
    if (storage.empty()) // not prepared
    {
        for (int j = 0; j < n; ++j)
            for (int l = 0; l < numLanes; ++l)
                left[j][l] = right[j][l] = 0.0f;
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        phase += phaseStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float m = modDepth * sineTurns (phase);
        const std::uint32_t position = writeCount + (std::uint32_t) j;
        const UInt4 count = UInt4 {} + position;
        const UInt4 laneOffset { 0, 1, 2, 3 };
        Float4* v = taps[j];

        for (int k = 0; k < numLines; ++k)
        {
            // Even lines read at length - m, odd ones at length + m.
            const Float4 d = lengths[k] + ((k & 1) == 0 ? -m : m);
            const Int4 whole = __builtin_convertvector (d, Int4);
            const Float4 frac = d - __builtin_convertvector (whole, Float4);
            const UInt4 mask = UInt4 {} + lines[k].mask;
            const UInt4 at = (count - (UInt4) whole) & mask;
            const UInt4 later4 = (at << 2) + laneOffset;
            const UInt4 earlier4 = (((at - 1u) & mask) << 2) + laneOffset;
            const float* data = lines[k].data;

            const Float4 later { data[later4[0]], data[later4[1]], data[later4[2]], data[later4[3]] };
            const Float4 earlier { data[earlier4[0]], data[earlier4[1]], data[earlier4[2]], data[earlier4[3]] };

            // Each read walks forward one sample per call, long after its write, and the rest
            // of the chain pushes it out of cache in between: ask for it ahead of time, once
            // per cache line (four samples of four lanes).
            if ((position & 3u) == 0)
            {
                const UInt4 ahead = (((at + (std::uint32_t) prefetchAhead) & mask) << 2) + laneOffset;
                for (int l = 0; l < numLanes; ++l)
                    __builtin_prefetch (data + ahead[l]);
            }

            const Float4 read = later + (earlier - later) * frac;
            damp[k] += (read - damp[k]) * dampCoef;
            v[k] = feedback[k] * damp[k];
        }

        tapMean[j] = 0.25f * (((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])));
        const Float4 l = 0.5f * (((v[0] - v[2]) + v[4]) - v[6]);
        const Float4 r = 0.5f * (((v[1] - v[3]) + v[5]) - v[7]);
        std::memcpy (left[j], &l, sizeof (l));
        std::memcpy (right[j], &r, sizeof (r));
    }
}

void ReverbBank::writeInputs (int n, const float (*in)[numLanes]) noexcept
{
    if (storage.empty())
        return;

    for (int j = 0; j < n; ++j)
    {
        Float4 x;
        std::memcpy (&x, in[j], sizeof (x));

        // The all-pass lengths do not depend on the network, so every lane reads the same slot.
        for (int a = 0; a < numAllPasses; ++a)
        {
            const auto& ring = allPasses[a];
            const std::uint32_t write = writeCount & ring.mask;
            const std::uint32_t at = (writeCount - (std::uint32_t) allPassWhole[a]) & ring.mask;
            const std::uint32_t before = (at - 1u) & ring.mask;

            Float4 later, earlier;
            std::memcpy (&later, ring.data + 4 * at, sizeof (Float4));
            std::memcpy (&earlier, ring.data + 4 * before, sizeof (Float4));
            const Float4 c = later + (earlier - later) * allPassFrac[a];
            const Float4 w = x + allPassGain * c;
            std::memcpy (ring.data + 4 * write, &w, sizeof (Float4));
            x = c - allPassGain * w;
        }

        for (int k = 0; k < numLines; ++k)
        {
            const Float4 out = (x + taps[j][k]) - tapMean[j];
            std::memcpy (lines[k].data + 4 * (writeCount & lines[k].mask), &out, sizeof (Float4));
        }

        writeCount = (writeCount + 1u) & (countWrap - 1u);
    }
}

} // namespace skerrows::fx
