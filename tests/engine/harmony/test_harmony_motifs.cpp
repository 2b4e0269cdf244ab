/*
 * Checks the engine's short phrases: how Game::mkMotif turns a seed into steps and durations, and
 * how motifPlay turns one or two phrases into timed entries in the game's event queue. The
 * generator is compared with a fixture, then held to its tables for extreme seeds. The playback
 * tests mostly build small phrases by hand, call motifPlay and read the queue back; calls append
 * to it, so loops that judge each round by itself clear it first.
 */
#include "test_harmony_support.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/harmony/HarmonyTables.h"

using skerrows::Game;

TEST (HarmonyMotifs, GeneratedPhrasesMatchTheGoldenFixture)
{
    const auto rows = harmonytest::readFixture ("motifs.tsv");
    ASSERT_GT (rows.size(), 300u);

    for (const auto& r : rows)
    {
        ASSERT_GE (r.size(), 4u);
        const int seed = (int) std::stoll (r[0]);
        const bool slow = r[1] == "1";
        const int cap = std::stoi (r[2]);
        const int count = std::stoi (r[3]);
        // After the four leading fields come count steps, then count durations: with a count of 3
        // the row has 10 fields, steps in 4 to 6 and durations in 7 to 9.
        ASSERT_EQ (r.size(), 4u + 2u * (size_t) count);
        SCOPED_TRACE ("seed " + r[0] + " slow " + r[1] + " cap " + r[2]);

        const auto m = Game::mkMotif (seed, slow, cap);
        ASSERT_EQ (m.count, count);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ (m.step[k], std::stoi (r[4 + (size_t) k]));
            EXPECT_NEAR (m.dur[k], std::stof (r[4 + (size_t) (count + k)]), 1e-6f);
        }
    }
}

TEST (HarmonyMotifs, AnySeedStaysInsideTheTables)
{
    // The int limits are here because negating INT_MIN or taking its absolute value overflows, and
    // a negative remainder would index before a table's start.
    const int seeds[] = { INT_MIN, INT_MIN + 1, -1000000, -98, -97, -1, 0, 1, 97, 1000000, INT_MAX - 1, INT_MAX };

    for (int seed : seeds)
        for (bool slow : { false, true })
        {
            const auto m = Game::mkMotif (seed, slow);
            EXPECT_GE (m.count, 3) << seed;
            EXPECT_LE (m.count, 5) << seed;
            EXPECT_EQ (m.step[0], 0);
            for (int k = 0; k < m.count; ++k)
            {
                if (k > 0)
                {
                    EXPECT_NE (std::find (std::begin (Game::motifSteps), std::end (Game::motifSteps), m.step[k]),
                               std::end (Game::motifSteps)) << seed;
                }
                EXPECT_GE (m.dur[k], slow ? 1.8f - 1e-6f : 0.16f - 1e-6f);
                EXPECT_LE (m.dur[k], slow ? 3.0f + 1e-6f : 0.4f + 1e-6f);
            }
        }

    // A cap below the usual minimum of three shortens the phrase, and a zero or negative cap
    // leaves it empty.
    EXPECT_EQ (Game::mkMotif (7, false, 0).count, 0);
    EXPECT_EQ (Game::mkMotif (7, false, -4).count, 0);
    EXPECT_EQ (Game::mkMotif (7, false, 2).count, 2);
}

namespace
{
    struct Scheduled { double time; int kind, note, program; float velocity, duration; };

    // Copies the queue in the order it was filled, not sorted by time, and checks on the way that
    // each entry has type 1 and an empty note handle.
    std::vector<Scheduled> scheduled (const Game& g)
    {
        std::vector<Scheduled> out;
        for (const auto& e : g.events)
        {
            EXPECT_EQ (e.type, 1);
            EXPECT_TRUE (e.handle.isEmpty());
            out.push_back ({ e.time, e.kind, e.note, e.program, e.velocity, e.duration });
        }
        return out;
    }

    std::vector<int> notesOf (const std::vector<Scheduled>& s)
    {
        std::vector<int> out;
        for (const auto& e : s)
            out.push_back (e.note);
        return out;
    }

