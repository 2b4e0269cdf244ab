/*
 * Follows a note through Game: on starts a synthesizer voice, queues a MIDI note-on, writes a
 * played record and, for short notes, schedules a note-off event; end or that event closes all of
 * it again. The tests call on, runEvents, auditionStep and previewThing directly, or process where
 * ticks must run. beginBlock starts a fresh MIDI queue, so the tests call it wherever earlier
 * messages must not be counted. Two pools have a fixed size, events and MIDI messages, and the
 * tests fill both to see what is given up.
 */
#include <gtest/gtest.h>

#include "engine/Game.h"

#include <memory>
#include <vector>

using skerrows::Game;
using skerrows::NoteHandle;

namespace
{
    // Gives a neutral start: synthesizer voices instead of samples, no fog to damp the gain, and
    // an altitude between the heights where the pad changes its program.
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
        // At a level of 1, velocity 0.004 gives 127 x 0.004 = 0.508, which rounds to MIDI velocity
        // 1, while 0.003 gives 0.381 and would round to 0.
        float velocity, duration;
        // -1 takes the kind's own program. From 256 up the note is filtered and the rest is the
        // program: 300 is 44, and 9999 is held to 511, which is 127. Below 256 the number is held
        // to 127, so 200 is recorded as 127.
        int program;
        float fog;
        double altitude;
        bool sounds;
        int midiVelocity, channel, recordedProgram;
        // True when on leaves one note-off event in the pool, which it does for sounding notes
        // shorter than 60 s.
        bool offScheduled;
    };

    // Only supplies the expected tone programs. Each case plays on a game of its own, so the table
    // relies on newly prepared games assigning the same programs.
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

        // Channel and note are filled in even for a note too soft to sound.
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
        // The first record of a new game has index 0.
        ASSERT_EQ (h.record, 0) << c.name;

        skerrows::PlayedNoteCopy rec;
        ASSERT_TRUE (g->readPlayed (0, rec)) << c.name;
        EXPECT_EQ (rec.program, c.recordedProgram) << c.name;
        EXPECT_EQ (rec.velocity, c.midiVelocity) << c.name;
        EXPECT_EQ (rec.channel, c.channel) << c.name;
        // -1 marks a note that has not ended yet.
        EXPECT_DOUBLE_EQ (rec.end, -1.0) << c.name;
        EXPECT_EQ (g->events.size(), c.offScheduled ? 1u : 0u) << c.name;
    }
}

