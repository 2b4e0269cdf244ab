#pragma once

namespace skerrows
{

/** One second-order section with the cookbook low-pass, high-pass and band-pass (0 dB peak)
    designs, run in transposed direct form II. Coefficients are normalised by a0; the
    frequency is limited to 0.45 x rate. Not thread-safe: one owner, the audio thread. */
class Biquad
{
public:
    enum class Type
    {
        lowPass,
        highPass,
        bandPass
    };

    /** Sets the coefficients; the state is kept, so a moving frequency does not click. */
    void set (Type type, double frequency, double q, double rate) noexcept;

    /** Clears the two state words. */
    void reset() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace skerrows