    Game::Motif motif (std::vector<int> steps, std::vector<float> durs)
    {
        Game::Motif m;
        m.count = (int) steps.size();
        for (size_t i = 0; i < steps.size(); ++i)
        {
            m.step[i] = steps[i];
            m.dur[i] = durs[i];
        }
        return m;
    }
}

// d ionian at a degree-0 zone (d major 9): three entries anchor on the seventh, c#.
TEST (HarmonyMotifs, PlayWalksTheScaleFromTheAnchorTone)
{
    auto g = harmonytest::makeGame();
    g->time = 20.0;
    ASSERT_EQ (g->zoneDeg (g->x, g->z), 0);

    // Steps add up along the scale: from c# 61, 0 stays, 1 goes to d 62, and 2 goes on past e to
    // f# 66.
    const auto m = motif ({ 0, 1, 2 }, { 0.16f, 0.24f, 0.32f });
    g->motifPlay (6, &m, nullptr, 67, 0.45f, 0.1f, 1.5f, 12);

    const auto s = scheduled (*g);
    ASSERT_EQ (s.size(), 3u);
    EXPECT_EQ (notesOf (s), (std::vector<int> { 61, 62, 66 }));

    // After the 0.1 delay, each start is the one before plus that note's duration times the 1.5
    // stretch: 0.16 x 1.5 = 0.24. A note lasts 1.3 times its slot, here 0.312, so neighbours
    // overlap.
    const double starts[] = { 20.1, 20.1 + 0.24, 20.1 + 0.24 + 0.36 };
    const float lengths[] = { 0.16f * 1.5f * 1.3f, 0.24f * 1.5f * 1.3f, 0.32f * 1.5f * 1.3f };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (s[i].time, starts[i], 1e-5);
        EXPECT_NEAR (s[i].duration, lengths[i], 1e-5f);
        EXPECT_EQ (s[i].kind, 6);
        EXPECT_EQ (s[i].program, 12);
        EXPECT_FLOAT_EQ (s[i].velocity, 0.45f);
    }
}

TEST (HarmonyMotifs, AnchorToneFollowsTheTotalCount)
{
    auto g = harmonytest::makeGame();
    const auto one = motif ({ 0 }, { 0.2f });
    const auto two = motif ({ 0, 0 }, { 0.2f, 0.2f });
    const auto three = motif ({ 0, 0, 0 }, { 0.2f, 0.2f, 0.2f });
    const auto four = motif ({ 0, 0, 0, 0 }, { 0.2f, 0.2f, 0.2f, 0.2f });

    // d major 9 near 67: root d 62, third f# 66, fifth a 69, seventh c# 61.
    struct Case { const Game::Motif* a; const Game::Motif* b; int first; };
    // The combined count modulo 4 picks root, third, fifth or seventh for 0, 1, 2 or 3: one plus
    // four entries make 5, so the third, 66. The seventh c# lies six from 67 both as 61 and as 73,
    // and the lower wins.
    const Case cases[] = {
        { &four, nullptr, 62 }, { &one, nullptr, 66 }, { &two, nullptr, 69 }, { &three, nullptr, 61 },
        { &two, &two, 62 }, { &one, &four, 66 }, { nullptr, &two, 69 }, { &three, &four, 61 },
    };

    for (const auto& k : cases)
    {
        g->events.clear();
        g->motifPlay (5, k.a, k.b, 67, 0.3f, 0.0f, 1.0f, -1);
        const auto s = scheduled (*g);
        ASSERT_FALSE (s.empty());
        EXPECT_EQ (s.front().note, k.first);
        EXPECT_EQ (s.size(), (size_t) ((k.a ? k.a->count : 0) + (k.b ? k.b->count : 0)));
    }
}

