#include "engine/fx/ShifterBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VELTRANE_SHIFTER_AVX2 1
#endif

namespace skerrows::fx
{

namespace
{
constexpr int ringPadding = 20; // floats before each ring: the repeated sample and a gap
} // namespace

void ShifterBank::prepare (float rate, const Settings (&settings)[numLanes])
{
    std::uint32_t ring[numLanes] {};
    std::size_t total = 0;

    for (int l = 0; l < numLanes; ++l)
    {
        const auto& s = settings[l];
        // Sized as a DelayLine of lineSeconds x rate samples.
        const int size = std::max ((int) (s.lineSeconds * rate), 4);
        ring[l] = 4;
        while (ring[l] < (std::uint32_t) size)
            ring[l] <<= 1;
        total += ringPadding + ring[l];

        mask[l] = ring[l] - 1u;
        maxDelay[l] = (float) (size - 2);
        span[l] = rate * s.window * std::abs (1.0f - s.ratio);
        phaseStep[l] = 1.0f / (s.window * rate);
        rising[l] = s.ratio > 1.0f ? -1 : 0;
    }

    storage.assign (total, 0.0f);
    float* next = storage.data();
    for (int l = 0; l < numLanes; ++l)
    {
        rings[l] = next + ringPadding; // the repeated last sample sits just before
        next += ringPadding + ring[l];
    }

    wide = cpuHasAvx2();
    reset();
}

void ShifterBank::allowWidePath (bool allow) noexcept
{
    wide = allow && cpuHasAvx2();
}

void ShifterBank::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeCount = 0;
    phase = Float4 {};
}

void ShifterBank::run (const Float4* in, Float4* out, int n) noexcept
{
    if (storage.empty()) // not prepared
    {
        std::fill (out, out + n, Float4 {});
        return;
    }

    if (wide)
        return runWide (in, out, n);

    for (int i = 0; i < n; ++i)
        out[i] = step (in[i]);
}

void ShifterBank::write (Float4 in) noexcept
{
    for (int l = 0; l < numLanes; ++l)
    {
        const std::uint32_t at = writeCount & mask[l];
        rings[l][at] = in[l];
        if (at == mask[l])
            rings[l][-1] = in[l];
    }
    writeCount += 1u;
}

Float4 ShifterBank::step (Float4 in) noexcept
{
    write (in);
    const UInt4 count = UInt4 {} + writeCount;

    const Float4 o = phase;
    Float4 f = phase + 0.5f;
    f = f >= 1.0f ? f - 1.0f : f;

    // Rising lanes read at span (1 - phase) + 1, falling ones at span phase + 1; never below 1.
    const Float4 oSweep = rising != 0 ? 1.0f - o : o;
    const Float4 fSweep = rising != 0 ? 1.0f - f : f;
    Float4 delay[2] { span * oSweep + 1.0f, span * fSweep + 1.0f };
    Float4 read[2];

    for (int t = 0; t < 2; ++t)
    {
        Float4 d = delay[t] < 1.0f ? Float4 {} + 1.0f : delay[t];
        // The line's own clamp to [1, length - 2].
        d = d > 1.0f ? d : Float4 {} + 1.0f;
        d = d < maxDelay ? d : maxDelay;
        const Int4 whole = __builtin_convertvector (d, Int4);
        const Float4 frac = d - __builtin_convertvector (whole, Float4);
        const UInt4 at = (count - (UInt4) whole) & mask;
        const UInt4 before = (at - 1u) & mask;
        const Float4 later { rings[0][at[0]], rings[1][at[1]], rings[2][at[2]], rings[3][at[3]] };
        const Float4 earlier { rings[0][before[0]], rings[1][before[1]], rings[2][before[2]], rings[3][before[3]] };
        read[t] = later + (earlier - later) * frac;
    }

    // The taps are half a window apart, so their raised-cosine fades sum to one.
    const Float4 fadeA = 0.5f - 0.5f * sineTurns (o + 0.25f); // cos (2 pi o)
    const Float4 out = read[0] * fadeA + read[1] * (1.0f - fadeA);

    phase += phaseStep;
    phase = phase >= 1.0f ? phase - 1.0f : phase;
    return out;
}

//==============================================================================
// The AVX2 path: tap A of the four lanes in elements 0-3, tap B in 4-7, every value through
// the same operations in the same order as step(). No FMA is enabled here, and the build keeps
// -ffp-contract=off, so nothing is contracted.

