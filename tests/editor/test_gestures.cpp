/*
 * Drives Gestures with scripted presses, releases and ticks, checks the counters and flags it
 * leaves in GameInput, then checks HintFade step by step. Most scripts are rows of data: one
 * function plays a row against a fresh Gestures, and a parameterised test compares the results at
 * two starting clock values. Cases that need a state change in mid-hold, or that look at other
 * fields, call Gestures directly. Times are passed in as plain numbers, so nothing here waits on a
 * real clock.
 */
#include "editor/play/Gestures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using skerrows::Gestures;
using skerrows::GameInput;

namespace
{
    /** One step of a gesture script: a press, a release, or an editor-timer tick at a time
        in milliseconds, with the pointer height for presses (y is -1 at the top). */
    struct Step
    {
        // A tick step has no call of its own: it only lets the timer run on to its time. A
        // skipPress is a press whose second argument is true.
        enum Kind { press, release, tick, skipPress } kind;
        // Counted from the start of the script, before the base is added. Steps must be in time
        // order, because the script's clock only moves forward.
        std::uint32_t at;
        float y = -0.5f;
    };

    // The table fills this by position, so the order of the fields matters: { 0, 0, 0, 1, 1 } is a
    // long hold with the pointer still down and no clicks.
    struct Counts
    {
        int sing = 0, fly = 0, pick = 0;
        // States at the end of the script, not totals: a release puts both back to 0.
        int longHold = 0, pointerDown = 0;
    };

    struct Case
    {
        const char* name;
        bool onLand;
        bool pickMode;
        bool paused;
        std::vector<Step> steps;
        Counts expected;
        // Rows that leave this out also check that no hint was marked as seen.
        int hintsSeen = 0;
    };

    /** Runs the script, ticking the editor timer every 33 ms in between the given steps
        as the editor would, starting at base (so the counter's wrap can be tested). */
    Counts run (const Case& c, std::uint32_t base, GameInput& in)
    {
        Gestures g (in);
        g.flyable = c.onLand;
        g.pickMode = c.pickMode;
        g.pausedShown = c.paused;

        // Kept across the steps, so the 33 ms beat runs on evenly whatever times the steps have.
        std::uint32_t clock = 0;
        auto tickUntil = [&] (std::uint32_t t)
        {
            // Ticks fall on multiples of 33. After a press at 1000, a script ending at 1140 has
            // its last tick at 1122, 122 ms into the hold; one ending at 1200 also ticks at 1155,
            // which is past the 151 ms limit.
            for (; clock + 33 <= t; clock += 33)
                g.tick (base + clock + 33);
        };

        for (const auto& s : c.steps)
        {
            // Ticks due by the step's time come first, even one at exactly that time.
            tickUntil (s.at);
            switch (s.kind)
            {
                // The height is stored before the call because press() is given no position; the
                // two double-click rows differ only in this value.
                case Step::press: in.pointerY.store (s.y); g.press (base + s.at, false); break;
                case Step::skipPress: g.press (base + s.at, true); break;
                case Step::release: g.release (base + s.at); break;
                case Step::tick: break;
            }
        }

        // Read from the caller's GameInput, which outlives g, so the caller can still check
        // hintsSeen afterwards.
        return { in.singClicks.load(), in.flyClicks.load(), in.pickClicks.load(),
                 in.longHold.load(), in.pointerDown.load() };
    }

