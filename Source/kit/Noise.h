#pragma once

namespace ombry::ui::riso
{

/** Smooth lattice value noise in [0, 1), deterministic and wrapping with the
    given period (in lattice cells). a and b offset the lattice hash, so
    different (a, b) pairs give unrelated fields. Pure; any thread.
*/
float noise (float u, float v, int period, int a, int b) noexcept;

/** The hashed value of lattice corner (p, q), in [0, 1). */
float latticeValue (int p, int q, int period, int a, int b) noexcept;

} // namespace ombry::ui::riso
