// veltrane_wavetables: runs WaveTables::build at build time and writes its four tables as a
// C++ source of exact (hexadecimal) float constants, which the engine compiles in.
//
//     veltrane_wavetables OUTPUT.cpp

#include "engine/synth/WaveTables.h"

#include <cstdio>

namespace
{
    void writeTable (std::FILE* out, const char* name, const std::vector<float>& values)
    {
        std::fprintf (out, "extern const float %s[%zu];\nconst float %s[%zu] = {\n", name, values.size(), name, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            std::fprintf (out, "%a%s", (double) values[i], (i + 1) % 8 == 0 ? ",\n" : ", ");
        std::fprintf (out, "\n};\n\n");
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    skerrows::WaveTables tables;
    tables.build();

    std::FILE* out = std::fopen (argv[1], "w");
    if (out == nullptr)
        return 1;

    std::fprintf (out, "// Written by veltrane_wavetables from WaveTables::build; do not edit.\n\n"
                       "namespace skerrows::waveTableData\n{\n\n");
    writeTable (out, "sine", tables.sine);
    writeTable (out, "fourHarmonic", tables.fourHarmonic);
    writeTable (out, "noise", tables.noise);
    writeTable (out, "metallic", tables.metallic);
    std::fprintf (out, "} // namespace skerrows::waveTableData\n");

    return std::fclose (out) == 0 ? 0 : 1;
}
