/*
 * Plays one scripted game from one seed in blocks of different sizes and expects identical MIDI,
 * note records and left-channel audio. render applies the script at fixed samples and turns block
 * offsets into absolute positions, so runs cut differently can be compared directly.
 */
#include <gtest/gtest.h>

#include "engine/Game.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

using skerrows::Game;

namespace
{
    struct Output
    {
        std::vector<std::array<long, 4>> midi; // absolute sample, status, data1, data2
        std::vector<std::array<double, 6>> record;
        std::vector<float> audio;
    };

    struct ScriptStep
    {
        long sample; // a multiple of the tick length, so it lands before the same tick
        std::function<void (Game&)> apply;
    };

    std::vector<ScriptStep> script()
    {
        return {
            { 800 * 3, [] (Game& g) { g.pointerDown.store (1); g.pointerX.store (0.3f); } },
            { 800 * 10, [] (Game& g) { g.singClicks.fetch_add (1); } },
            { 800 * 20, [] (Game& g) { g.auditionProgram.store (40); } },
            { 800 * 30, [] (Game& g) { g.flyClicks.fetch_add (1); g.pointerY.store (-0.8f); } },
            { 800 * 45, [] (Game& g) { g.tonicRequest.store (5); g.birdRequest.store (3); } },
            { 800 * 60, [] (Game& g) { g.densityChoice.store (6); g.pointerDown.store (0); } },
            { 800 * 90, [] (Game& g) { g.singClicks.fetch_add (1); } },
        };
    }

    Output render (unsigned blockSeed, long total)
    {
        auto game = std::make_unique<Game>();
        game->seedRequest.store (12345);
        game->prepare (48000.0);

        std::mt19937 sizes (blockSeed);
        auto steps = script();
        size_t next = 0;
        Output out;
        std::vector<float> l (5000), r (5000);

        long position = 0;
        while (position < total)
        {
            while (next < steps.size() && steps[next].sample == position)
                steps[next++].apply (*game);

            // Seed 0 is the reference with blocks of 512; other seeds draw 1 to 4096 samples,
            // which fit the buffers of 5000.
            long n = blockSeed == 0 ? 512 : 1 + (long) (sizes() % 4096);
            n = std::min (n, total - position);
            // Ends the block where the next step is due. A longer block would jump over the
            // equality test above, and that step and all later ones would never be applied.
            if (next < steps.size())
                n = std::min (n, steps[next].sample - position);

            // Opens the block first, so the queue read below holds what this block sends, with
            // offsets counted from position.
            game->beginBlock();
            game->process (l.data(), r.data(), (int) n);
            for (const auto& m : game->midiOutQueue)
                out.midi.push_back ({ position + m.offset, m.status, m.data1, m.data2 });
            out.audio.insert (out.audio.end(), l.begin(), l.begin() + n);
            position += n;
        }

        for (std::int64_t i = 0; i < game->playedCount.load(); ++i)
        {
            skerrows::PlayedNoteCopy c;
            // Records that can no longer be read are left out.
            if (game->readPlayed (i, c))
                out.record.push_back ({ c.start, c.end, (double) c.note, (double) c.velocity, (double) c.channel, (double) c.program });
        }
        return out;
    }
}

TEST (GameDeterminism, SameSeedAndInputGiveTheSameMusicWhateverTheBlockSizes)
{
    const long total = 48000 * 4;
    const auto reference = render (0, total);
    for (unsigned seed : { 1u, 2u, 3u })
    {
        const auto other = render (seed, total);
        EXPECT_EQ (other.midi, reference.midi) << "block seed " << seed;
        EXPECT_EQ (other.record, reference.record) << "block seed " << seed;
        ASSERT_EQ (other.audio.size(), reference.audio.size());
        // Compared without tolerance, so state that depends on where a block ends would show even
        // in the last bit.
        EXPECT_EQ (other.audio, reference.audio) << "block seed " << seed;
    }
}
