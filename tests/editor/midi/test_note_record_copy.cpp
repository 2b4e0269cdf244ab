// The export's copy of the note record, alone and while the audio thread keeps writing it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "editor/midi/MidiFile.h"
#include "engine/Game.h"

namespace
{

std::unique_ptr<skerrows::Game> preparedGame()
{
    auto game = std::make_unique<skerrows::Game>();
    game->seedRequest.store (12345);
    EXPECT_TRUE (game->prepare (48000.0));
    return game;
}

// Note i starts at time i with key (i / 128) % 128 and program i % 128, so every copied
// record tells whether its fields belong together.
skerrows::NoteHandle play (skerrows::Game& game, std::int64_t i)
{
    game.time = (double) i;
    return game.on (skerrows::kindYourPlaying, (int) ((i / 128) % 128), 0.8f, 900.0f, (int) (i % 128));
}

bool consistent (const skerrows::PlayedNoteCopy& n)
{
    const auto i = (std::int64_t) n.start;
    return (double) i == n.start && n.note == (int) ((i / 128) % 128) && n.program == (int) (i % 128)
           && n.channel == 6 && (n.end < 0 || n.end >= n.start);
}

} // namespace

TEST (NoteRecordCopy, CopiesWhatIsStillInTheRing)
{
    auto game = preparedGame();
    ASSERT_NE (game, nullptr);
    game->beginBlock();

    // The oldest slot of a full ring is the one the next note overwrites: never copied.
    struct Case { std::int64_t played; std::int64_t first; size_t size; };
    const Case cases[] = {
        { 0, 0, 0 }, { 1, 0, 1 }, { 1000, 0, 1000 }, { 32767, 0, 32767 }, { 32768, 1, 32767 }, { 40000, 7233, 32767 },
    };
    std::int64_t played = 0;
    for (const auto& c : cases)
    {
        for (; played < c.played; ++played)
        {
            play (*game, played);
            game->beginBlock();  // keep the MIDI queue from filling
        }

        const auto notes = game->copyPlayed();
        ASSERT_EQ (notes.size(), c.size) << c.played;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].start, (double) (c.first + (std::int64_t) k)) << c.played;
            EXPECT_TRUE (consistent (notes[k])) << c.played << " " << k;
        }
    }
}

TEST (NoteRecordCopy, NoTornRecordWhileTheAudioThreadWrites)
{
    auto game = preparedGame();
    ASSERT_NE (game, nullptr);

    constexpr std::int64_t total = 400000;
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        skerrows::NoteHandle held[8];
        for (std::int64_t i = 0; i < total; ++i)
        {
            auto& slot = held[i % 8];
            if (slot.record >= 0)
                game->end (slot);  // closes a record that may be in the middle of a copy
            slot = play (*game, i);
            if (i % 64 == 0)
                game->beginBlock();
        }
        done.store (true);
    });

    int copies = 0;
    std::int64_t seen = 0;
    while (! done.load() || copies < 3)
    {
        const auto notes = game->copyPlayed();
        ++copies;
        double previous = -1;
        for (const auto& n : notes)
        {
            ASSERT_TRUE (consistent (n)) << "start " << n.start << " key " << n.note << " program " << n.program;
            ASSERT_GT (n.start, previous);  // oldest first
            previous = n.start;
        }
        seen += (std::int64_t) notes.size();

        // The oldest records are the ones being overwritten: read them over and over.
        for (int k = 0; k < 50000; ++k)
        {
            const auto count = game->playedCount.load();
            skerrows::PlayedNoteCopy n;
            if (game->readPlayed (count - skerrows::playedRingSize + 1 + (k % 2), n))
            {
                ASSERT_TRUE (consistent (n)) << "start " << n.start << " key " << n.note << " program " << n.program;
            }
        }
        // The file made of a copy holds every copied note.
        const auto file = skerrows::buildMidiFile (notes, (double) total, 1e6, 0x7F, true, 120.0);
        ASSERT_EQ (file.notes, (int) notes.size());
    }
    audio.join();

    EXPECT_GE (copies, 3);
    EXPECT_GT (seen, 0);
    EXPECT_EQ (game->copyPlayed().size(), (size_t) skerrows::playedRingSize - 1);
}
