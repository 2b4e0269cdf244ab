#include <gtest/gtest.h>

#include "engine/Game.h"

#include <memory>

using skerrows::Game;
using skerrows::NoteHandle;

namespace
{
    std::unique_ptr<Game> preparedGame()
    {
        auto game = std::make_unique<Game>();
        game->prepare (48000.0);
        game->useSamples = 0;
        game->fog = 0.0f;
        game->altitude = 40.0;
        game->beginBlock();
        return game;
    }

    int toneProgram (const Game& g, int tone) { return g.tonePrograms[tone].load(); }
}

TEST (GameNotes, OnTable)
{
    struct Case
    {
        const char* name;
        int kind, note;
        float velocity, duration;
        int program;
        float fog;
        double altitude;
        bool sounds;
        int midiVelocity, channel, recordedProgram;
        bool offScheduled;
    };

    auto g0 = preparedGame();
    const Case cases[] = {
        { "below the threshold", 3, 60, 0.003f, 1.0f, -1, 0.0f, 40.0, false, 0, 6, 0, false },
        { "at the threshold", 3, 60, 0.004f, 1.0f, -1, 0.0f, 40.0, true, 1, 6, toneProgram (*g0, 5), true },
        { "fog halves a bird call", 4, 72, 1.0f, 1.0f, -1, 1.0f, 40.0, true, 57, 3, toneProgram (*g0, 7), true },
        { "fog leaves the pad", 0, 50, 1.0f, 100.0f, -1, 1.0f, 40.0, true, 102, 0, toneProgram (*g0, 1), false },
        { "fog leaves rain", 2, 80, 0.5f, 1.0f, -1, 1.0f, 40.0, true, 67, 5, toneProgram (*g0, 29), true },
        { "pad high in the sky", 0, 50, 1.0f, 100.0f, -1, 0.0f, 1800.0, true, 102, 0, toneProgram (*g0, 40), false },
        { "pad in the deep", 0, 50, 1.0f, 100.0f, -1, 0.0f, -400.0, true, 102, 0, toneProgram (*g0, 41), false },
        { "explicit filtered program", 6, 60, 0.5f, 1.0f, 300, 0.0f, 40.0, true, 79, 2, 44, true },
        { "program above 511 clamps", 6, 60, 0.5f, 1.0f, 9999, 0.0f, 40.0, true, 79, 2, 127, true },
        { "program 128..255 clamps", 6, 60, 0.5f, 1.0f, 200, 0.0f, 40.0, true, 79, 2, 127, true },
        { "fixed program of kind 19", 19, 60, 0.5f, 1.0f, -1, 0.0f, 40.0, true, 79, 3, 42, true },
        { "gain clamps at 1", 10, 60, 1.0f, 1.0f, -1, 0.0f, 40.0, true, 127, 5, toneProgram (*g0, 31), true },
        { "duration 59.9 s gets its note-off", 1, 60, 0.5f, 59.9f, -1, 0.0f, 40.0, true, 79, 1, toneProgram (*g0, 4), true },
        { "duration 60 s does not", 1, 60, 0.5f, 60.0f, -1, 0.0f, 40.0, true, 79, 1, toneProgram (*g0, 4), false },
        { "note above 127 clamps", 1, 300, 0.5f, 1.0f, -1, 0.0f, 40.0, true, 79, 1, toneProgram (*g0, 4), true },
    };

    for (const auto& c : cases)
    {
        auto g = preparedGame();
        g->yearPhase = 0.3f; // summer: flight tone 1
        g->fog = c.fog;
        g->altitude = c.altitude;
        const auto h = g->on (c.kind, c.note, c.velocity, c.duration, c.program);

        EXPECT_EQ (h.channel, c.channel) << c.name;
        EXPECT_EQ (h.note, std::min (c.note, 127)) << c.name;
        if (! c.sounds)
        {
            EXPECT_EQ (h.voice, -1) << c.name;
            EXPECT_EQ (h.record, -1) << c.name;
            EXPECT_TRUE (g->midiOutQueue.empty()) << c.name;
            EXPECT_EQ (g->playedCount.load(), 0) << c.name;
            continue;
        }

        ASSERT_EQ (g->midiOutQueue.size(), 1u) << c.name;
        EXPECT_EQ (g->midiOutQueue[0].status, 0x90 | c.channel) << c.name;
        EXPECT_EQ (g->midiOutQueue[0].data1, std::min (c.note, 127)) << c.name;
        EXPECT_EQ (g->midiOutQueue[0].data2, c.midiVelocity) << c.name;
        ASSERT_EQ (h.record, 0) << c.name;

        skerrows::PlayedNoteCopy rec;
        ASSERT_TRUE (g->readPlayed (0, rec)) << c.name;
        EXPECT_EQ (rec.program, c.recordedProgram) << c.name;
        EXPECT_EQ (rec.velocity, c.midiVelocity) << c.name;
        EXPECT_EQ (rec.channel, c.channel) << c.name;
        EXPECT_DOUBLE_EQ (rec.end, -1.0) << c.name;
        EXPECT_EQ (g->events.size(), c.offScheduled ? 1u : 0u) << c.name;
    }
}