#ifdef VELTRANE_SHIFTER_AVX2
namespace
{
__attribute__ ((target ("avx2"))) inline __m256 twice (Float4 x) noexcept
{
    __m128 v;
    std::memcpy (&v, &x, sizeof (v));
    return _mm256_set_m128 (v, v);
}

__attribute__ ((target ("avx2"))) inline __m256i twice (UInt4 x) noexcept
{
    __m128i v;
    std::memcpy (&v, &x, sizeof (v));
    return _mm256_set_m128i (v, v);
}
} // namespace

__attribute__ ((target ("avx2"))) void ShifterBank::runWide (const Float4* in, Float4* out, int n) noexcept
{
    const __m256i mask2 = twice (mask);
    const __m256 span2 = twice (span), maxDelay2 = twice (maxDelay);
    const __m256 rising2 = _mm256_castsi256_ps (twice ((UInt4) rising));
    const __m256 one = _mm256_set1_ps (1.0f);
    // The phase in a local: the output stores could otherwise alias it.
    Float4 windowPhase = phase;

    for (int i = 0; i < n; ++i)
    {
        write (in[i]);
        const __m256i count = _mm256_set1_epi32 ((int) writeCount);

        const Float4 o = windowPhase;
        Float4 f = windowPhase + 0.5f;
        f = f >= 1.0f ? f - 1.0f : f;
        __m128 o4, f4;
        std::memcpy (&o4, &o, sizeof (o4));
        std::memcpy (&f4, &f, sizeof (f4));
        const __m256 p = _mm256_set_m128 (f4, o4);

        // Rising lanes read at span (1 - phase) + 1, falling ones at span phase + 1; never below 1.
        const __m256 sweep = _mm256_blendv_ps (p, _mm256_sub_ps (one, p), rising2);
        __m256 d = _mm256_add_ps (_mm256_mul_ps (span2, sweep), one);
        d = _mm256_blendv_ps (d, one, _mm256_cmp_ps (d, one, _CMP_LT_OQ));
        // The line's own clamp to [1, length - 2].
        d = _mm256_blendv_ps (one, d, _mm256_cmp_ps (d, one, _CMP_GT_OQ));
        d = _mm256_blendv_ps (maxDelay2, d, _mm256_cmp_ps (d, maxDelay2, _CMP_LT_OQ));
        const __m256i whole = _mm256_cvttps_epi32 (d);
        const __m256 frac = _mm256_sub_ps (d, _mm256_cvtepi32_ps (whole));
        alignas (32) std::uint32_t at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), _mm256_and_si256 (_mm256_sub_epi32 (count, whole), mask2));

        // Each read and the sample before it are neighbours: one 64-bit load per tap and lane,
        // (earlier, later), then earlier and later of every tap and lane into one register each.
        const auto pair = [&] (int e) { return reinterpret_cast<const __m64*> (rings[e % 4] + at[e] - 1); };
        const __m128 a01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (0)), pair (1));
        const __m128 a23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (2)), pair (3));
        const __m128 b01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (4)), pair (5));
        const __m128 b23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (6)), pair (7));
        const __m256 v01 = _mm256_set_m128 (b01, a01), v23 = _mm256_set_m128 (b23, a23);
        const __m256 earlier = _mm256_shuffle_ps (v01, v23, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 later = _mm256_shuffle_ps (v01, v23, _MM_SHUFFLE (3, 1, 3, 1));
        const __m256 read = _mm256_add_ps (later, _mm256_mul_ps (_mm256_sub_ps (earlier, later), frac));

        Float4 readA, readB;
        const __m128 low = _mm256_castps256_ps128 (read), high = _mm256_extractf128_ps (read, 1);
        std::memcpy (&readA, &low, sizeof (readA));
        std::memcpy (&readB, &high, sizeof (readB));

        // The taps are half a window apart, so their raised-cosine fades sum to one.
        const Float4 fadeA = 0.5f - 0.5f * sineTurns (o + 0.25f); // cos (2 pi o)
        out[i] = readA * fadeA + readB * (1.0f - fadeA);

        windowPhase += phaseStep;
        windowPhase = windowPhase >= 1.0f ? windowPhase - 1.0f : windowPhase;
    }

    phase = windowPhase;
}
#else
void ShifterBank::runWide (const Float4*, Float4*, int) noexcept {}
#endif

} // namespace skerrows::fx
