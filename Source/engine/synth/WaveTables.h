#pragma once

#include <cstdint>
#include <vector>

namespace skerrows
{

/** The four wave tables shared by every synthesized voice.

    sine and fourHarmonic hold one period in 2048 steps plus a closing entry (2049 values), so
    a lookup at phase * 2048 can always read the entry after it. noise and metallic hold 22050
    values and are read cyclically by position.

    build() allocates (message thread, from prepare); the tables are read-only afterwards. */
class WaveTables
{
public:
    static constexpr int periodLength = 2048;
    static constexpr int periodTableSize = periodLength + 1;
    static constexpr int longTableSize = 22050;
    static constexpr std::uint32_t noiseSeed = 0x01234567u;
    static constexpr int metallicPairs = 64;

    /** Builds all four tables; every call yields the same values and reuses the storage. */
    void build();

    bool isBuilt() const noexcept { return built; }

    std::vector<float> sine, fourHarmonic, noise, metallic;

private:
    bool built = false;
};

} // namespace skerrows