TEST (GameNotes, ScheduledNoteOffEndsTheNoteAndItsRecord)
{
    auto g = preparedGame();
    std::vector<float> l (800), r (800);
    g->process (l.data(), r.data(), 800); // first tick at time 1/60

    g->beginBlock();
    const auto h = g->on (1, 64, 0.5f, 0.05f, -1);
    ASSERT_NE (h.voice, -1);
    // Blocks of 500 put later ticks inside blocks, at offset 300 or 100 or ...
    for (int i = 0; i < 8; ++i)
        g->process (l.data(), r.data(), 500);

    ASSERT_EQ (g->midiOutQueue.size(), 2u);
    EXPECT_EQ (g->midiOutQueue[1].status, 0x81);
    EXPECT_EQ (g->midiOutQueue[1].data1, 64);
    EXPECT_EQ (g->midiOutQueue[1].data2, 0);
    EXPECT_GT (g->midiOutQueue[1].offset, 0) << "stamped with the offset of the tick that ran it";
    skerrows::PlayedNoteCopy rec;
    ASSERT_TRUE (g->readPlayed (h.record, rec));
    EXPECT_NEAR (rec.end - rec.start, 0.05, 1.0 / 60.0 + 1e-9);
    EXPECT_TRUE (g->events.empty());
}

TEST (GameNotes, ZeroDurationNoteOffRunsInTheSameWalk)
{
    auto g = preparedGame();
    Game::Event e;
    e.time = 0.0;
    e.type = 1;
    e.kind = 6;
    e.note = 70;
    e.velocity = 0.5f;
    e.duration = 0.0f;
    g->events.push_back (e);
    g->runEvents();
    ASSERT_EQ (g->midiOutQueue.size(), 2u);
    EXPECT_EQ (g->midiOutQueue[0].status, 0x92);
    EXPECT_EQ (g->midiOutQueue[1].status, 0x82);
    EXPECT_TRUE (g->events.empty());
}

TEST (GameNotes, FullEventPoolDropsShortNotesWhole)
{
    auto g = preparedGame();
    while (g->events.size() < g->events.capacity())
        g->on (1, 60, 0.5f, 30.0f, -1);

    const auto count = g->playedCount.load();
    g->beginBlock();
    const auto h = g->on (1, 61, 0.5f, 1.0f, -1);
    EXPECT_EQ (h.voice, -1);
    EXPECT_EQ (h.record, -1);
    EXPECT_EQ (g->playedCount.load(), count) << "no note without its note-off";
    EXPECT_TRUE (g->midiOutQueue.empty());

    // A long note needs no event and still plays.
    const auto held = g->on (3, 62, 0.5f, 900.0f, -1);
    EXPECT_NE (held.voice, -1);
    EXPECT_EQ (g->events.capacity(), (size_t) Game::eventCapacity) << "the pool never grows";
}

TEST (GameNotes, FullMidiQueueKeepsEveryNoteOff)
{
    auto g = preparedGame();
    std::vector<NoteHandle> handles;
    for (int i = 0; i < 600; ++i)
        handles.push_back (g->on (3, i % 128, 0.5f, 900.0f, -1));

    size_t ons = 0;
    for (auto& m : g->midiOutQueue)
        ons += (m.status & 0xF0) == 0x90;
    EXPECT_LT (ons, 600u) << "note-ons beyond the queue are dropped";
    EXPECT_LE (g->midiOutQueue.size(), (size_t) Game::queueCapacity);

    for (auto& h : handles)
        g->end (h);

    // Every note-off arrives, some in the next block.
    size_t offs = 0;
    for (int block = 0; block < 4; ++block)
    {
        for (auto& m : g->midiOutQueue)
            offs += (m.status & 0xF0) == 0x80;
        g->beginBlock();
    }
    EXPECT_EQ (offs, 600u);
    EXPECT_EQ (g->midiOutQueue.capacity(), (size_t) Game::queueCapacity) << "the queue never grows";
}

TEST (GameNotes, OldRecordsAreNotTouched)
{
    auto g = preparedGame();
    const auto held = g->on (3, 60, 0.5f, 900.0f, -1);
    for (int i = 0; i < skerrows::playedRingSize; ++i)
    {
        g->beginBlock();
        g->on (3, 61, 0.5f, 900.0f, -1);
    }

    skerrows::PlayedNoteCopy overwritten;
    ASSERT_TRUE (g->readPlayed (skerrows::playedRingSize, overwritten));
    g->end (held);
    skerrows::PlayedNoteCopy after;
    ASSERT_TRUE (g->readPlayed (skerrows::playedRingSize, after));
    EXPECT_DOUBLE_EQ (after.end, -1.0) << "ending an old note must not close the record now in its slot";
    skerrows::PlayedNoteCopy gone;
    EXPECT_FALSE (g->readPlayed (0, gone));
}

TEST (GameNotes, PrepareEndsHeldNotesAndPendingOffs)
{
    auto g = preparedGame();
    g->midiInNotes[60] = g->on (3, 60, 0.5f, 900.0f, -1);
    const auto shortNote = g->on (1, 70, 0.5f, 5.0f, -1);
    g->beginBlock();

    g->prepare (44100.0);
    g->beginBlock(); // the next host block carries the note-offs
    size_t offs = 0;
    for (auto& m : g->midiOutQueue)
        offs += (m.status & 0xF0) == 0x80;
    EXPECT_EQ (offs, 2u);
    EXPECT_TRUE (g->events.empty());
    EXPECT_EQ (g->midiInNotes[60].voice, -1);

    skerrows::PlayedNoteCopy rec;
    ASSERT_TRUE (g->readPlayed (shortNote.record, rec));
    EXPECT_GE (rec.end, 0.0);
}

TEST (GameNotes, VoiceIdsWrapBeforeTheSampledBit)
{
    auto g = preparedGame();
    g->synth.setVoiceCounter (NoteHandle::sampledBit - 2);
    const auto a = g->on (3, 60, 0.5f, 900.0f, -1);
    const auto b = g->on (3, 61, 0.5f, 900.0f, -1);
    EXPECT_EQ (a.voice, NoteHandle::sampledBit - 1);
    EXPECT_EQ (b.voice & NoteHandle::sampledBit, 0);
    EXPECT_GT (b.voice, 0);
}