// The bus a note is routed to (0 pad, 1 plain, 2 filtered, 3 your playing), and the fog
// damping that spares only the pad, rain and snow. MIDI velocities are worked by hand:
// round(127 x gain), gain = level x velocity x (1 - fog / 2 unless spared).
TEST (GameNotes, RoutingClassAndFog)
{
    struct Case
    {
        const char* name;
        int kind, program;
        bool underWater;
        // At a level of 1, wind of velocity 0.8 in fog 0.5 gives 127 x 0.8 x 0.75 = 76.2, sent as
        // 76. Snow keeps its 67 in full fog because it is spared.
        float fog, velocity;
        int routing, midiVelocity, recordedProgram; // recordedProgram -1: the kind's own
    };
    const Case cases[] = {
        { "fish are filtered above water", 8, -1, false, 0.0f, 0.5f, 2, 79, -1 },
        { "a bird call above water is plain", 4, -1, false, 0.0f, 0.5f, 1, 57, -1 },
        { "a bird call under water is filtered", 4, -1, true, 0.0f, 0.5f, 2, 57, -1 },
        { "answers under water", 5, -1, true, 0.0f, 0.5f, 2, 79, 78 },
        { "insects under water", 7, -1, true, 0.0f, 0.5f, 2, 79, -1 },
        { "crabs under water", 9, -1, true, 0.0f, 0.5f, 2, 79, -1 },
        { "whales under water", 11, -1, true, 0.0f, 0.5f, 2, 79, -1 },
        { "creatures under water", 19, -1, true, 0.0f, 0.5f, 2, 79, 42 },
        { "steps under water stay plain", 1, -1, true, 0.0f, 0.5f, 1, 79, -1 },
        { "fixed things under water stay plain", 6, -1, true, 0.0f, 0.5f, 1, 79, 10 },
        { "the pad under water", 0, -1, true, 0.0f, 0.5f, 0, 51, -1 },
        { "your playing under water", 3, -1, true, 0.0f, 0.5f, 3, 64, -1 },
        { "program 256 is program 0, filtered", 6, 256, false, 0.0f, 0.5f, 2, 79, 0 },
        { "program 255 is not filtered", 6, 255, false, 0.0f, 0.5f, 1, 79, 127 },
        { "program 511 is filtered", 6, 511, false, 0.0f, 0.5f, 2, 79, 127 },
        { "a filtered program on the pad keeps the pad bus", 0, 300, false, 0.0f, 0.5f, 0, 51, 44 },
        { "a filtered program on your playing keeps its bus", 3, 300, false, 0.0f, 0.5f, 3, 64, 44 },
        { "fog spares snow", 13, -1, false, 1.0f, 0.5f, 1, 67, -1 },
        { "fog damps thunder", 10, -1, false, 1.0f, 0.5f, 1, 43, -1 },
        { "half fog damps wind a quarter", 12, -1, false, 0.5f, 0.8f, 1, 76, -1 },
    };

    for (const auto& c : cases)
    {
        auto g = preparedGame();
        g->underWater = c.underWater;
        g->fog = c.fog;
        const auto h = g->on (c.kind, 60, c.velocity, 1.0f, c.program);
        ASSERT_GE (h.voice, 0) << c.name;

        // Stays -1 if no active voice has the handle's id, which matches no expected bus. The
        // search works because samples are switched off and the note has a synthesizer voice.
        int routing = -1;
        for (int i = 0; i < skerrows::Synth::numVoices; ++i)
            if (g->synth.voice (i).active != 0 && g->synth.voice (i).id == h.voice)
                routing = g->synth.voice (i).routingClass;
        EXPECT_EQ (routing, c.routing) << c.name;

        ASSERT_EQ (g->midiOutQueue.size(), 1u) << c.name;
        EXPECT_EQ (g->midiOutQueue[0].data2, c.midiVelocity) << c.name;

        skerrows::PlayedNoteCopy rec;
        ASSERT_TRUE (g->readPlayed (0, rec)) << c.name;
        if (c.recordedProgram >= 0)
        {
            EXPECT_EQ (rec.program, c.recordedProgram) << c.name;
        }
    }
}

TEST (GameNotes, ScheduledNoteOffEndsTheNoteAndItsRecord)
{
    auto g = preparedGame();
    std::vector<float> l (800), r (800);
    g->process (l.data(), r.data(), 800); // first tick at time 1/60

    g->beginBlock();
    // 0.05 s is three ticks of 800 samples, so the 4000 samples rendered below run past the end of
    // the note.
    const auto h = g->on (1, 64, 0.5f, 0.05f, -1);
    ASSERT_NE (h.voice, -1);
    // Blocks of 500 put later ticks inside blocks, at offset 300 or 100 or ...
    for (int i = 0; i < 8; ++i)
        g->process (l.data(), r.data(), 500);

    // beginBlock is not called between the process calls, so the note-on and the note-off are both
    // still in the queue.
    ASSERT_EQ (g->midiOutQueue.size(), 2u);
    EXPECT_EQ (g->midiOutQueue[1].status, 0x81);
    EXPECT_EQ (g->midiOutQueue[1].data1, 64);
    EXPECT_EQ (g->midiOutQueue[1].data2, 0);
    EXPECT_GT (g->midiOutQueue[1].offset, 0) << "stamped with the offset of the tick that ran it";
    skerrows::PlayedNoteCopy rec;
    ASSERT_TRUE (g->readPlayed (h.record, rec));
    // Events run on ticks, so the end may miss the exact duration by up to one tick.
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
    // The note-on adds its own note-off to the pool while the pool is being walked. With duration
    // 0 that event is due at once, so the same walk has to reach it; otherwise the note would
    // sound until the next tick.
    g->runEvents();
    ASSERT_EQ (g->midiOutQueue.size(), 2u);
    EXPECT_EQ (g->midiOutQueue[0].status, 0x92);
    EXPECT_EQ (g->midiOutQueue[1].status, 0x82);
    EXPECT_TRUE (g->events.empty());
}

