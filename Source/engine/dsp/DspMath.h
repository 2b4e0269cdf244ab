#pragma once

#include <cstdint>
#include <cstring>

namespace skerrows
{

/** 2 pi in double precision, and the float nearest it. */
constexpr double twoPi = 6.283185307179586476925;
constexpr float twoPiF = (float) twoPi;

static_assert (twoPi == 2.0 * 3.14159265358979323846, "2 pi is the double nearest it");
static_assert (twoPiF == 6.2831853f && twoPiF == 6.2831855f, "2 pi as a float is the float nearest it");

/** v held to lo..hi, as std::clamp: a NaN stays NaN. */
template <typename T>
constexpr T clampTo (T v, T lo, T hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

/** Small inline replacements for the library functions the effects call several times per
    sample. Each is accurate to about the precision of a float over the range its callers
    give it, and is plain arithmetic, so results do not depend on the maths library. */

/** Four floats (and integers) in one SIMD register, through the compiler's vector types. */
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));
using UInt4 = std::uint32_t __attribute__ ((vector_size (16)));

namespace detail
{
/** sin (2 pi x) for x in [-0.25, 0.25]: a Taylor series of degree 11. For floats and Float4. */
template <typename T>
inline T quarterSine (T x) noexcept
{
    const T t = twoPiF * x;
    const T t2 = t * t;
    const T poly = 1.0f + t2 * (-1.6666667e-1f + t2 * (8.3333333e-3f + t2 * (-1.9841270e-4f
                 + t2 * (2.7557319e-6f + t2 * -2.5052108e-8f))));
    return t * poly;
}
} // namespace detail

/** sin (2 pi p) for a phase p in turns, within about 2e-7. Any finite p of magnitude below
    2^31. */
inline float sineTurns (float p) noexcept
{
    // Into [-0.5, 0.5], then fold the outer quarters onto the inner ones.
    float x = p - (float) (int) p;
    if (x > 0.5f)
        x -= 1.0f;
    else if (x < -0.5f)
        x += 1.0f;
    if (x > 0.25f)
        x = 0.5f - x;
    else if (x < -0.25f)
        x = -0.5f - x;
    return detail::quarterSine (x);
}

/** Four at once, with the same results as one at a time. */
inline Float4 sineTurns (Float4 p) noexcept
{
    Float4 x = p - __builtin_convertvector (__builtin_convertvector (p, Int4), Float4);
    x = x > 0.5f ? x - 1.0f : (x < -0.5f ? x + 1.0f : x);
    x = x > 0.25f ? 0.5f - x : (x < -0.25f ? -0.5f - x : x);
    return detail::quarterSine (x);
}

/** log2 (x) for positive, normal x, within about 1e-7 (relative for large x): the exponent
    plus a polynomial of degree 8 on the mantissa folded into [sqrt 0.5, sqrt 2). */
inline Float4 log2Positive (Float4 x) noexcept
{
    UInt4 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // Move the exponent so that the mantissa lands in [sqrt 0.5, sqrt 2).
    const UInt4 shifted = (bits - 0x3F3504F3u) & 0xFF800000u;
    const Float4 exponent = __builtin_convertvector ((Int4) shifted >> 23, Float4);
    bits -= shifted;
    Float4 m;
    std::memcpy (&m, &bits, sizeof (m));

    const Float4 f = m - 1.0f;
    const Float4 q = 1.44269496f + f * (-0.721352759f + f * (0.480924039f + f * (-0.360241986f
                   + f * (0.287075611f + f * (-0.248821806f + f * (0.234209851f + f * -0.146203534f))))));
    return exponent + f * q;
}

/** 2^y, within about 1e-8 relative, for y in [-126, 126] (clamped there): the nearest
    integer power from the exponent bits times a polynomial on the rest. */
inline Float4 exp2Clamped (Float4 y) noexcept
{
    y = y < -126.0f ? Float4 {} - 126.0f : y;
    y = y > 126.0f ? Float4 {} + 126.0f : y;
    const Float4 rounded = (y + 12582912.0f) - 12582912.0f; // to nearest, by the 1.5 x 2^23 trick
    const Float4 f = y - rounded;                              // in [-0.5, 0.5]
    const Float4 poly = 1.0f + f * (0.693147207f + f * (0.240226512f + f * (0.0555032721f
                      + f * (0.0096180256f + f * (0.00134004322f + f * 0.000154697325f)))));
    const Int4 bits = (__builtin_convertvector (rounded, Int4) + 127) << 23;
    Float4 scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return poly * scale;
}

/** tanh (x) within about 2e-7 absolute; a NaN gives +-1. */
inline Float4 tanhApprox (Float4 x) noexcept
{
    UInt4 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const UInt4 sign = bits & 0x80000000u;
    const UInt4 magnitudeBits = bits & 0x7FFFFFFFu;
    Float4 ax;
    std::memcpy (&ax, &magnitudeBits, sizeof (ax));

    const Float4 e = exp2Clamped (2.8853901f * (ax < 9.0f ? ax : Float4 {} + 9.0f)); // e^(2 |x|)
    const Float4 t = ax < 9.0f ? 1.0f - 2.0f / (e + 1.0f) : Float4 {} + 1.0f;
    UInt4 out;
    std::memcpy (&out, &t, sizeof (out));
    out |= sign;
    Float4 result;
    std::memcpy (&result, &out, sizeof (result));
    return result;
}

/** One-value forms, for callers outside the vector loops. */
inline float log2Positive (float x) noexcept { return log2Positive (Float4 {} + x)[0]; }
inline float exp2Clamped (float y) noexcept { return exp2Clamped (Float4 {} + y)[0]; }
inline float tanhApprox (float x) noexcept { return tanhApprox (Float4 {} + x)[0]; }

} // namespace skerrows
