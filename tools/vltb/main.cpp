// veltrane_vltb: flattens the melodic presets of a General MIDI SoundFont 2 file into the
// sample bank "sounds.vltb".
// Usage: veltrane_vltb <input.sf2> <output.vltb>

#include <cstdio>
#include <string>

#include "Flattener.h"

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <input.sf2> <output.vltb>\n", argv[0]);
        return 2;
    }

    std::string error;
    if (! vltbtool::convert (argv[1], argv[2], error))
    {
        std::fprintf (stderr, "veltrane_vltb: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
