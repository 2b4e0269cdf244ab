/*
 * Builds value noise from hashed cell corners, then sums turned octaves of falling amplitude into
 * fbm and ridge.
 */
#include "world/Noise.h"

namespace skerrows::noise
{

float hash (Vec2 p) noexcept
{
    Vec2 q = fract (p * Vec2 { 123.34f, 456.21f });
    const float s = q.x * (q.x + 45.32f) + q.y * (q.y + 45.32f);
    q = q + s;
    return fract (q.x * q.y);
}

float vn (Vec2 p) noexcept
{
    const Vec2 i = floor (p);
    const Vec2 f = fract (p);
    // The fade has zero slope at both ends, so cells join without creases.
    const Vec2 u = f * f * (Vec2 { 3.0f, 3.0f } - 2.0f * f);

    return mix (mix (hash (i), hash (i + Vec2 { 1.0f, 0.0f }), u.x),
                mix (hash (i + Vec2 { 0.0f, 1.0f }), hash (i + Vec2 { 1.0f, 1.0f }), u.x),
                u.y);
}

float fbm (Vec2 p) noexcept
{
    float sum = 0.0f;
    float a = 0.5f;

    for (int octave = 0; octave < 5; ++octave)
    {
        sum += vn (p) * a;
        // rot also scales by 2, the length of (1.6, 1.2), so each octave doubles the frequency.
        p = rot (p) + Vec2 { 1.3f, 7.1f };
        a *= 0.5f;
    }

    return sum;
}

float ridge (Vec2 p) noexcept
{
    float sum = 0.0f;
    float a = 0.5f;

    for (int octave = 0; octave < 6; ++octave)
    {
        // Peaks at 1 where vn is 0.5 and falls to 0 where vn is 0 or 1.
        const float n = 1.0f - std::fabs (2.0f * vn (p) - 1.0f);
        sum += n * n * a;
        p = rot (p) + Vec2 { 3.1f, 1.7f };
        a *= 0.5f;
    }

    return sum;
}

} // namespace skerrows::noise
