#pragma once

#include <cmath>

namespace skerrows
{

constexpr double worldWidth = 63000.0;   // x wraps here
constexpr double worldDepth = 42000.0;   // z wraps here

namespace detail
{
    /** fmod (fmod (d, w) + 1.5 w, w) - w / 2, bit for bit, without the library calls when
        |d| < w: then the inner fmod is d itself, and the outer one subtracts w or 2 w from a
        sum in (w / 2, 2.5 w), which is exact (Sterbenz). */
    inline double wrapDifference (double d, double w) noexcept
    {
        if (! (std::fabs (d) < w))
            return std::fmod (std::fmod (d, w) + 1.5 * w, w) - 0.5 * w;

        const double s = d + 1.5 * w;
        const double r = s >= 2.0 * w ? s - 2.0 * w : (s >= w ? s - w : s);
        return r - 0.5 * w;
    }
}

/** a - b in x across the seam, in [-31500, 31500): the value of
    fmod (fmod (a - b, 63000) + 94500, 63000) - 31500 in double precision. Any thread. */
inline double wrapDx (double a, double b) noexcept
{
    return detail::wrapDifference (a - b, worldWidth);
}

/** a - b in z across the seam, in [-21000, 21000): fmod (fmod (a - b, 42000) + 63000, 42000) - 21000. */
inline double wrapDz (double a, double b) noexcept
{
    return detail::wrapDifference (a - b, worldDepth);
}

namespace detail
{
    /** fmod (fmod (v, w) + w, w), bit for bit; for |v| < w the inner fmod is v and the outer
        one subtracts w or 2 w from a sum in [0, 2 w], which is exact. */
    inline double wrapInto (double v, double w) noexcept
    {
        if (! (std::fabs (v) < w))
            return std::fmod (std::fmod (v, w) + w, w);

        const double s = v + w;
        return s >= 2.0 * w ? s - 2.0 * w : (s >= w ? s - w : s);
    }
}

/** x brought into [0, 63000). */
inline double wrapX (double x) noexcept
{
    return detail::wrapInto (x, worldWidth);
}

/** z brought into [0, 42000). */
inline double wrapZ (double z) noexcept
{
    return detail::wrapInto (z, worldDepth);
}

/** The wrapped x in single precision. A value just under 63000 rounds up to 63000 in the
    cast; that is wrapped again, so the result is always in [0, 63000). */
inline float wrapXf (double x) noexcept
{
    const auto w = (float) wrapX (x);
    return w >= (float) worldWidth ? w - (float) worldWidth : w;
}

/** The wrapped z in single precision, always in [0, 42000). */
inline float wrapZf (double z) noexcept
{
    const auto w = (float) wrapZ (z);
    return w >= (float) worldDepth ? w - (float) worldDepth : w;
}

/** The distance across the seams between two points: hypot of the wrapped differences. */
inline double wrappedDistance (double ax, double az, double bx, double bz) noexcept
{
    return std::hypot (wrapDx (ax, bx), wrapDz (az, bz));
}

/** The same distance in single precision: each wrapped difference rounded to float first. */
inline float wrappedDistanceF (double ax, double az, double bx, double bz) noexcept
{
    const auto dx = (double) (float) wrapDx (ax, bx);
    const auto dz = (double) (float) wrapDz (az, bz);
    return (float) std::sqrt (dx * dx + dz * dz);
}

} // namespace skerrows
