#include "engine/fx/ReverbBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/DspMath.h"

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
constexpr int ringPadding = 4 * 20;     // floats between rings, so they do not share cache sets
constexpr int prefetchAhead = 32;       // samples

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

        mixTaps (v, tapMean[j], left[j], right[j]);
    }
}

void ReverbBank::writeInputs (int n, const float (*in)[numLanes]) noexcept
{
    if (storage.empty())
        return;

    int j = 0;
    if (wide && pairedAllPasses)
        j = writeInputPairs (n, in);

    for (; j < n; ++j)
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

        if (wide)
            writeLinesWide (j, x);
        else
            for (int k = 0; k < numLines; ++k)
            {
                const Float4 out = (x + taps[j][k]) - tapMean[j];
                std::memcpy (lines[k].data + 4 * (writeCount & lines[k].mask), &out, sizeof (Float4));
            }

        writeCount = (writeCount + 1u) & (countWrap - 1u);
    }
}

//==============================================================================
// The AVX2 path: lines k and k + 1 side by side in one register (lanes 0-3 line k, 4-7 line
// k + 1), their reads gathered, every value through the same operations in the same order as
// the scalar path. The compiler may not contract them (no FMA is enabled here, and the build
// keeps -ffp-contract=off).

#ifdef VELTRANE_REVERB_AVX2
__attribute__ ((target ("avx2"))) void ReverbBank::readOutputsWide (int n, float (*left)[numLanes],
                                                                    float (*right)[numLanes]) noexcept
{
    constexpr int pairs = numLines / 2;
    const float* base = storage.data();
    __m256 length[pairs], gain[pairs], state[pairs];
    __m256i mask[pairs], offset[pairs];
    const __m128 coef = _mm_loadu_ps (reinterpret_cast<const float*> (&dampCoef));
    const __m256 dampBy = _mm256_set_m128 (coef, coef);
    const __m256i laneOffset = _mm256_setr_epi32 (0, 1, 2, 3, 0, 1, 2, 3);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i ahead = _mm256_set1_epi32 (prefetchAhead);

    for (int p = 0; p < pairs; ++p)
    {
        const int k = 2 * p;
        length[p] = _mm256_loadu_ps (reinterpret_cast<const float*> (&lengths[k]));
        gain[p] = _mm256_loadu_ps (reinterpret_cast<const float*> (&feedback[k]));
        state[p] = _mm256_loadu_ps (reinterpret_cast<const float*> (&damp[k]));
        mask[p] = _mm256_setr_epi32 ((int) lines[k].mask, (int) lines[k].mask, (int) lines[k].mask, (int) lines[k].mask,
                                     (int) lines[k + 1].mask, (int) lines[k + 1].mask, (int) lines[k + 1].mask,
                                     (int) lines[k + 1].mask);
        const auto first = (int) (lines[k].data - base), second = (int) (lines[k + 1].data - base);
        offset[p] = _mm256_add_epi32 (_mm256_setr_epi32 (first, first, first, first, second, second, second, second),
                                      laneOffset);
    }

    for (int j = 0; j < n; ++j)
    {
        const float m = nextSwing();
        const std::uint32_t position = writeCount + (std::uint32_t) j;
        const __m256i count = _mm256_set1_epi32 ((int) position);
        // Even lines read at length - m, odd ones at length + m.
        const __m256 swing = _mm256_setr_ps (-m, -m, -m, -m, m, m, m, m);
        const bool fetch = (position & 3u) == 0;
        Float4 v[numLines];

        for (int p = 0; p < pairs; ++p)
        {
            const __m256 d = _mm256_add_ps (length[p], swing);
            const __m256i whole = _mm256_cvttps_epi32 (d);
            const __m256 frac = _mm256_sub_ps (d, _mm256_cvtepi32_ps (whole));
            const __m256i at = _mm256_and_si256 (_mm256_sub_epi32 (count, whole), mask[p]);
            const __m256i later4 = _mm256_add_epi32 (_mm256_slli_epi32 (at, 2), offset[p]);
            const __m256i earlier4 = _mm256_add_epi32 (
                _mm256_slli_epi32 (_mm256_and_si256 (_mm256_sub_epi32 (at, one), mask[p]), 2), offset[p]);
            const __m256 later = _mm256_i32gather_ps (base, later4, 4);
            const __m256 earlier = _mm256_i32gather_ps (base, earlier4, 4);

            if (fetch)
            {
                alignas (32) std::int32_t soon[8];
                _mm256_store_si256 (reinterpret_cast<__m256i*> (soon),
                                    _mm256_add_epi32 (_mm256_slli_epi32 (
                                        _mm256_and_si256 (_mm256_add_epi32 (at, ahead), mask[p]), 2), offset[p]));
                for (const std::int32_t at8 : soon)
                    __builtin_prefetch (base + at8);
            }

            const __m256 read = _mm256_add_ps (later, _mm256_mul_ps (_mm256_sub_ps (earlier, later), frac));
            state[p] = _mm256_add_ps (state[p], _mm256_mul_ps (_mm256_sub_ps (read, state[p]), dampBy));
            const __m256 out = _mm256_mul_ps (gain[p], state[p]);
            _mm256_storeu_ps (reinterpret_cast<float*> (&taps[j][2 * p]), out);
            const __m128 low = _mm256_castps256_ps128 (out), high = _mm256_extractf128_ps (out, 1);
            std::memcpy (&v[2 * p], &low, sizeof (Float4));
            std::memcpy (&v[2 * p + 1], &high, sizeof (Float4));
        }

        mixTaps (v, tapMean[j], left[j], right[j]);
    }

    for (int p = 0; p < pairs; ++p)
        _mm256_storeu_ps (reinterpret_cast<float*> (&damp[2 * p]), state[p]);
}