    const std::vector<Case>& cases()
    {
        using S = Step;
        static const std::vector<Case> table = {
            { "click on land sings after the double-click wait", true, false, false,
              { { S::press, 1000 }, { S::release, 1100 }, { S::tick, 1600 } }, { 1, 0, 0, 0, 0 } },
            { "click on land has not sung before its deadline", true, false, false,
              { { S::press, 1000 }, { S::release, 1100 }, { S::tick, 1480 } }, { 0, 0, 0, 0, 0 } },
            { "release after 220 ms is a hold only", true, false, false,
              { { S::press, 1000 }, { S::release, 1220 }, { S::tick, 2000 } }, { 0, 0, 0, 0, 0 } },
            { "release at 219 ms is still a click", true, false, false,
              { { S::press, 1000 }, { S::release, 1219 }, { S::tick, 2000 } }, { 1, 0, 0, 0, 0 } },
            { "holding past 151 ms sets the long hold", true, false, false,
              { { S::press, 1000 }, { S::tick, 1200 } }, { 0, 0, 0, 1, 1 } },
            { "a hold under 151 ms is no long hold", true, false, false,
              { { S::press, 1000 }, { S::tick, 1140 } }, { 0, 0, 0, 0, 1 } },
            { "release ends the long hold and the press", true, false, false,
              { { S::press, 1000 }, { S::tick, 1300 }, { S::release, 1400 } }, { 0, 0, 0, 0, 0 } },
            { "double click on the sky takes off and does not sing", true, false, false,
              { { S::press, 1000, -0.5f }, { S::release, 1050 }, { S::press, 1300, -0.5f }, { S::release, 1350 },
                { S::tick, 2500 } }, { 0, 1, 0, 0, 0 } },
            { "double click lower down does nothing at all", true, false, false,
              { { S::press, 1000, 0.5f }, { S::release, 1050 }, { S::press, 1300, 0.5f }, { S::release, 1350 },
                { S::tick, 2500 } }, { 0, 0, 0, 0, 0 } },
            { "second click after 379 ms is a new single click in place of the first", true, false, false,
              { { S::press, 1000 }, { S::release, 1050 }, { S::press, 1400 }, { S::release, 1430 },
                { S::tick, 2500 } }, { 1, 0, 0, 0, 0 } },
            { "a click after the first has sung is a new single click", true, false, false,
              { { S::press, 1000 }, { S::release, 1050 }, { S::press, 1500 }, { S::release, 1530 },
                { S::tick, 2500 } }, { 2, 0, 0, 0, 0 } },
            { "in flight a click sings at the next tick", false, false, false,
              { { S::press, 1000 }, { S::release, 1050 }, { S::tick, 1100 } }, { 1, 0, 0, 0, 0 } },
            { "in flight a second click is a double: no sing, no fly; a third sings", false, false, false,
              { { S::press, 1000 }, { S::release, 1050 }, { S::tick, 1100 },
                { S::press, 1200, -0.9f }, { S::release, 1250 }, { S::tick, 1700 },
                { S::press, 1800 }, { S::release, 1850 }, { S::tick, 1900 } }, { 2, 0, 0, 0, 0 } },
            { "a press while picking sends one pick and no hold", true, true, false,
              { { S::press, 1000 }, { S::tick, 1300 }, { S::release, 1350 }, { S::tick, 2000 } }, { 0, 0, 1, 0, 0 } },
            { "a press on a live skip learns every hint and holds nothing", true, false, false,
              { { S::skipPress, 1000 }, { S::tick, 1300 }, { S::release, 1350 }, { S::tick, 2000 } },
              { 0, 0, 0, 0, 0 }, 15 },
            { "presses while paused do nothing", true, false, true,
              { { S::press, 1000 }, { S::tick, 1300 }, { S::release, 1350 }, { S::tick, 2000 } }, { 0, 0, 0, 0, 0 } },
        };
        return table;
    }
}

// The parameter is the base of the clock. 0xFFFFFA00 lies 1536 ms before the wrap, so a script
// running to 2000 crosses it while shorter ones end before it.
class GestureTable : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P (GestureTable, EachScriptGivesItsCounters)
{
    for (const auto& c : cases())
    {
        // Fresh for each row, as the counters would otherwise add up from one row to the next.
        GameInput in;
        const auto got = run (c, GetParam(), in);
        SCOPED_TRACE (c.name);
        EXPECT_EQ (got.sing, c.expected.sing);
        EXPECT_EQ (got.fly, c.expected.fly);
        EXPECT_EQ (got.pick, c.expected.pick);
        EXPECT_EQ (got.longHold, c.expected.longHold);
        EXPECT_EQ (got.pointerDown, c.expected.pointerDown);
        EXPECT_EQ (in.hintsSeen.load(), c.hintsSeen);
    }
}

// From a counter near its start, and across the 32-bit wrap in the middle of the scripts.
INSTANTIATE_TEST_SUITE_P (Clock, GestureTable, ::testing::Values (0u, 0xFFFFFA00u));

