/*
 * Checks the chord that Game::setPad holds: a call compares the wanted voicing with the notes in
 * the game's pad slots, ends those that left, starts those that are new and sends the level as
 * controller 7 when it changed. The tests watch this through midiOutQueue, the slots and the
 * played-note records. Messages pile up in the queue, so it is cleared before a call that is
 * judged by itself. The outcome also depends on the game's clock, weather and take-off countdown,
 * which a test sets first.
 */
#include "test_harmony_support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using skerrows::Game;

namespace
{
    Game::Voicing makeVoicing (std::vector<int> notes)
    {
        Game::Voicing v;
        for (int n : notes)
            v.add (n);
        return v;
    }

    std::vector<int> dataOf (const Game& g, int statusHighNibble)
    {
        std::vector<int> out;
        for (const auto& m : g.midiOutQueue)
            if ((m.status & 0xF0) == statusHighNibble)
                out.push_back (m.data1);
        return out;
    }

    // A sixtieth of a second, which as a float is slightly above 1/60: 27 ticks come to just over
    // 0.45 s, so a pad entry due after 0.45 s starts on the 27th tick and not the 28th.
    constexpr float tick = 0.016666668f;
}

TEST (HarmonyPad, ReleasingAFiveNoteChordSendsFiveNoteOffsAndNoController)
{
    auto g = harmonytest::makeGame();
    const auto v = makeVoicing ({ 60, 64, 67, 71, 74 });

    g->setPad (&v);
    EXPECT_EQ (dataOf (*g, 0x90), (std::vector<int> { 60, 64, 67, 71, 74 }));
    for (const auto& m : g->midiOutQueue)
        if ((m.status & 0xF0) == 0x90)
        {
            EXPECT_EQ (m.status, 0x90);   // the pad's channel is 0
            // 127 x 0.8 x 0.5 = 50.8, rounded to 51.
            EXPECT_EQ (m.data2, 51);      // level 0.8 x velocity 0.5
        }

    // The record numbers must be taken now, because releasing the chord empties the slots.
    std::vector<std::int64_t> records;
    for (const auto& slot : g->padSlots)
        if (slot.note >= 0)
            records.push_back (slot.handle.record);

    g->midiOutQueue.clear();
    g->time += 3.0;
    g->setPad (nullptr);

    EXPECT_EQ (harmonytest::countStatus (*g, 0x80), 5);
    EXPECT_EQ (harmonytest::countStatus (*g, 0xB0), 0);
    EXPECT_EQ (g->midiOutQueue.size(), 5u);
    auto offs = dataOf (*g, 0x80);
    std::sort (offs.begin(), offs.end());
    EXPECT_EQ (offs, (std::vector<int> { 60, 64, 67, 71, 74 }));
    EXPECT_TRUE (harmonytest::heldPadNotes (*g).empty());

    for (auto r : records)
    {
        skerrows::PlayedNoteCopy note;
        ASSERT_TRUE (g->readPlayed (r, note));
        EXPECT_DOUBLE_EQ (note.end, g->time);
    }

    // Releasing nothing sends nothing.
    g->midiOutQueue.clear();
    g->setPad (nullptr);
    EXPECT_TRUE (g->midiOutQueue.empty());
}

TEST (HarmonyPad, ControllerSevenOnlyWhenTheLevelChanges)
{
    auto g = harmonytest::makeGame();
    // -1 is no valid level, so the next setPad sends the current one whatever went out before.
    g->padLevelSent = -1;
    const auto v = makeVoicing ({ 62, 66, 69 });

    auto controllers = [&]
    {
        std::vector<int> values;
        for (const auto& m : g->midiOutQueue)
            if (m.status == 0xB0)
            {
                EXPECT_EQ (m.data1, 7);
                values.push_back (m.data2);
            }
        return values;
    };

    g->setPad (&v);
    EXPECT_EQ (controllers(), (std::vector<int> { 104 }));
    // controllers() matches channel 0 only, while countStatus ignores the channel; both finding
    // one message means no other channel got any.
    EXPECT_EQ (harmonytest::countStatus (*g, 0xB0), 1);

    g->midiOutQueue.clear();
    g->setPad (&v);
    g->setPad (nullptr);
    EXPECT_TRUE (controllers().empty());

    g->fog = 1.0f;
    g->midiOutQueue.clear();
    // The level goes out even with no chord to hold: 0.8 x 104 = 83.2, sent as 83.
    g->setPad (nullptr);
    EXPECT_EQ (controllers(), (std::vector<int> { 83 }));
    EXPECT_EQ (g->padLevelSent, 83);

    // A forced resend (pause, set switch) sends the same value again once.
    g->padLevelSent = -1;
    g->midiOutQueue.clear();
    g->setPad (&v);
    g->setPad (&v);
    EXPECT_EQ (controllers(), (std::vector<int> { 83 }));
}

