#include "engine/synth/WaveTables.h"

namespace skerrows
{

// The tables build() makes, computed at build time (WaveTablesMain.cpp, WaveTableData.cpp).
namespace waveTableData
{
    extern const float sine[WaveTables::periodTableSize];
    extern const float fourHarmonic[WaveTables::periodTableSize];
    extern const float noise[WaveTables::longTableSize];
    extern const float metallic[WaveTables::longTableSize];
}

const WaveTables& WaveTables::shared()
{
    // A function-local static is initialised once, thread-safely.
    static const WaveTables tables = [] {
        WaveTables t;
        t.sine.assign (waveTableData::sine, waveTableData::sine + periodTableSize);
        t.fourHarmonic.assign (waveTableData::fourHarmonic, waveTableData::fourHarmonic + periodTableSize);
        t.noise.assign (waveTableData::noise, waveTableData::noise + longTableSize);
        t.metallic.assign (waveTableData::metallic, waveTableData::metallic + longTableSize);
        t.built = true;
        return t;
    }();
    return tables;
}

} // namespace skerrows