TEST (Gestures, PickTakesThePointerWhereThePressWas)
{
    GameInput in;
    Gestures g (in);
    g.pickMode = true;
    in.pointerX.store (0.25f);
    in.pointerY.store (-0.75f);
    EXPECT_EQ (g.press (5000, false), Gestures::Press::pick);
    EXPECT_FLOAT_EQ (in.pickX.load(), 0.25f);
    EXPECT_FLOAT_EQ (in.pickY.load(), -0.75f);
    EXPECT_FALSE (g.held);
}

TEST (Gestures, ReleasePointerCancelsThePendingSingAndTheHold)
{
    GameInput in;
    Gestures g (in);
    g.press (1000, false);
    g.release (1050);
    // A second after the first press, so too late for a double click.
    g.press (2000, false);
    // 200 ms into the hold, past the 151 ms limit, so there is a long hold to cancel.
    g.tick (2200);
    ASSERT_EQ (in.longHold.load(), 1);
    g.releasePointer();
    // Runs well past the double-click wait, so a sing left pending would show up.
    for (std::uint32_t t = 2233; t < 4000; t += 33)
        g.tick (t);
    EXPECT_EQ (in.singClicks.load(), 1);  // the first click sang before; nothing more
    EXPECT_EQ (in.pointerDown.load(), 0);
    EXPECT_EQ (in.longHold.load(), 0);
    g.release (4010);
    EXPECT_EQ (in.singClicks.load(), 1);  // the late release of an ended hold is no click
}

TEST (Gestures, ReleaseWhilePausedStillClearsThePointer)
{
    GameInput in;
    Gestures g (in);
    g.press (1000, false);
    g.tick (1200);
    g.pausedShown = true;
    // Held for 210 ms, which is under the 220 ms limit and would count as a click if not paused.
    g.release (1210);
    EXPECT_EQ (in.pointerDown.load(), 0);
    EXPECT_EQ (in.longHold.load(), 0);
    for (std::uint32_t t = 1243; t < 3000; t += 33)
        g.tick (t);
    EXPECT_EQ (in.singClicks.load(), 0);
}

TEST (HintFade, FadesInOver24TicksAndOutOver15)
{
    skerrows::HintFade f;
    int ticks = 0;
    // The first tick sees a new target: the (empty) old hint finishes fading at once.
    f.step (1);
    EXPECT_EQ (f.hintIndex, 1);
    // The cap of 100 ends the loop if the fade never completes.
    while (f.hintAlpha < 1.0f && ticks < 100)
    {
        f.step (1);
        ++ticks;
    }
    EXPECT_EQ (ticks, 24);
    EXPECT_TRUE (f.skipLive());

    ticks = 0;
    // The index turns to -1 on the same step that brings the alpha to 0, so this counts the whole
    // fade.
    while (f.hintIndex != -1 && ticks < 100)
    {
        f.step (-1);
        ++ticks;
    }
    EXPECT_EQ (ticks, 15);
    EXPECT_FLOAT_EQ (f.hintAlpha, 0.0f);
    // The link kept fading in while the old hint faded out, then falls by 1/15 a tick.
    const float skip = f.skipAlpha;
    f.step (-1);
    EXPECT_NEAR (f.skipAlpha, skip - 1.0f / 15.0f, 1e-6f);
    EXPECT_FALSE (f.step (-1) && f.skipAlpha < 0.0f);
}

TEST (HintFade, ChangingHintFadesTheOldOutBeforeTheNewComesIn)
{
    skerrows::HintFade f;
    // More than the 25 steps needed: one to take up the hint and 24 to fade it in.
    for (int i = 0; i < 30; ++i)
        f.step (0);
    ASSERT_FLOAT_EQ (f.hintAlpha, 1.0f);
    for (int i = 0; i < 14; ++i)
    {
        f.step (2);
        EXPECT_EQ (f.hintIndex, 0) << i;
    }
    // The 15th step ends the old fade and swaps the index, with the new hint still at alpha 0.
    f.step (2);
    EXPECT_EQ (f.hintIndex, 2);
    EXPECT_FLOAT_EQ (f.hintAlpha, 0.0f);
}
