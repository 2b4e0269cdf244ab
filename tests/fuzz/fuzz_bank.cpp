// A sample bank: the header test the processor runs on the shared pack (Sampler::attach), then
// one note from every program the table names, played on the recorded set, for the key and
// velocity of the program's first zone, rendered through the whole game and released.

#include "FuzzEntry.h"

#include "engine/Game.h"

#include <algorithm>
#include <vector>

namespace
{
    skerrows::Game* game = nullptr;
    std::vector<float> left, right;

    void render (int n)
    {
        game->beginBlock();
        game->process (left.data(), right.data(), n);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    game = new skerrows::Game();
    game->recordedSet.store (1);
    game->paused.store (1);   // the tick still switches sets; the world stands still
    game->prepare (48000.0);
    left.assign (1024, 0.0f);
    right.assign (1024, 0.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    game->bankLoaded = game->sampler.attach (data, size) ? 1 : 0;
    if (game->bankLoaded)
    {
        render (800);   // a tick takes the recorded set
        const auto& bank = game->sampler.bank();
        for (int p = 0; p < 128; ++p)
        {
            const auto program = bank.program (p);
            if (program.zoneCount == 0)
                continue;

            const auto zone = bank.zone (program.firstZone);
            const int key = (zone.keyLo + std::max (zone.keyLo, zone.keyHi)) / 2;
            const int velocity = std::clamp ((int) zone.velHi, 1, 127);
            const auto note = game->on (skerrows::kindYourPlaying, key, (float) velocity / 127.0f, 100.0f, p);
            render (64);
            game->end (note);
            render (32);
        }
    }

    // The bytes go with this call: nothing may point into them afterwards.
    game->sampler.attach (nullptr, 0);
    game->bankLoaded = 0;
    render (800);
    return 0;
}
