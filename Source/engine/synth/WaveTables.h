#pragma once

#include <cstdint>
#include <vector>

namespace skerrows
{

/** The four wave tables shared by every synthesized voice.

    sine and fourHarmonic hold one period in 2048 steps plus a closing entry (2049 values), so
    a lookup at phase * 2048 can always read the entry after it. noise and metallic hold 22050
    values and are read cyclically by position.

    shared() is the one set every synthesizer of the process reads; build() allocates and is
    for tables of one's own (tests). */
class WaveTables
{
public:
    static constexpr int periodLength = 2048;
    static constexpr int periodTableSize = periodLength + 1;
    static constexpr int longTableSize = 22050;
    static constexpr std::uint32_t noiseSeed = 0x01234567u;
    static constexpr int metallicPairs = 64;

    /** The process's tables: build()'s values, computed when the engine was compiled and
        copied out by the first call from any thread (a concurrent first caller waits for
        it); never changed afterwards, so any thread may read them. The first call
        allocates, so it belongs to prepare, not to the audio thread. */
    static const WaveTables& shared();

    /** Builds all four tables; every call yields the same values and reuses the storage. */
    void build();

    bool isBuilt() const noexcept { return built; }

    std::vector<float> sine, fourHarmonic, noise, metallic;

private:
    bool built = false;
};

} // namespace skerrows