TEST (GameNotes, FullEventPoolDropsShortNotesWhole)
{
    auto g = preparedGame();
    // Each note of 30 s is short enough to need an event, and no tick runs to take one out, so the
    // pool fills and the loop ends.
    while (g->events.size() < g->events.capacity())
        g->on (1, 60, 0.5f, 30.0f, -1);

    const auto count = g->playedCount.load();
    // Clears the note-ons of the filling loop, so the empty queue below speaks for the dropped
    // note alone.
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
    // 600 notes are far more than the 64 voices, so most lose their voice to a later one. Each is
    // still owed a note-off, as MIDI has no part in voice stealing.
    for (int i = 0; i < 600; ++i)
        handles.push_back (g->on (3, i % 128, 0.5f, 900.0f, -1));

    size_t ons = 0;
    for (auto& m : g->midiOutQueue)
        ons += (m.status & 0xF0) == 0x90;
    EXPECT_LT (ons, 600u) << "note-ons beyond the queue are dropped";
    EXPECT_LE (g->midiOutQueue.size(), (size_t) Game::queueCapacity);

    // Includes the handles whose note-on did not fit; the count below expects a note-off for those
    // too.
    for (auto& h : handles)
        g->end (h);

    // Every note-off arrives, some in the next block.
    size_t offs = 0;
    for (int block = 0; block < 4; ++block)
    {
        // Counts before beginBlock, which drops the delivered messages and brings in the note-offs
        // that had to wait.
        for (auto& m : g->midiOutQueue)
            offs += (m.status & 0xF0) == 0x80;
        g->beginBlock();
    }
    // An exact count, so a note-off that is lost or sent twice fails.
    EXPECT_EQ (offs, 600u);
    EXPECT_EQ (g->midiOutQueue.capacity(), (size_t) Game::queueCapacity) << "the queue never grows";
}

TEST (GameNotes, OldRecordsAreNotTouched)
{
    auto g = preparedGame();
    const auto held = g->on (3, 60, 0.5f, 900.0f, -1);
    // The held note has record 0 and these get 1 to playedRingSize, so the last one lands in the
    // slot of record 0.
    for (int i = 0; i < skerrows::playedRingSize; ++i)
    {
        // Keeps the MIDI queue from filling up over the many notes.
        g->beginBlock();
        g->on (3, 61, 0.5f, 900.0f, -1);
    }

    skerrows::PlayedNoteCopy overwritten;
    ASSERT_TRUE (g->readPlayed (skerrows::playedRingSize, overwritten));
    // The handle still says record 0 while the slot now belongs to record playedRingSize, so end
    // has to compare the record's number and not just find its slot.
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
    // Two kinds of sounding note: this one is held by MIDI input and has no note-off event, the
    // next one waits for its event. prepare has to end both.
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
    // The slot is emptied, so a later key-up does not refer to a note that has already ended.
    EXPECT_EQ (g->midiInNotes[60].voice, -1);

    skerrows::PlayedNoteCopy rec;
    ASSERT_TRUE (g->readPlayed (shortNote.record, rec));
    // The -1 of a sounding note has been replaced by an end time, although its event never ran.
    EXPECT_GE (rec.end, 0.0);
}

TEST (GameNotes, VoiceIdsWrapBeforeTheSampledBit)
{
    auto g = preparedGame();
    // The next id is sampledBit - 1, the last one without the bit, and the one after has to wrap
    // to a small positive number.
    g->synth.setVoiceCounter (NoteHandle::sampledBit - 2);
    const auto a = g->on (3, 60, 0.5f, 900.0f, -1);
    const auto b = g->on (3, 61, 0.5f, 900.0f, -1);
    EXPECT_EQ (a.voice, NoteHandle::sampledBit - 1);
    EXPECT_EQ (b.voice & NoteHandle::sampledBit, 0);
    EXPECT_GT (b.voice, 0);
}