__attribute__ ((target ("avx2"))) void ReverbBank::writeLinesWide (int j, const Float4& diffused) noexcept
{
    const __m128 x = _mm_loadu_ps (reinterpret_cast<const float*> (&diffused));
    const __m128 mean = _mm_loadu_ps (reinterpret_cast<const float*> (&tapMean[j]));
    const __m256 x2 = _mm256_set_m128 (x, x), mean2 = _mm256_set_m128 (mean, mean);

    for (int k = 0; k < numLines; k += 2)
    {
        const __m256 tap = _mm256_loadu_ps (reinterpret_cast<const float*> (&taps[j][k]));
        const __m256 out = _mm256_sub_ps (_mm256_add_ps (x2, tap), mean2);
        _mm_storeu_ps (lines[k].data + 4 * (writeCount & lines[k].mask), _mm256_castps256_ps128 (out));
        _mm_storeu_ps (lines[k + 1].data + 4 * (writeCount & lines[k + 1].mask), _mm256_extractf128_ps (out, 1));
    }
}
__attribute__ ((target ("avx2"))) int ReverbBank::writeInputPairs (int n, const float (*in)[numLanes]) noexcept
{
    const __m256 gain = _mm256_set1_ps (allPassGain);
    int j = 0;

    for (; j + 2 <= n; j += 2)
    {
        // Samples j and j + 1 side by side: each all-pass reads at least two samples back, so
        // the second never reads the first one's write.
        __m256 x = _mm256_loadu_ps (in[j]);
        const std::uint32_t first = writeCount, second = writeCount + 1u;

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

        Float4 diffused[2];
        _mm256_storeu_ps (reinterpret_cast<float*> (diffused), x);
        for (int t = 0; t < 2; ++t)
        {
            writeLinesWide (j + t, diffused[t]);
            writeCount = (writeCount + 1u) & (countWrap - 1u);
        }
    }
    return j;
}
#else
int ReverbBank::writeInputPairs (int, const float (*)[numLanes]) noexcept { return 0; }
void ReverbBank::readOutputsWide (int, float (*)[numLanes], float (*)[numLanes]) noexcept {}
void ReverbBank::writeLinesWide (int, const Float4&) noexcept {}
#endif

} // namespace skerrows::fx