TEST (HarmonyMotifs, SecondMotifFollowsTheFirstAndStepsClampAtTheScaleEnds)
{
    auto g = harmonytest::makeGame();
    const auto up = motif ({ 0, 100, 1 }, { 0.1f, 0.1f, 0.1f });
    const auto down = motif ({ -1000, -1, INT_MIN, 2 }, { 0.2f, 0.2f, 0.2f, 0.2f });

    // Seven entries anchor on the seventh: c# 61. d ionian spans c# 25 .. b 107.
    g->motifPlay (4, &up, &down, 67, 0.5f, 0.0f, 1.0f, -1);
    const auto s = scheduled (*g);
    // Later steps build on the clamped place: after INT_MIN leaves the phrase at 25, a step of 2
    // reaches 28. Had the overshoot been carried along, that last note would still be 25.
    EXPECT_EQ (notesOf (s), (std::vector<int> { 61, 107, 107, 25, 25, 25, 28 }));
    for (size_t i = 1; i < s.size(); ++i)
        EXPECT_GT (s[i].time, s[i - 1].time);
    EXPECT_NEAR (s.back().time - s.front().time, 0.3 + 0.6, 1e-5);
}

TEST (HarmonyMotifs, NothingIsScheduledWithoutEntriesOrRoom)
{
    auto g = harmonytest::makeGame();
    const Game::Motif empty;
    const auto m = motif ({ 0, 1, 1 }, { 0.2f, 0.2f, 0.2f });

    g->motifPlay (6, &empty, nullptr, 67, 0.5f, 0.0f, 1.0f, -1);
    g->motifPlay (6, nullptr, nullptr, 67, 0.5f, 0.0f, 1.0f, -1);
    g->motifPlay (6, &empty, &empty, 67, 0.5f, 0.0f, 1.0f, -1);
    EXPECT_TRUE (g->events.empty());

    // No scale note at or above the aligned start.
    g->motifPlay (6, &m, nullptr, 118, 0.5f, 0.0f, 1.0f, -1);
    // Three entries anchor on c#, and the c# nearest 118 is 121, above the top scale note b 107.
    EXPECT_TRUE (g->events.empty());

    // A full queue drops every entry and keeps its reserved size.
    const size_t capacity = g->events.capacity();
    // Filling just up to the capacity doesn't reallocate, so the capacity compared below is still
    // the one from before.
    while (g->events.size() < capacity)
        g->events.push_back (Game::Event { 1e9, 0, 0, 0, -1, 0.0f, 0.0f, skerrows::NoteHandle() });
    g->motifPlay (6, &m, nullptr, 67, 0.5f, 0.0f, 1.0f, -1);
    EXPECT_EQ (g->events.size(), capacity);
    EXPECT_EQ (g->events.capacity(), capacity);

    // Room for one: the first entry gets it, the later ones are dropped.
    g->events.pop_back();
    g->motifPlay (6, &m, nullptr, 67, 0.5f, 0.0f, 1.0f, -1);
    EXPECT_EQ (g->events.size(), capacity);
    EXPECT_EQ (g->events.back().type, 1);
}

TEST (HarmonyMotifs, ScheduledNotesSoundOnTheModeScale)
{
    auto g = harmonytest::makeGame();

    for (int mode = 0; mode < 7; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            g->mode = mode;
            g->tonic = tonic;
            g->events.clear();
            for (int seed = 0; seed < 40; ++seed)
            {
                const auto m = Game::mkMotif (seed, seed % 2 == 0);
                g->motifPlay (5, &m, nullptr, 30 + 2 * seed, 0.3f, 0.0f, 1.0f, -1);
            }

            // Targets run from 30 to 108, so a high one can anchor above 107 and add nothing; only
            // the batch as a whole has to be non-empty.
            ASSERT_FALSE (g->events.empty());
            for (const auto& e : g->events)
            {
                const int pc = ((e.note - tonic) % 12 + 12) % 12;
                EXPECT_NE (std::find (std::begin (skerrows::kBirds[mode].scale), std::end (skerrows::kBirds[mode].scale), pc),
                           std::end (skerrows::kBirds[mode].scale));
                EXPECT_GE (e.note, 24);
                EXPECT_LE (e.note, 107);
            }
        }
}