// The sound palette's audition: the zone chord's root now in 54..65, its fifth 0.28 s
// later in 61..72 and its third 0.56 s later in 66..77, all fixed-thing notes of the
// auditioned program (taken AND 127).
TEST (GameNotes, AuditionArpeggiatesTheZoneChord)
{
    auto g = preparedGame();
    g->time = 10.0;
    g->mode = 1;
    g->tonic = 2;
    g->events.clear();
    // 128 + 33 = 161, which AND 127 brings back to 33.
    g->auditionProgram.store (128 + 33);
    g->auditionStep();
    EXPECT_EQ (g->auditionProgram.load(), -1) << "taken once";

    // The expected chord comes from the game's own functions, so the test checks how the notes are
    // placed and timed, not the harmony itself.
    const auto chord = Game::chordFor (1, 2, g->zoneDeg (g->x, g->z));
    // The remainder of a negative number is negative in C++: -1 % 12 is -1, and adding 12 before
    // the second modulo gives 11.
    const auto pc = [] (int n) { return ((n % 12) + 12) % 12; };

    ASSERT_EQ (g->midiOutQueue.size(), 1u);
    const int root = g->midiOutQueue[0].data1;
    EXPECT_EQ (g->midiOutQueue[0].status, 0x92) << "the fixed-things channel";
    EXPECT_GE (root, 54);
    EXPECT_LE (root, 65);
    EXPECT_EQ (pc (root), pc (chord.root));
    skerrows::PlayedNoteCopy rec;
    ASSERT_TRUE (g->readPlayed (0, rec));
    EXPECT_EQ (rec.program, 33);

    struct Later { double at; int low, pitchClass; float velocity, duration; };
    const Later later[] = { { 10.28, 61, pc (chord.fifth), 0.36f, 1.4f }, { 10.56, 66, pc (chord.third), 0.36f, 1.8f } };
    // The pool also holds the note-off of the root that is already sounding, so only events of
    // type 1 are compared.
    std::vector<Game::Event> ons;
    for (const auto& e : g->events)
        if (e.type == 1)
            ons.push_back (e);
    ASSERT_EQ (ons.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_NEAR (ons[k].time, later[k].at, 1.0e-9) << k;
        EXPECT_GE (ons[k].note, later[k].low) << k;
        // Twelve neighbouring notes contain each pitch class once, so this range and the pitch
        // class together fix the exact note.
        EXPECT_LE (ons[k].note, later[k].low + 11) << k;
        EXPECT_EQ (pc (ons[k].note), later[k].pitchClass) << k;
        EXPECT_EQ (ons[k].program, 33) << k;
        EXPECT_EQ (ons[k].kind, 6) << k;
        EXPECT_FLOAT_EQ (ons[k].velocity, later[k].velocity) << k;
        EXPECT_FLOAT_EQ (ons[k].duration, later[k].duration) << k;
    }

    // Nothing posted: nothing plays.
    g->midiOutQueue.clear();
    g->events.clear();
    g->auditionStep();
    EXPECT_TRUE (g->midiOutQueue.empty());
    EXPECT_TRUE (g->events.empty());
}

