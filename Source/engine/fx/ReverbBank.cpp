#include "engine/fx/ReverbBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/DspMath.h"
#include "engine/dsp/Transpose8.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VELTRANE_REVERB_AVX2 1
#endif

namespace skerrows::fx
{

namespace
{
constexpr float lineSeconds[ReverbBank::numLines] { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                    0.0533f, 0.0617f, 0.0683f, 0.0797f };
constexpr float allPassSeconds[ReverbBank::numAllPasses] { 0.0051f, 0.0077f, 0.0101f, 0.0127f };
constexpr float allPassGain = 0.6f;
constexpr float modRate = 0.37f;        // Hz
constexpr std::uint32_t countWrap = 1u << 30; // a multiple of every ring length
constexpr int ringPadding = 20;         // floats between rings, so they do not share cache sets
constexpr int prefetchAhead = 64;       // samples

/** The Householder mix's mean and the stereo outputs of one sample's eight taps. */
inline void mixTaps (const Float4* v, Float4& mean, float* left, float* right) noexcept
{
    mean = 0.25f * (((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])));
    const Float4 l = 0.5f * (((v[0] - v[2]) + v[4]) - v[6]);
    const Float4 r = 0.5f * (((v[1] - v[3]) + v[5]) - v[7]);
    std::memcpy (left, &l, sizeof (l));
    std::memcpy (right, &r, sizeof (r));
}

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
    std::uint32_t lineRing[numLines][numLanes] {};
    std::size_t total = 0;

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
            lineRing[k][l] = ringLengthFor ((int) length + 64);
            total += lineRing[k][l] + ringPadding;
        }

        dampCoef[l] = 1.0f - std::exp (-twoPiF * (2200.0f + 9000.0f * s.damping) / rate);
    }

    std::uint32_t allPassRing[numAllPasses];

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
        for (int l = 0; l < numLanes; ++l)
        {
            lines[k][l] = { next, lineRing[k][l] - 1 };
            lineMask[k][l] = lineRing[k][l] - 1;
            next += lineRing[k][l] + ringPadding;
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
    wide = cpuHasAvx2();
    // Two samples may pass an all-pass together when neither reads what the other writes.
    pairedAllPasses = *std::min_element (std::begin (allPassWhole), std::end (allPassWhole)) >= 2;
    reset();
}

void ReverbBank::allowWidePath (bool allow) noexcept
{
    wide = allow && cpuHasAvx2();
}

void ReverbBank::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeCount = 0;
    std::fill (std::begin (damp), std::end (damp), Float4 {});
    for (auto& sample : taps)
        std::fill (std::begin (sample), std::end (sample), Float4 {});
    std::fill (std::begin (tapMean), std::end (tapMean), Float4 {});
    std::fill (std::begin (diffused), std::end (diffused), Float4 {});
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

    if (wide)
        return readOutputsWide (n, left, right);

    for (int j = 0; j < n; ++j)
    {
        const float m = nextSwing();
        const std::uint32_t position = writeCount + (std::uint32_t) j;
        const UInt4 count = UInt4 {} + position;
        Float4* v = taps[j];

        for (int k = 0; k < numLines; ++k)
        {
            // Even lines read at length - m, odd ones at length + m.
            const Float4 d = lengths[k] + ((k & 1) == 0 ? -m : m);
            const Int4 whole = __builtin_convertvector (d, Int4);
            const Float4 frac = d - __builtin_convertvector (whole, Float4);
            const UInt4 at = (count - (UInt4) whole) & lineMask[k];
            const UInt4 before = (at - 1u) & lineMask[k];
            const Ring* ring = lines[k];

            const Float4 later { ring[0].data[at[0]], ring[1].data[at[1]], ring[2].data[at[2]], ring[3].data[at[3]] };
            const Float4 earlier { ring[0].data[before[0]], ring[1].data[before[1]], ring[2].data[before[2]],
                                   ring[3].data[before[3]] };

            // Each read walks forward one sample per call, long after its write, and the rest
            // of the chain pushes it out of cache in between: ask for it ahead of time, once
            // per cache line.
            if ((position & 15u) == 0)
                for (int l = 0; l < numLanes; ++l)
                    __builtin_prefetch (ring[l].data + ((at[l] + (std::uint32_t) prefetchAhead) & ring[l].mask));

            const Float4 read = later + (earlier - later) * frac;
            damp[k] += (read - damp[k]) * dampCoef;
            v[k] = feedback[k] * damp[k];
        }

        mixTaps (v, tapMean[j], left[j], right[j]);
    }
}