TEST (HarmonyPad, LevelLaw)
{
    const double pi = 3.14159265358979323846;
    struct Case { float fog, rain, storm, yearPhase; double z, time; float takeOff; int level; };
    // The level is 104 times a weather factor, rounded. With rain and storm at 0.5 and time 0,
    // rain alone gives 1 - 0.45 x 0.5 = 0.775, and the storm moves that halfway to 1, so 0.8875.
    // At full storm the factor swings with time between 1.2 and 0.8 before clamping. The countdown
    // blends the result toward 18, reached at 3.2 s and held above that: at 1.6 s it is 18 + (104
    // - 18) / 2 = 61.
    const Case cases[] = {
        { 0, 0, 0, 0.3f, 20000, 0, 0, 104 },
        { 1, 0, 0, 0.3f, 20000, 0, 0, 83 },           // 0.8 x 104
        { 0, 1, 0, 0.3f, 20000, 0, 0, 57 },           // 0.55 x 104
        { 0, 1, 0, 0.8f, 20000, 0, 0, 31 },           // winter: 0.3 x 104
        { 0, 1, 0, 0.3f, 5999, 0, 0, 31 },            // polar bands are snowy
        { 0, 1, 0, 0.3f, 36001, 0, 0, 31 },
        { 0, 1, 0, 0.3f, 6000, 0, 0, 57 },
        { 0, 0.5f, 0.5f, 0.3f, 20000, 0, 0, 92 },     // 0.8875 x 104
        { 0, 1, 1, 0.3f, 20000, pi / 10, 0, 120 },    // 1.2 clamps to 1.15
        { 0, 1, 1, 0.3f, 20000, 3 * pi / 10, 0, 83 }, // 0.8 x 104
        { 0, 0, 0, 0.3f, 20000, 0, 3.2f, 18 },        // at take-off
        { 0, 0, 0, 0.3f, 20000, 0, 1.6f, 61 },        // halfway: 18 + 43
        { 0, 0, 0, 0.3f, 20000, 0, 9.0f, 18 },
        { 1, 1, 0, 0.8f, 20000, 0, 3.2f, 5 },         // 0.1 clamps to 0.3, x 18
    };

    auto g = harmonytest::makeGame();
    for (const auto& k : cases)
    {
        g->fog = k.fog;
        g->rain = k.rain;
        g->storm = k.storm;
        g->yearPhase = k.yearPhase;
        g->z = k.z;
        g->time = k.time;
        g->takeOffCountdown = k.takeOff;
        EXPECT_EQ (g->padLevel(), k.level) << "fog " << k.fog << " rain " << k.rain << " storm " << k.storm
                                            << " z " << k.z << " take-off " << k.takeOff;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    g->fog = nan;
    g->takeOffCountdown = nan;
    g->yearPhase = nan;
    // The bounds below are the law's extremes: 0.3 x 18 = 5.4 and 1.15 x 104 = 119.6. NaN needs
    // its own check because it fails every ordered comparison, so it can slip through a clamp, and
    // converting it to int is undefined.
    const int level = g->padLevel();
    EXPECT_GE (level, 5);
    EXPECT_LE (level, 120);

    EXPECT_FLOAT_EQ (Game::padLaneGain (127), 3.0f);
    EXPECT_FLOAT_EQ (Game::padLaneGain (104), 3.0f * 104 * 104 / 16129.0f);
    EXPECT_EQ (Game::padLaneGain (0), 0.0f);
}

TEST (HarmonyPad, AChangedVoicingMovesOnlyTheNotesThatDiffer)
{
    auto g = harmonytest::makeGame();
    const auto a = makeVoicing ({ 60, 64, 67, 71, 74 });
    const auto b = makeVoicing ({ 60, 62, 67, 69 });

    g->setPad (&a);
    g->midiOutQueue.clear();
    g->setPad (&b);

    auto offs = dataOf (*g, 0x80);
    std::sort (offs.begin(), offs.end());
    EXPECT_EQ (offs, (std::vector<int> { 64, 71, 74 }));
    EXPECT_EQ (dataOf (*g, 0x90), (std::vector<int> { 62, 69 }));
    // The slots are read in order and not sorted, so this also pins where the new notes go: 62
    // sits between 60 and 67, in place of 64.
    EXPECT_EQ (harmonytest::heldPadNotes (*g), (std::vector<int> { 60, 62, 67, 69 }));
}

TEST (HarmonyPad, AfterTakeOffNotesEnterOneByOne)
{
    auto g = harmonytest::makeGame();
    const auto v = makeVoicing ({ 38, 45, 54, 57, 61, 64 });
    g->time = 50.0;
    g->takeOffCountdown = 3.2f;

    std::vector<double> starts;
    std::vector<int> order;
    for (int t = 0; t < 300; ++t)
    {
        g->midiOutQueue.clear();
        g->setPad (&v);
        for (int n : dataOf (*g, 0x90))
        {
            starts.push_back (g->time);
            order.push_back (n);
        }

        g->time += tick;
        g->takeOffCountdown = std::max (0.0f, g->takeOffCountdown - tick);
    }

    ASSERT_EQ (starts.size(), 6u);
    EXPECT_EQ (order, (std::vector<int> { 38, 45, 54, 57, 61, 64 }));
    EXPECT_DOUBLE_EQ (starts[0], 50.0);
    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_GE (starts[i] - starts[i - 1], 0.45);
        EXPECT_LT (starts[i] - starts[i - 1], 0.45 + tick);
    }
    // Five gaps of 0.45 s fit inside the 3.2 s countdown, so no note is let in early by the
    // countdown running out.
    EXPECT_NEAR (starts.back() - starts.front(), 2.25, 0.01);

    // Out of the take-off window every missing note starts at once.
    const auto w = makeVoicing ({ 40, 47, 52, 56 });
    g->takeOffCountdown = 0.0f;
    g->midiOutQueue.clear();
    g->setPad (&w);
    EXPECT_EQ (dataOf (*g, 0x90), (std::vector<int> { 40, 47, 52, 56 }));
}