// A kept thing's preview: its group's program and its own motif, worked by hand from the
// motif hash for thing 0 (five notes of 0.32, 0.40, 0.16, 0.40, 0.24 beats at 1.5 s a beat).
TEST (GameNotes, KeptThingPreviewPlaysItsMotif)
{
    struct Case { int thing, program, notes; };
    const Case cases[] = { { 0, 12, 5 }, { 15, 12, 5 }, { 16, 10, 3 }, { 50, 53, 4 }, { 91, 14, 3 }, { 92, 10, 4 }, { 99, 10, 5 } };
    for (const auto& c : cases)
    {
        auto g = preparedGame();
        g->time = 3.0;
        g->events.clear();
        g->previewThing (c.thing);
        // All notes of the motif are scheduled as events, the first one at the current time.
        ASSERT_EQ ((int) g->events.size(), c.notes) << c.thing;
        for (const auto& e : g->events)
        {
            EXPECT_EQ (e.type, 1) << c.thing;
            EXPECT_EQ (e.kind, 6) << c.thing;
            EXPECT_EQ (e.program, c.program) << c.thing;
            EXPECT_FLOAT_EQ (e.velocity, 0.45f) << c.thing;
        }
    }

    auto g = preparedGame();
    g->time = 3.0;
    g->events.clear();
    g->previewThing (0);
    ASSERT_EQ (g->events.size(), 5u);
    // Each start adds the beats before it times 1.5 s: 0.32 x 1.5 = 0.48, then + 0.40 x 1.5 =
    // 1.08, + 0.24 = 1.32 and + 0.60 = 1.92.
    const double at[] = { 0.0, 0.48, 1.08, 1.32, 1.92 };
    const double beats[] = { 0.32, 0.40, 0.16, 0.40, 0.24 };
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (g->events[k].time, 3.0 + at[k], 1.0e-5) << k;
        // A note lasts 1.3 times its step, so it overlaps the next one: the first sounds for 0.624
        // s while the second starts after 0.48 s.
        EXPECT_NEAR (g->events[k].duration, beats[k] * 1.5 * 1.3, 1.0e-5) << k;
    }
    // Motif steps 0, -1, +3, +1, +2 along the mode's scale.
    EXPECT_LT (g->events[1].note, g->events[0].note);
    EXPECT_GT (g->events[2].note, g->events[0].note);
    EXPECT_GT (g->events[3].note, g->events[2].note);
    EXPECT_GT (g->events[4].note, g->events[3].note);

    // The numbers just outside 0 to 99; the table above covers both ends of the valid range.
    for (int bad : { -1, 100 })
    {
        g->events.clear();
        g->previewThing (bad);
        EXPECT_TRUE (g->events.empty()) << bad;
    }
}

// A note started between two process calls is recorded at the game time of the next sample:
// the tick's time plus the samples since it, never past the next tick's time, and the stopped
// clock while paused.
TEST (GameNotes, NotesBetweenTicksRecordTheTimeOfTheirSample)
{
    struct Case
    {
        const char* name;
        double rate;
        bool paused;
        int rendered; // samples after the tick's first
        // Seconds from the tick to the note's first sample. 368 samples at 22050 are 0.01669 s,
        // past the tick length of 0.01667 s, so that row is held to tickSeconds.
        double expectedSince;
    };
    const Case cases[] = {
        { "one sample on", 48000.0, false, 1, 1.0 / 48000.0 },
        { "mid-tick", 48000.0, false, 333, 333.0 / 48000.0 },
        { "just before the next tick", 48000.0, false, 799, 799.0 / 48000.0 },
        { "a run one past the tick length", 22050.0, false, 368, (double) skerrows::tickSeconds },
        { "paused", 48000.0, true, 500, 0.0 },
    };

    std::vector<float> l (1024), r (1024);
    for (const auto& c : cases)
    {
        auto g = std::make_unique<Game>();
        g->prepare (c.rate);
        g->useSamples = 0;
        g->paused.store (c.paused ? 1 : 0);
        g->beginBlock();
        // A prepared game ticks before its first sample, so a call with one sample runs the tick
        // and leaves one sample counted since it.
        g->process (l.data(), r.data(), 1); // the tick
        const double tickTime = g->time;
        if (c.rendered > 1)
            g->process (l.data(), r.data(), c.rendered - 1);
        // The count goes on while paused too, so the 0 expected in that row comes from the stopped
        // clock and not from a stopped count.
        ASSERT_EQ (g->samplesSinceTick, c.rendered) << c.name;

        const auto h = g->on (3, 60, 0.8f, 900.0f, -1);
        // Seven more samples separate the end from the start; while paused both get the same time.
        g->process (l.data(), r.data(), 7);
        g->end (h);
        skerrows::PlayedNoteCopy rec;
        ASSERT_TRUE (g->readPlayed (h.record, rec)) << c.name;
        EXPECT_DOUBLE_EQ (rec.start, tickTime + c.expectedSince) << c.name;
        if (c.paused)
        {
            EXPECT_DOUBLE_EQ (rec.end, tickTime) << c.name;
        }
        else if (c.rendered + 7 <= 800 && c.rate == 48000.0)
        {
            // Checked for the rows at 1 and 333 samples. From 799 the seven samples cross the next
            // tick, so the end is no longer counted from tickTime alone.
            EXPECT_DOUBLE_EQ (rec.end, tickTime + (c.rendered + 7) / 48000.0) << c.name;
        }
    }
}
