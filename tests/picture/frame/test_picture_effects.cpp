/*
 * Drives the per-frame picture effects with snapshots made by hand, without a window, and checks
 * the EffectState they leave behind. The state carries over from call to call, and an effect that
 * starts on a change needs two frames: one that teaches the state what is current, then one whose
 * snapshot differs. New splashes and puffs are found through the next-slot indexes of their rings.
 * Other tests call a single step, such as the camera smoothing or the bolt, on a state of their
 * own and compare it with worked numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "picture/frame/EffectState.h"

namespace
{

using namespace skerrows;

constexpr double frameSeconds = 1.0 / 60.0;

/** A player over open sea at time t, above water. */
Snapshot at (double t)
{
    // Every field not set below starts at zero: no creatures or clouds, not under water, no bird
    // being picked, no flash.
    Snapshot s {};
    s.time = t;
    s.x = 1000.0;
    s.y = 5.0;
    s.z = 2000.0;
    // Full daylight; ClimbAndFiguresEase lowers this same entry to 0.2 for its night cases.
    s.sky[3] = 1.0f;
    return s;
}

/** Runs one frame and reports how many splashes and puffs it started. */
struct Step
{
    int splashes = 0, puffs = 0;
};

// Counts by how far each ring's next slot moved. Adding the ring size before the remainder handles
// the wrap: in a ring of 3, going from slot 2 to slot 0 gives (0 - 2 + 3) % 3 = 1. A whole lap
// within one frame would read as 0.
Step run (EffectState& e, const Snapshot& s)
{
    // Seeded afresh on each call, so a frame's random draws do not depend on how many frames ran
    // before it.
    std::uint32_t random = 0x1234abcdu;
    const int splash = e.nextSplash, puff = e.nextPuff;
    effects::step (e, s, random);
    return { (e.nextSplash - splash + EffectState::numSplashes) % EffectState::numSplashes,
             (e.nextPuff - puff + EffectState::numPuffs) % EffectState::numPuffs };
}

// The next slot is the one to be written, so the newest splash sits one before it. Adding the size
// less 1 keeps the index from going negative when the next slot is 0. Call it after a splash has
// started, or it returns an unused entry.
const EffectState::Splash& lastSplash (const EffectState& e)
{
    return e.splashes[(e.nextSplash + EffectState::numSplashes - 1) % EffectState::numSplashes];
}

TEST (PictureEffects, CameraHeightSmoothing)
{
    // Near the sea the height moves 6% of the way: 2 + 0.06 x (-1 - 2) = 1.82. Otherwise 92% of
    // the last gap between smoothed and raw height is added to the new raw height: 110 + 0.92 x
    // (100 - 90) = 119.2, and 70 + 0.92 x (2 - 0) = 71.84. A gap of 80, or the unset 1.0e9, is too
    // large to carry, so the raw height is taken.
    const struct { const char* name; double smoothed, previousRaw, raw, expected; } cases[] = {
        { "unset takes the raw height", 1.0e9, 0.0, 50.0, 50.0 },
        { "near the sea eases by 0.06", 1.0, 0.0, 2.0, 1.06 },
        { "near the sea, going under", 2.0, 0.0, -1.0, 1.82 },
        { "a jump of 60 or more is not eased", 2.0, 0.0, 70.0, 71.84 },
        { "in the air the last move carries on", 100.0, 90.0, 110.0, 119.2 },
        { "a still camera takes the raw height", 100.0, 100.0, 110.0, 110.0 },
        { "a carried move above 60 is dropped", 100.0, 20.0, 110.0, 110.0 },
    };

    for (const auto& c : cases)
    {
        EffectState e;
        e.smoothHeight = c.smoothed;
        e.rawHeight = c.previousRaw;
        EXPECT_NEAR (effects::smoothCameraHeight (e, c.raw), c.expected, 1.0e-9) << c.name;
        EXPECT_NEAR (e.smoothHeight, c.expected, 1.0e-9) << c.name;
        // The raw height is stored unsmoothed, because the next frame measures its gap from it.
        EXPECT_EQ (e.rawHeight, c.raw) << c.name;
    }
}

