// Writes the authored isle rows as the data file of skerrows::kSkerrows.
// Usage: veltrane_isles <path of Source/world/SkerrowsData.cpp>
#include <cstdio>
#include <fstream>

#include "IsleGenerator.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }

    static isles::Rows rows;
    int salt = -1;

    if (! isles::generate (rows, &salt))
    {
        std::fprintf (stderr, "no layout met the rules\n");
        return 1;
    }

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out << isles::dataFile (rows);

    if (! out)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    std::printf ("wrote %s (salt %d)\n", argv[1], salt);
    return 0;
}