Float4 ReverbBank::diffuse (Float4 x, std::uint32_t position) noexcept
{
    // The all-pass lengths do not depend on the network, so every lane reads the same slot.
    for (int a = 0; a < numAllPasses; ++a)
    {
        const auto& ring = allPasses[a];
        const std::uint32_t write = position & ring.mask;
        const std::uint32_t at = (position - (std::uint32_t) allPassWhole[a]) & ring.mask;
        const std::uint32_t before = (at - 1u) & ring.mask;

        Float4 later, earlier;
        std::memcpy (&later, ring.data + 4 * at, sizeof (Float4));
        std::memcpy (&earlier, ring.data + 4 * before, sizeof (Float4));
        const Float4 c = later + (earlier - later) * allPassFrac[a];
        const Float4 w = x + allPassGain * c;
        std::memcpy (ring.data + 4 * write, &w, sizeof (Float4));
        x = c - allPassGain * w;
    }
    return x;
}

void ReverbBank::writeInputs (int n, const float (*in)[numLanes]) noexcept
{
    if (storage.empty())
        return;

    if (wide)
    {
        int j = pairedAllPasses ? diffusePairs (n, in) : 0;
        for (; j < n; ++j)
        {
            Float4 x;
            std::memcpy (&x, in[j], sizeof (x));
            diffused[j] = diffuse (x, writeCount + (std::uint32_t) j);
        }
        writeLinesWide (n);
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            const std::uint32_t position = writeCount + (std::uint32_t) j;
            Float4 x;
            std::memcpy (&x, in[j], sizeof (x));
            x = diffuse (x, position);

            for (int k = 0; k < numLines; ++k)
            {
                const Float4 out = (x + taps[j][k]) - tapMean[j];
                for (int l = 0; l < numLanes; ++l)
                    lines[k][l].data[position & lines[k][l].mask] = out[l];
            }
        }
    }

    writeCount = (writeCount + (std::uint32_t) n) & (countWrap - 1u);
}

//==============================================================================
// The AVX2 path. The reads run eight samples at a time along each lane's ring (the positions
// of a block are consecutive, but for a step of the modulation or the ring's wrap, which take
// single loads), then turn into two lines of every lane per register for the damping, which
// runs sample by sample; the writes turn back the same way. Every value goes through the same
// operations in the same order as the scalar path. The compiler may not contract them (no FMA
// is enabled here, and the build keeps -ffp-contract=off).