TEST (PictureEffects, DivingInSplashesStartsTheBubblesAndPuffsForTwelveTenthsOfASecond)
{
    EffectState e;
    double t = 10.0;
    run (e, at (t));   // the first frame only learns the state

    t += frameSeconds;
    auto s = at (t);
    s.underwater = 1;
    s.y = -0.2;
    const auto first = run (e, s);

    EXPECT_EQ (first.splashes, 1);
    EXPECT_FLOAT_EQ (lastSplash (e).size, 0.45f);
    EXPECT_EQ (lastSplash (e).x, s.x);
    EXPECT_EQ (lastSplash (e).start, t);
    EXPECT_EQ (e.bubbles.start, t);
    // The trail starts at -0.3 although the player is only 0.2 under; at 3.0 under, the deep dive
    // test expects the player's own height.
    EXPECT_EQ (e.bubbles.y, -0.3);
    EXPECT_EQ (first.puffs, 1);

    // Puffs every 0.11 s while within 1.2 s of the dive: frames 7, 14, ... 70 after it.
    const double dive = t;
    // The puff of the dive frame counts too. Six frames are 0.1 s, short of 0.11, so the next
    // comes after seven; frame 70 is at 1.167 s and frame 77 at 1.283 s, past the limit. That
    // makes 1 + 10 = 11.
    int puffs = first.puffs;

    // 150 frames are 2.5 s, long enough to catch a puff that comes after the limit.
    for (int i = 1; i <= 150; ++i)
    {
        // Taken from the frame number and not summed up, so rounding errors do not pile up and
        // shift the frame a puff falls on.
        s = at (dive + i * frameSeconds);
        s.underwater = 1;
        s.y = -0.2;
        const auto step = run (e, s);
        EXPECT_EQ (step.splashes, 0);
        puffs += step.puffs;

        if (step.puffs != 0)
        {
            EXPECT_LT (s.time - dive, 1.2) << "frame " << i;
        }
    }

    EXPECT_EQ (puffs, 11);

    // Coming out: one splash of 0.75, no puff.
    s = at (dive + 151 * frameSeconds);
    const auto out = run (e, s);
    EXPECT_EQ (out.splashes, 1);
    EXPECT_EQ (out.puffs, 0);
    EXPECT_FLOAT_EQ (lastSplash (e).size, 0.75f);
}

TEST (PictureEffects, DeepDivesRestartTheBubbleTrailAtThePlayer)
{
    EffectState e;
    run (e, at (10.0));
    auto s = at (10.0 + frameSeconds);
    s.underwater = 1;
    s.y = -3.0;
    run (e, s);
    const double started = e.bubbles.start;

    for (int i = 2; i < 200; ++i)
    {
        s.time = 10.0 + i * frameSeconds;
        run (e, s);
    }

    // The loop goes on for 3.3 s after the dive, so the trail has time to run out and start again.
    // The test asks for a start more than 1.6 s later, not for an exact time.
    EXPECT_GT (e.bubbles.start, started + 1.6);
    EXPECT_EQ (e.bubbles.y, -3.0);
}

