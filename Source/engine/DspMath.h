#pragma once

#include <cstdint>
#include <cstring>

namespace skerrows
{

/** Small inline replacements for the library functions the effects call several times per
    sample. Each is accurate to about the precision of a float over the range its callers
    give it, and is plain arithmetic, so results do not depend on the maths library. */

/** sin (2 pi p) for a phase p in turns, within about 2e-7: a Taylor series of degree 11 on
    the quarter wave. Any finite p. */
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

    const float t = 6.2831853f * x;
    const float t2 = t * t;
    const float poly = 1.0f + t2 * (-1.6666667e-1f + t2 * (8.3333333e-3f + t2 * (-1.9841270e-4f
                     + t2 * (2.7557319e-6f + t2 * -2.5052108e-8f))));
    return t * poly;
}

/** log2 (x) for a positive, normal x, within about 2e-7: the exponent plus an atanh series
    on the mantissa folded into [sqrt 0.5, sqrt 2). */
inline float log2Positive (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int exponent = (int) ((bits >> 23) & 0xFFu) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        exponent += 1;
    }

    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = 1.0f + t2 * (0.33333333f + t2 * (0.2f + t2 * (0.14285714f + t2 * 0.11111111f)));
    return (float) exponent + 2.8853901f * t * series; // 2 / ln 2
}

/** 2^y, within about 2e-7 relative, for y in [-126, 126] (clamped there): the nearest
    integer power from the exponent bits times a Taylor series on the rest. */
inline float exp2Clamped (float y) noexcept
{
    y = y < -126.0f ? -126.0f : (y > 126.0f ? 126.0f : y);
    const float rounded = y + (y >= 0.0f ? 0.5f : -0.5f);
    const int n = (int) rounded; // to nearest, halves away from zero
    const float u = (y - (float) n) * 0.69314718f; // |u| <= ln 2 / 2
    const float poly = 1.0f + u * (1.0f + u * (0.5f + u * (0.16666667f + u * (4.1666667e-2f
                     + u * (8.3333333e-3f + u * (1.3888889e-3f + u * 1.9841270e-4f))))));
    const std::uint32_t bits = (std::uint32_t) (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return poly * scale;
}

/** tanh (x) within about 2e-7 absolute; a NaN gives 1. */
inline float tanhApprox (float x) noexcept
{
    const float ax = x < 0.0f ? -x : x;
    if (! (ax < 9.0f))
        return x < 0.0f ? -1.0f : 1.0f;
    const float e = exp2Clamped (2.8853901f * ax); // e^(2 |x|)
    const float t = 1.0f - 2.0f / (e + 1.0f);
    return x < 0.0f ? -t : t;
}

} // namespace skerrows
