/*
 * Processes short spans of sampled voices eight floats at a time. interpolate() spreads one
 * voice's consecutive positions over the lanes, and filter() instead gives each lane its own
 * voice, since a recursive filter cannot run its own samples in parallel. accumulate() then
 * applies gains and adds a row to an output. SampleVoice::renderSpan() calls interpolate() first
 * and falls back to its per-sample loop when the span is refused, so operation order here has to
 * match that loop to the last rounding.
 */
#include "engine/sampler/SampleLanes.h"

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/Transpose8.h"

#include <immintrin.h>

// Only AVX2 is enabled for these functions, not FMA: a multiply and an add stay two
// roundings, as in the scalar code.
#define VELTRANE_AVX2 __attribute__ ((target ("avx2")))

namespace skerrows
{
namespace SampleLanes
{

namespace
{
    // Stored samples a - 1 .. a + 2 in the low half, b - 1 .. b + 2 in the high half, as int32.
    VELTRANE_AVX2 inline __m256i storedFour (const unsigned char* stored, int a, int b) noexcept
    {
        // Each load takes exactly 8 bytes, the four samples around one position, so a must be at
        // least 1 and a + 2 must still be stored.
        const __m128i low = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stored + 2 * (a - 1))));
        const __m128i high = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (stored + 2 * (b - 1))));
        return _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
    }

    // Input for unused filter lanes. It is as long as a real row because the kernel loads whole
    // groups of 8.
    alignas (32) const float silentRow[rowLength] {};
}

bool available() noexcept
{
    return cpuHasAvx2();
}