#ifdef VELTRANE_REVERB_AVX2
namespace
{
/** Eight consecutive samples' reads of one lane's line, at delays length + swing. */
__attribute__ ((target ("avx2"))) inline __m256 readRun (const float* data, std::uint32_t ringMask, float length,
                                                          __m256 swing, __m256i count) noexcept
{
    const __m256 d = _mm256_add_ps (_mm256_set1_ps (length), swing);
    const __m256i whole = _mm256_cvttps_epi32 (d);
    const __m256 frac = _mm256_sub_ps (d, _mm256_cvtepi32_ps (whole));
    const __m256i mask = _mm256_set1_epi32 ((int) ringMask);
    const __m256i at = _mm256_and_si256 (_mm256_sub_epi32 (count, whole), mask);
    const auto first = (std::uint32_t) _mm256_cvtsi256_si32 (at);
    const __m256i run = _mm256_add_epi32 (_mm256_set1_epi32 ((int) first), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    __m256 later, earlier;

    if (first >= 1u && _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (at, run)) == -1)
    {
        later = _mm256_loadu_ps (data + first);
        earlier = _mm256_loadu_ps (data + first - 1);
    }
    else
    {
        alignas (32) std::uint32_t index[8];
        alignas (32) float a[8], b[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (index), at);
        for (int i = 0; i < 8; ++i)
        {
            a[i] = data[index[i]];
            b[i] = data[(index[i] - 1u) & ringMask];
        }
        later = _mm256_load_ps (a);
        earlier = _mm256_load_ps (b);
    }

    return _mm256_add_ps (later, _mm256_mul_ps (_mm256_sub_ps (earlier, later), frac));
}

__attribute__ ((target ("avx2"))) inline __m256 twice (const Float4& x) noexcept
{
    const __m128 v = _mm_loadu_ps (reinterpret_cast<const float*> (&x));
    return _mm256_set_m128 (v, v);
}
} // namespace

