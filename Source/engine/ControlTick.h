#pragma once

namespace skerrows
{

/** Game time per running control tick: the single-precision value of 1/60 s. Every per-tick
    constant of the engine assumes this step. */
constexpr float tickSeconds = 1.0f / 60.0f;

static_assert (tickSeconds == 0.016666668f, "the tick is the float nearest 1/60");

} // namespace skerrows