VELTRANE_AVX2 bool interpolate (const unsigned char* stored, double& position, double step, const SpanBounds& bounds,
                                float* values, int n) noexcept
{
    // The positions in registers, each sum rounded as the per-sample code rounds it; past n
    // the last one repeats (+0 steps), so whole groups of 8 read only stored neighbours.
    const int groups = (n + 7) / 8;
    __m256d quads[maxSpan / 4];
    __m128d p = _mm_set_sd (position);
    const __m128d zero = _mm_setzero_pd();
    const __m128d s = _mm_set_sd (step);
    // With n = 5, position 10.25 and step 1.5, the two quads hold 10.25, 11.75, 13.25, 14.75 and
    // then 16.25 four times.
    for (int q = 0; q < 2 * groups; ++q)
    {
        const int k = 4 * q;
        __m128d p0, p1, p2, p3;
        if (k + 4 <= n)
        {
            // The steps are chained rather than computed as position + k * step, which would round
            // differently from the scalar loop. The first quad starts on the position itself,
            // later ones a step past the previous quad.
            p0 = q == 0 ? p : _mm_add_sd (p, s);
            p1 = _mm_add_sd (p0, s);
            p2 = _mm_add_sd (p1, s);
            p3 = _mm_add_sd (p2, s);
        }
        else
        {
            p0 = q == 0 ? p : _mm_add_sd (p, k < n ? s : zero);
            p1 = _mm_add_sd (p0, k + 1 < n ? s : zero);
            p2 = _mm_add_sd (p1, k + 2 < n ? s : zero);
            p3 = _mm_add_sd (p2, k + 3 < n ? s : zero);
        }
        quads[q] = _mm256_set_m128d (_mm_unpacklo_pd (p2, p3), _mm_unpacklo_pd (p0, p1));
        p = p3;
    }

    // The step is a playback rate held at zero or above, so the first and last positions bound all
    // those between.
    const double first = _mm_cvtsd_f64 (_mm256_castpd256_pd128 (quads[0]));
    const double last = _mm_cvtsd_f64 (p);
    // Written as a negation so that a NaN position is refused. The index test is strict: a zone
    // starting at 100 refuses position 100.5, whose left neighbour would be sample 99 where the
    // scalar code repeats sample 100. Nothing has been written yet, so the caller can restart from
    // the same position.
    if (! (last < bounds.end && (std::int64_t) first > bounds.firstIndex && (std::int64_t) last + 2 <= bounds.lastIndex))
        return false;

    const __m256 half = _mm256_set1_ps (0.5f);
    for (int g = 0; g < groups; ++g)
    {
        const __m256d pa = quads[2 * g];
        const __m256d pb = quads[2 * g + 1];
        // Truncation equals floor because accepted positions are positive, and 32 bits suffice for
        // indexes below 2^28.
        const __m128i ia = _mm256_cvttpd_epi32 (pa);
        const __m128i ib = _mm256_cvttpd_epi32 (pb);
        // The fraction is taken in double and only then narrowed; narrowing the position first
        // would lose fraction bits at large indexes.
        const __m256 x = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (pb, _mm256_cvtepi32_pd (ib))),
                                          _mm256_cvtpd_ps (_mm256_sub_pd (pa, _mm256_cvtepi32_pd (ia))));
        const __m256i i = _mm256_set_m128i (ib, ia);

        // Each position's four neighbours in one unaligned 8-byte read, then transposed.
        alignas (32) int at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), i);
        // Positions 0 and 4 share a register, as do 1 and 5 and so on, because AVX2 unpacks work
        // within 128-bit halves. The results then come out in order 0 to 7 without a cross-half
        // permute.
        const __m256i r0 = storedFour (stored, at[0], at[4]), r1 = storedFour (stored, at[1], at[5]);
        const __m256i r2 = storedFour (stored, at[2], at[6]), r3 = storedFour (stored, at[3], at[7]);
        const __m256i t0 = _mm256_unpacklo_epi32 (r0, r1), t1 = _mm256_unpackhi_epi32 (r0, r1);
        const __m256i t2 = _mm256_unpacklo_epi32 (r2, r3), t3 = _mm256_unpackhi_epi32 (r2, r3);
        const __m256 scale = _mm256_set1_ps (1.0f / 32768.0f);
        const __m256 p0 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_unpacklo_epi64 (t0, t2)), scale);
        const __m256 p1 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_unpackhi_epi64 (t0, t2)), scale);
        const __m256 p2 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_unpacklo_epi64 (t1, t3)), scale);
        const __m256 p3 = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_unpackhi_epi64 (t1, t3)), scale);

        // Same formula and grouping as interpolated() in SampleVoice.cpp; regrouping the terms
        // could change the last bit. The curve gives p1 at x = 0 and reaches p2 at x = 1.
        const __m256 c1 = _mm256_mul_ps (half, _mm256_sub_ps (p2, p0));
        const __m256 c2 = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (p0, _mm256_mul_ps (_mm256_set1_ps (2.5f), p1)),
                                                        _mm256_mul_ps (_mm256_set1_ps (2.0f), p2)),
                                         _mm256_mul_ps (half, p3));
        const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (half, _mm256_sub_ps (p3, p0)),
                                         _mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (p1, p2)));
        const __m256 v = _mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (c3, x), c2), x), c1), x), p1);
        _mm256_storeu_ps (values + 8 * g, v);
    }

    // last is the n-th position, so one more step gives the start of the next span: 16.25 + 1.5 =
    // 17.75 in the example above.
    position = last + step;
    return true;
}