__attribute__ ((target ("avx2"))) void ReverbBank::readOutputsWide (int n, float (*left)[numLanes],
                                                                    float (*right)[numLanes]) noexcept
{
    constexpr int pairs = numLines / 2;
    const int groups = (n + 7) / 8;

    // The swing of every sample (even lines read at length - m, odd ones at length + m); the
    // last one repeats to fill the last group. Built in registers: a vector load over eight
    // separate stores would wait for them to leave the store queue.
    __m256 swingUp[maxBlock / 8], swingDown[maxBlock / 8];
    {
        float m = 0.0f;
        for (int g = 0; g < groups; ++g)
        {
            alignas (32) float eight[8];
            for (int i = 0; i < 8; ++i)
            {
                if (8 * g + i < n)
                    m = nextSwing();
                eight[i] = m;
            }
            swingUp[g] = _mm256_setr_ps (eight[0], eight[1], eight[2], eight[3], eight[4], eight[5], eight[6], eight[7]);
            swingDown[g] = _mm256_xor_ps (swingUp[g], _mm256_set1_ps (-0.0f)); // exactly -m
        }
    }

    __m256 state[pairs], gain[pairs];
    const __m256 dampBy = twice (dampCoef);
    for (int p = 0; p < pairs; ++p)
    {
        state[p] = _mm256_loadu_ps (reinterpret_cast<const float*> (&damp[2 * p]));
        gain[p] = _mm256_loadu_ps (reinterpret_cast<const float*> (&feedback[2 * p]));
    }

    for (int g = 0; g < groups; ++g)
    {
        const int j0 = 8 * g;
        const int count = std::min (8, n - j0);
        const __m256i position = _mm256_add_epi32 (_mm256_set1_epi32 ((int) (writeCount + (std::uint32_t) j0)),
                                                   _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 up = swingUp[g], down = swingDown[g];

#pragma GCC unroll 4
        for (int p = 0; p < pairs; ++p)
        {
            // Row r: line 2p + r / 4, lane r % 4, over the group's samples.
            __m256 rows[8];
#pragma GCC unroll 8
            for (int r = 0; r < 8; ++r)
            {
                const int k = 2 * p + r / 4, l = r % 4;
                rows[r] = readRun (lines[k][l].data, lines[k][l].mask, lengths[k][l], (k & 1) == 0 ? down : up,
                                   position);
            }
            transpose8 (rows);

#pragma GCC unroll 8
            for (int i = 0; i < count; ++i)
            {
                state[p] = _mm256_add_ps (state[p], _mm256_mul_ps (_mm256_sub_ps (rows[i], state[p]), dampBy));
                _mm256_storeu_ps (reinterpret_cast<float*> (&taps[j0 + i][2 * p]), _mm256_mul_ps (gain[p], state[p]));
            }
        }

        for (int i = 0; i < count; ++i)
            mixTaps (taps[j0 + i], tapMean[j0 + i], left[j0 + i], right[j0 + i]);
    }

    for (int p = 0; p < pairs; ++p)
        _mm256_storeu_ps (reinterpret_cast<float*> (&damp[2 * p]), state[p]);
}

__attribute__ ((target ("avx2"))) void ReverbBank::writeLinesWide (int n) noexcept
{
    for (int j0 = 0; j0 < n; j0 += 8)
    {
        const int count = std::min (8, n - j0);
        const std::uint32_t position = writeCount + (std::uint32_t) j0;

#pragma GCC unroll 4
        for (int p = 0; p < numLines / 2; ++p)
        {
            // Row i: sample j0 + i of lines 2p and 2p + 1; then row r: line 2p + r / 4, lane r % 4.
            __m256 rows[8];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
            {
                const int j = j0 + std::min (i, count - 1);
                const __m256 tap = _mm256_loadu_ps (reinterpret_cast<const float*> (&taps[j][2 * p]));
                rows[i] = _mm256_sub_ps (_mm256_add_ps (twice (diffused[j]), tap), twice (tapMean[j]));
            }
            transpose8 (rows);

#pragma GCC unroll 8
            for (int r = 0; r < 8; ++r)
            {
                const Ring& ring = lines[2 * p + r / 4][r % 4];
                const std::uint32_t at = position & ring.mask;
                if (count == 8 && at + 7u <= ring.mask)
                    _mm256_storeu_ps (ring.data + at, rows[r]);
                else
                {
                    alignas (32) float out[8];
                    _mm256_store_ps (out, rows[r]);
                    for (int i = 0; i < count; ++i)
                        ring.data[(position + (std::uint32_t) i) & ring.mask] = out[i];
                }
            }
        }
    }
}

__attribute__ ((target ("avx2"))) int ReverbBank::diffusePairs (int n, const float (*in)[numLanes]) noexcept
{
    const __m256 gain = _mm256_set1_ps (allPassGain);
    int j = 0;

    for (; j + 2 <= n; j += 2)
    {
        // Samples j and j + 1 side by side: each all-pass reads at least two samples back, so
        // the second never reads the first one's write.
        __m256 x = _mm256_loadu_ps (in[j]);
        const std::uint32_t first = writeCount + (std::uint32_t) j, second = first + 1u;

        for (int a = 0; a < numAllPasses; ++a)
        {
            const auto& ring = allPasses[a];
            const auto whole = (std::uint32_t) allPassWhole[a];
            const std::uint32_t at0 = (first - whole) & ring.mask, at1 = (second - whole) & ring.mask;
            const __m256 later = _mm256_set_m128 (_mm_loadu_ps (ring.data + 4 * at1), _mm_loadu_ps (ring.data + 4 * at0));
            const __m256 earlier = _mm256_set_m128 (_mm_loadu_ps (ring.data + 4 * ((at1 - 1u) & ring.mask)),
                                                    _mm_loadu_ps (ring.data + 4 * ((at0 - 1u) & ring.mask)));
            const __m256 c = _mm256_add_ps (later, _mm256_mul_ps (_mm256_sub_ps (earlier, later), _mm256_set1_ps (allPassFrac[a])));
            const __m256 w = _mm256_add_ps (x, _mm256_mul_ps (gain, c));
            _mm_storeu_ps (ring.data + 4 * (first & ring.mask), _mm256_castps256_ps128 (w));
            _mm_storeu_ps (ring.data + 4 * (second & ring.mask), _mm256_extractf128_ps (w, 1));
            x = _mm256_sub_ps (c, _mm256_mul_ps (gain, w));
        }

        _mm256_storeu_ps (reinterpret_cast<float*> (&diffused[j]), x);
    }
    return j;
}
#else
int ReverbBank::diffusePairs (int, const float (*)[numLanes]) noexcept { return 0; }
void ReverbBank::readOutputsWide (int, float (*)[numLanes], float (*)[numLanes]) noexcept {}
void ReverbBank::writeLinesWide (int) noexcept {}
#endif

} // namespace skerrows::fx
