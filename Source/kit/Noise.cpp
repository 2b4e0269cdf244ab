/*
 * Hashes the integer corners around a point to repeatable values and blends the four of them
 * smoothly. Equal arguments give equal results, and corner indices wrap at the period, so a field
 * can tile.
 */
#include "kit/Noise.h"

#include <cmath>
#include <cstdint>

namespace ombry::ui::riso
{

float latticeValue (int p, int q, int period, int a, int b) noexcept
{
    if (period <= 0)
        period = 1;

    // C++ % keeps the dividend's sign: -1 with period 5 gives -1, and adding 5 turns it into 4.
    const int wp = ((p % period) + period) % period;
    const int wq = ((q % period) + period) % period;

    std::uint32_t h = (std::uint32_t) (wp + a) * 374761393u + (std::uint32_t) (wq + b) * 668265263u;
    h ^= h >> 13;
    h *= 1274126177u;
    // 24 bits fit a float exactly, so the quotient stays below 1.
    const std::uint32_t r = (h ^ (h >> 16)) & 0xFFFFFFu;
    return (float) r / 16777216.0f;
}

float noise (float u, float v, int period, int a, int b) noexcept
{
    // Keeps the lattice indices inside int range whatever a caller passes.
    constexpr float limit = 1.0e9f;
    // The negated test also catches NaN, which fails every comparison.
    if (! (std::abs (u) < limit)) u = 0.0f;
    if (! (std::abs (v) < limit)) v = 0.0f;

    const float fi = std::floor (u);
    const float fj = std::floor (v);
    const int i = (int) fi;
    const int j = (int) fj;
    const float fu = u - fi;
    const float fv = v - fj;

    // The curve is flat at both cell edges, which hides the lattice lines: 0.25 becomes 0.15625.
    const float su = fu * fu * (3.0f - 2.0f * fu);
    const float sv = fv * fv * (3.0f - 2.0f * fv);

    const float c00 = latticeValue (i, j, period, a, b);
    const float c10 = latticeValue (i + 1, j, period, a, b);
    const float c01 = latticeValue (i, j + 1, period, a, b);
    const float c11 = latticeValue (i + 1, j + 1, period, a, b);

    const float top = c00 + (c10 - c00) * su;
    const float bottom = c01 + (c11 - c01) * su;
    return top + (bottom - top) * sv;
}

} // namespace ombry::ui::riso