VELTRANE_AVX2 void filter (FilterGroup& g, int n) noexcept
{
    const int count = g.count;
    // Zero coefficients and states make the unused lanes output zero instead of computing on
    // leftover values.
    for (int j = count; j < 8; ++j)
    {
        for (int c = 0; c < 5; ++c)
            g.before[c][j] = g.after[c][j] = 0.0f;
        g.z1[j] = g.z2[j] = 0.0f;
        g.split[j] = maxSpan;
    }

    const float* rows[8];
    // Bit k is set when some lane splits at sample k, so the loop skips the blends elsewhere.
    // Splits at 0, 5 and 5 give binary 100001. A split outside 0 to n - 1 becomes maxSpan, which
    // no k reaches.
    unsigned splitSamples = 0;
    for (int j = 0; j < 8; ++j)
    {
        rows[j] = j < count ? g.values[j] : silentRow;
        if (g.split[j] >= 0 && g.split[j] < n)
            splitSamples |= 1u << g.split[j];
        else
            g.split[j] = maxSpan;
    }

    // Holds the rows turned sideways: x[k] is sample k of all eight voices.
    __m256 x[maxSpan];
    const int blocks = (n + 7) / 8;
    for (int b = 0; b < blocks; ++b)
    {
        __m256 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps (rows[j] + 8 * b);
        transpose8 (r);
        for (int j = 0; j < 8; ++j)
            x[8 * b + j] = r[j];
    }

    __m256 b0 = _mm256_loadu_ps (g.before[0]), b1 = _mm256_loadu_ps (g.before[1]), b2 = _mm256_loadu_ps (g.before[2]);
    __m256 a1 = _mm256_loadu_ps (g.before[3]), a2 = _mm256_loadu_ps (g.before[4]);
    __m256 z1 = _mm256_loadu_ps (g.z1), z2 = _mm256_loadu_ps (g.z2);
    const __m256i splitAt = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (g.split));
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 tiny = _mm256_set1_ps (1.0e-25f);

    for (int k = 0; k < n; ++k)
    {
        if ((splitSamples >> k) & 1u)
        {
            // The mask is all ones in lanes whose split is this sample, so the other voices keep
            // their coefficients and states.
            const __m256 now = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (splitAt, _mm256_set1_epi32 (k)));
            b0 = _mm256_blendv_ps (b0, _mm256_loadu_ps (g.after[0]), now);
            b1 = _mm256_blendv_ps (b1, _mm256_loadu_ps (g.after[1]), now);
            b2 = _mm256_blendv_ps (b2, _mm256_loadu_ps (g.after[2]), now);
            a1 = _mm256_blendv_ps (a1, _mm256_loadu_ps (g.after[3]), now);
            a2 = _mm256_blendv_ps (a2, _mm256_loadu_ps (g.after[4]), now);
            // |z| < 1e-25 (false for NaN) becomes +0.
            z1 = _mm256_andnot_ps (_mm256_and_ps (now, _mm256_cmp_ps (_mm256_and_ps (z1, magnitude), tiny, _CMP_LT_OQ)), z1);
            z2 = _mm256_andnot_ps (_mm256_and_ps (now, _mm256_cmp_ps (_mm256_and_ps (z2, magnitude), tiny, _CMP_LT_OQ)), z2);
        }

        const __m256 v = x[k];
        // The order matters: y needs the old z1, and the new z1 needs the old z2. The loop stops
        // at n rather than at the padded group, or the states would run ahead of the voice.
        const __m256 y = _mm256_add_ps (_mm256_mul_ps (b0, v), z1);
        z1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, v), _mm256_mul_ps (a1, y)), z2);
        z2 = _mm256_sub_ps (_mm256_mul_ps (b2, v), _mm256_mul_ps (a2, y));
        x[k] = y;
    }

    for (int b = 0; b < blocks; ++b)
    {
        __m256 r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = x[8 * b + j];
        transpose8 (r);
        // Only the caller's rows are written back, since the remaining lanes were read from the
        // constant silent row. Entries from n to the end of the group return unfiltered.
        for (int j = 0; j < count; ++j)
            _mm256_storeu_ps (g.values[j] + 8 * b, r[j]);
    }

    _mm256_storeu_ps (g.z1, z1);
    _mm256_storeu_ps (g.z2, z2);
    // Unused lanes are skipped because the caller supplies state pointers for the first count
    // lanes only.
    for (int j = 0; j < count; ++j)
    {
        *g.z1Of[j] = g.z1[j];
        *g.z2Of[j] = g.z2[j];
    }
}

VELTRANE_AVX2 void accumulate (float* out, const float* values, const float* gains, int n) noexcept
{
    // Halving comes before the gain, as in renderSamples(), to keep the rounding equal.
    const __m256 half = _mm256_set1_ps (0.5f);
    int k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps (out + k, _mm256_add_ps (_mm256_loadu_ps (out + k),
                                                  _mm256_mul_ps (_mm256_mul_ps (half, _mm256_loadu_ps (values + k)),
                                                                 _mm256_loadu_ps (gains + k))));
    // Finishes the remainder singly, so out is not touched past n: with n = 21, 16 go through the
    // vector loop and 5 through this one.
    for (; k < n; ++k)
        out[k] += 0.5f * values[k] * gains[k];
}

} // namespace SampleLanes
} // namespace skerrows
