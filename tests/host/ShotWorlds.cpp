// Writes the saved worlds the real-host screenshots start from, as ".skerrows" files a user
// could open: one world built from a fixed seed with its bird picked, standing on the start
// isle at noon, flying over it at midnight, and under the sea beside it by day. Each host
// loads one of them as its autosave.
//
// usage: shot_worlds <folder>   (writes day.skerrows, night.skerrows, under-water.skerrows)
#include "engine/Game.h"
#include "world/Wrap.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool write (const std::string& path, const skerrows::WorldRecord& record)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (&record, sizeof (record), 1, f) == 1;
    return std::fclose (f) == 0 && ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: shot_worlds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    auto game = std::make_unique<skerrows::Game>();
    game->seedRequest.store (12345);
    game->prepare (48000.0);
    std::vector<float> l (512), r (512);
    for (int b = 0; b < 20; ++b)
        game->process (l.data(), r.data(), 512);

    skerrows::WorldRecord base {};
    game->readPublishedWorld (base);
    if (base.magic != skerrows::WorldRecord::magicValue)
    {
        std::fprintf (stderr, "no world was published\n");
        return 1;
    }

    // The bird picked, standing at the start place by day, flying low over it at night.
    base.pickState = 0;
    base.yearPhase = 0.3f; // summer: no snow

    auto day = base;
    day.dayPhase = 0.5f;
    day.onLand = 1;
    auto night = base;
    night.dayPhase = 0.0f;
    night.onLand = 0;
    night.y = base.y + 60.0;

    // The nearest sea at least 60 deep, walking out from the start place in eight directions.
    auto under = night;
    under.dayPhase = 0.5f;
    for (double d = 20.0; d < 3000.0 && under.y >= 0.0; d += 20.0)
        for (int k = 0; k < 8 && under.y >= 0.0; ++k)
        {
            const double a = (double) base.heading + k * 0.785398;
            const double px = skerrows::wrapX (base.x + std::sin (a) * d);
            const double pz = skerrows::wrapZ (base.z + std::cos (a) * d);
            game->terrain.pick (px, 0.0, pz);
            if (game->terrain.height (px, pz) < -60.0f)
            {
                under.x = px;
                under.z = pz;
                under.heading = (float) a;
                under.y = -25.0;
            }
        }
    if (under.y >= 0.0)
    {
        std::fprintf (stderr, "no deep sea near the start place\n");
        return 1;
    }

    const bool ok = write (folder + "/day.skerrows", day) && write (folder + "/night.skerrows", night)
                 && write (folder + "/under-water.skerrows", under);
    if (! ok)
        std::fprintf (stderr, "could not write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
