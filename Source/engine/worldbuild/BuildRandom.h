#pragma once

#include <cstdint>

namespace skerrows
{

/** The world generator's own source: a 64-bit linear congruential state started from the
    seed. Every draw advances the state once; the order of draws is the world. */
struct BuildRandom
{
    std::uint64_t state = 0;

    /** Starts from (seed mod 100000) x 7919 + 17, which stays below 2^32. */
    explicit BuildRandom (std::uint32_t seed) noexcept
        : state ((std::uint64_t) ((seed % 100000u) * 7919u + 17u)) {}

    /** Advances the state: t = t x 1103515245 + 12345 (mod 2^64). */
    void advance() noexcept { state = state * 1103515245u + 12345u; }

    /** Advances and returns (t mod 2^31) / 2^31, exact in double. */
    double draw() noexcept
    {
        advance();
        return (double) (state & 0x7FFFFFFFu) / 2147483648.0;
    }

    /** Brings the state into [0, 2^31), as done after every weather patch. */
    void reduce() noexcept { state &= 0x7FFFFFFFu; }
};

} // namespace skerrows