TEST (HarmonyPad, EntryTimeFromAnEarlierWorldDoesNotHoldThePadBack)
{
    auto g = harmonytest::makeGame();
    const auto v = makeVoicing ({ 50, 57 });

    g->padNextTime = 4000.0;   // left by a world whose game time ran far
    g->time = 2.0;             // a new world starts its clock again
    g->takeOffCountdown = 3.0f;
    g->setPad (&v);
    EXPECT_EQ (dataOf (*g, 0x90), (std::vector<int> { 50 }));
    // The next entry is normally at most 0.45 s ahead, so a wait of 3998 s is not honoured: 50
    // starts at once and 57 is due at 2 + 0.45.
    EXPECT_DOUBLE_EQ (g->padNextTime, 2.45);
}

// A pad note that sounded no voice (the sampled set without a bank) still closes its record
// and sends its note-off when it leaves; while it stays it is not started again.
TEST (HarmonyPad, NotesWithoutAVoiceAreEndedToo)
{
    auto g = harmonytest::makeGame();
    g->useSamples = 1;
    g->bankLoaded = 0;
    const auto v = makeVoicing ({ 48, 55, 64 });

    g->setPad (&v);
    ASSERT_EQ (harmonytest::countStatus (*g, 0x90), 3);
    for (const auto& slot : g->padSlots)
        if (slot.note >= 0)
        {
            // No voice plays, yet the record exists, so a slot counts as held by its note and not
            // by its voice.
            EXPECT_EQ (slot.handle.voice, -1);
            EXPECT_GE (slot.handle.record, 0);
        }

    std::vector<std::int64_t> records;
    for (const auto& slot : g->padSlots)
        if (slot.note >= 0)
            records.push_back (slot.handle.record);

    g->midiOutQueue.clear();
    g->setPad (&v);
    EXPECT_EQ (harmonytest::countStatus (*g, 0x90), 0);

    g->time += 1.5;
    const auto fewer = makeVoicing ({ 55 });
    g->setPad (&fewer);
    auto offs = dataOf (*g, 0x80);
    std::sort (offs.begin(), offs.end());
    EXPECT_EQ (offs, (std::vector<int> { 48, 64 }));

    g->midiOutQueue.clear();
    g->setPad (nullptr);
    EXPECT_EQ (dataOf (*g, 0x80), (std::vector<int> { 55 }));

    // The clock doesn't move between the last two releases, so one end time fits all three
    // records.
    for (auto r : records)
    {
        skerrows::PlayedNoteCopy note;
        ASSERT_TRUE (g->readPlayed (r, note));
        EXPECT_DOUBLE_EQ (note.end, g->time);
    }
}
