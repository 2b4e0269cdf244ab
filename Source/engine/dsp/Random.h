#pragma once

#include <cstdint>

namespace skerrows
{

/** The engine's shared xorshift32 source (shifts 13 left, 17 right, 5 left).
    Every draw advances the state once; the order of draws is behaviour. */
struct Random
{
    static constexpr std::uint32_t startState = 0x2545F491u;

    std::uint32_t state = startState;

    /** Advances the state and returns it. */
    std::uint32_t nextBits() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** A draw in [0, 1): (state AND 0xFFFFFF) / 2^24. */
    float draw() noexcept
    {
        return (float) (nextBits() & 0xFFFFFFu) / 16777216.0f;
    }
};

} // namespace skerrows