TEST (PictureEffects, NoSplashWhilePickingOrOnTheFirstFrame)
{
    const struct { const char* name; bool firstFrame; std::uint8_t pick; int splashes; } cases[] = {
        { "entering the water", false, 0, 1 },
        { "while a bird is picked", false, 1, 0 },
        { "on the very first frame", true, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EffectState e;

        // Without this frame the state has no earlier value to compare with, so being under water
        // is not taken as a crossing.
        if (! c.firstFrame)
            run (e, at (10.0));

        auto s = at (10.0 + frameSeconds);
        // The height stays at 5.0, so the splash of the first case comes from the flag and not
        // from the height.
        s.underwater = 1;
        s.pickState = c.pick;
        EXPECT_EQ (run (e, s).splashes, c.splashes) << c.name;
        EXPECT_EQ (e.wasUnderwater, 1) << c.name;   // the flag follows even without a splash
    }
}

TEST (PictureEffects, TimeGoingBackClearsEverythingRunning)
{
    EffectState e;
    run (e, at (500.0));
    auto s = at (500.0 + frameSeconds);
    s.underwater = 1;
    run (e, s);
    e.leaps[0].start = 499.0;
    // Makes sure something was running; otherwise the checks below would pass on a state that had
    // never started a splash.
    ASSERT_GT (e.splashes[0].start, 0.0);

    s = at (20.0);   // an older world was loaded
    // Still under water as in the frame before, so no crossing starts a new splash in the frame
    // that clears the old ones.
    s.underwater = 1;
    run (e, s);

    for (const auto& splash : e.splashes)
        EXPECT_EQ (splash.start, EffectState::longAgo);

    for (const auto& puff : e.puffs)
        EXPECT_EQ (puff.start, EffectState::longAgo);

    for (const auto& leap : e.leaps)
        EXPECT_EQ (leap.start, EffectState::longAgo);

    EXPECT_EQ (e.bubbles.start, EffectState::longAgo);
    EXPECT_EQ (e.diveTime, EffectState::longAgo);
    EXPECT_EQ (e.lastPuffTime, EffectState::longAgo);
    EXPECT_EQ (e.previousTime, 20.0);
}

TEST (PictureEffects, WhaleLeapsSplashTwiceAndWaitSixSeconds)
{
    EffectState e;
    // In the creature's values 0.5 is the direction used for the second splash below, phase
    // follows it, and the next 0 is the kind treated as a whale.
    auto whaleAt = [] (double t, float phase, std::uint8_t underwater = 0)
    {
        auto s = at (t);
        s.underwater = underwater;
        s.creatureCount = 1;
        s.creatures[0] = { 300.0f, -45.0f, 400.0f, 0.5f, phase, 0, 1 };
        return s;
    };

    // The first sight of a whale just records its kind and phase; a leap needs a jump from a known
    // phase.
    run (e, whaleAt (100.0, 0.0f));
    EXPECT_EQ (e.leaps[0].kind, 0);
    EXPECT_EQ (e.leaps[0].start, EffectState::longAgo);

    // The phase jumps by more than 0.3: a leap starts now.
    run (e, whaleAt (100.0 + frameSeconds, 0.5f));
    const double leap = e.leaps[0].start;
    EXPECT_EQ (leap, 100.0 + frameSeconds);

    std::vector<std::pair<double, EffectState::Splash>> splashes;
    float phase = 0.5f;

    // Runs to nearly 11 s. The second leap, six seconds after the first, has its last splash at
    // about 9.3 s, while a third could not start before 12 s, so exactly four splashes fit.
    for (int i = 2; i < 60 * 11; ++i)
    {
        phase += 0.5f;   // would start a new leap every frame if nothing held it back
        const auto s = whaleAt (100.0 + i * frameSeconds, phase);

        if (run (e, s).splashes != 0)
            splashes.push_back ({ s.time - leap, lastSplash (e) });
    }

    ASSERT_EQ (splashes.size(), 4u);   // two for this leap, two for the one six seconds later
    EXPECT_GE (splashes[0].first, 0.35);
    // A splash starts on the first frame at or after its moment, so it may be up to one frame
    // late.
    EXPECT_LE (splashes[0].first, 0.35 + frameSeconds + 1.0e-9);
    EXPECT_FLOAT_EQ (splashes[0].second.size, 1.4f);
    EXPECT_FLOAT_EQ ((float) splashes[0].second.x, 300.0f);
    EXPECT_GE (splashes[1].first, 3.3);
    EXPECT_LE (splashes[1].first, 3.3 + frameSeconds + 1.0e-9);
    EXPECT_FLOAT_EQ (splashes[1].second.size, 1.9f);
    // The second splash lies 4.5 further along the whale's direction: 300 + 4.5 x cos 0.5 = 303.95
    // and 400 + 4.5 x sin 0.5 = 402.16.
    EXPECT_NEAR (splashes[1].second.x, 300.0 + 4.5 * std::cos (0.5f), 1.0e-4);
    EXPECT_NEAR (splashes[1].second.z, 400.0 + 4.5 * std::sin (0.5f), 1.0e-4);
    EXPECT_GT (splashes[2].first, 6.0 + 0.35);

    // Under water no leap starts.
    EffectState below;
    run (below, whaleAt (100.0, 0.0f, 1));
    run (below, whaleAt (100.0 + frameSeconds, 0.5f, 1));
    EXPECT_EQ (below.leaps[0].start, EffectState::longAgo);
}

TEST (PictureEffects, ACreatureOfAnotherKindOrAnEmptySlotForgetsTheLeap)
{
    EffectState e;
    auto s = at (100.0);
    s.creatureCount = 2;
    s.creatures[0] = { 0, 0, 0, 0, 0.2f, 0, 1 };
    s.creatures[1] = { 0, 0, 0, 0, 0.7f, 3, 1 };
    run (e, s);
    EXPECT_EQ (e.leaps[1].kind, 3);
    EXPECT_FLOAT_EQ (e.leaps[1].phase, 0.0f);   // only whales keep a phase
    EXPECT_FLOAT_EQ (e.leaps[0].phase, 0.2f);

    s.time += frameSeconds;
    // Creature 1 is still in the array, but it now lies past the count and must be treated as an
    // empty slot.
    s.creatureCount = 1;
    run (e, s);
    EXPECT_EQ (e.leaps[1].kind, -1);
    EXPECT_EQ (e.leaps[1].start, EffectState::longAgo);
}

TEST (PictureEffects, WeatherPicksNearestFirst)
{
    auto s = at (10.0);
    // Kind 1 goes to the fog list, kinds 0 and 2 share the cloud list, and kind 2 is also a storm.
    // The lists hold indexes into the snapshot's cells, not copies.
    const struct { float distance; std::uint8_t kind; } cells[] = {
        { 900, 0 }, { 100, 1 }, { 300, 2 }, { 200, 1 }, { 50, 1 }, { 60, 1 },
        { 700, 0 }, { 250, 2 }, { 800, 0 }, { 400, 0 },
    };
    s.cloudCount = 10;

    for (int i = 0; i < 10; ++i)
    {
        s.clouds[i].distance = cells[i].distance;
        s.clouds[i].kind = cells[i].kind;
    }

    EffectState e;
    effects::pickWeather (e, s);
    ASSERT_EQ (e.fogCount, 3);
    EXPECT_EQ (e.fogs[0], 4);   // 50
    EXPECT_EQ (e.fogs[1], 5);   // 60
    EXPECT_EQ (e.fogs[2], 1);   // 100; the fourth fog (200) finds the list full
    ASSERT_EQ (e.cloudCount, 6);
    const int clouds[6] = { 7, 2, 9, 6, 8, 0 };   // 250, 300, 400, 700, 800, 900

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (e.clouds[i], clouds[i]) << i;

    EXPECT_EQ (e.storm, 7);   // the nearest storm

    s.underwater = 1;
    effects::pickWeather (e, s);
    EXPECT_EQ (e.cloudCount, 0);
    EXPECT_EQ (e.fogCount, 0);
    EXPECT_EQ (e.storm, -1);

    // Equal and unordered (NaN) distances still give a list within bounds.
    s.underwater = 0;

    for (auto& cell : s.clouds)
        cell.distance = std::nanf ("");

    effects::pickWeather (e, s);
    // Which cells are picked is left open, since NaN has no order. The total is fixed: six of
    // kinds 0 and 2, and three of the four fogs.
    EXPECT_EQ (e.cloudCount + e.fogCount, 9);
}

TEST (PictureEffects, TheBoltMovesOnlyWhenTheFlashRisesByMoreThanThreeTenths)
{
    std::uint32_t random = 0x1234abcdu;
    std::uint32_t twin = 0x1234abcdu;
    // Repeats the generator's steps beside the real one. The low 16 bits give a value from 0 up to
    // but not including 1, which becomes -0.35 up to but not including 0.35. The order matters: x
    // takes the first draw, y the second.
    auto draw = [&twin]
    {
        twin ^= twin << 13;
        twin ^= twin >> 17;
        twin ^= twin << 5;
        return ((float) (twin & 0xffffu) / 65536.0f - 0.5f) * 0.7f;
    };

    // Each rise is measured from the frame before: 0.2 to 0.6 moves the bolt, 0.5 to 0.75 does
    // not, and a flash held at 0.31 moves it once.
    const struct { float flash; bool moves; } sequence[] = {
        { 0.0f, false }, { 0.2f, false }, { 0.6f, true }, { 1.0f, true }, { 0.9f, false },
        { 0.5f, false }, { 0.75f, false }, { 0.0f, false }, { 0.31f, true }, { 0.31f, false },
    };

    EffectState e;

    for (const auto& f : sequence)
    {
        const float x = e.boltX, y = e.boltY;
        effects::stepBolt (e, f.flash, random);

        if (f.moves)
        {
            const float a = draw();
            const float b = draw();
            EXPECT_FLOAT_EQ (e.boltX, a) << f.flash;
            EXPECT_FLOAT_EQ (e.boltY, b) << f.flash;
        }
        else
        {
            EXPECT_EQ (e.boltX, x) << f.flash;
            EXPECT_EQ (e.boltY, y) << f.flash;
        }

        EXPECT_GE (e.boltX, -0.35f);
        EXPECT_LT (e.boltX, 0.35f);
        EXPECT_EQ (e.lastFlash, f.flash);
    }

    // Equal generators at the end show that the frames which left the bolt alone used up no random
    // numbers.
    EXPECT_EQ (random, twin);
}

TEST (PictureEffects, ClimbAndFiguresEase)
{
    // Each value is one step away from zero. A climb of 11 and a dive of 40 give the same size,
    // 0.08, so the speed is limited before it is eased.
    const struct { const char* name; std::uint8_t onLand, underwater; float climb, daylight, easedClimb, figureFade; } cases[] = {
        { "climbing in the air", 0, 0, 11.0f, 1.0f, 0.08f, 0.0f },
        { "diving fast", 0, 0, -40.0f, 1.0f, -0.08f, 0.0f },
        { "on land", 1, 0, 11.0f, 1.0f, 0.0f, 0.0f },
        { "at night", 0, 0, 0.0f, 0.2f, 0.0f, 0.02f },
        { "at night under water", 0, 1, 5.0f, 0.2f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EffectState e;
        auto s = at (10.0);
        s.onLand = c.onLand;
        s.underwater = c.underwater;
        s.climb = c.climb;
        s.sky[3] = c.daylight;
        effects::stepEasing (e, s);
        EXPECT_FLOAT_EQ (e.easedClimb, c.easedClimb) << c.name;
        EXPECT_FLOAT_EQ (e.figureFade, c.figureFade) << c.name;
    }
}

} // namespace
