/*
 * Checks the calculations behind a frame that need no GL context: sizes and areas in pixels,
 * rounding, depth greys, the bolt's path, the warp, and the preparation of shader text and
 * snapshot data. Nearly every test is a table of inputs with worked results, chosen around the
 * limits where a rule changes. Two rules recur: halves round away from zero, and numbers from a
 * snapshot are held within their arrays before they are used as counts or indexes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Picture.h"
#include "picture/frame/FrameGeometry.h"
#include "picture/frame/FrameInputs.h"
#include "world/Skerrows.h"

namespace
{

using namespace skerrows;

struct PassCase
{
    int quality, width, height;
    frame::Size expected;
};

TEST (PictureFrame, WorldPassSizePerQualityAndArea)
{
    // The height is limited to 330 at quality 0 and below, and to 460 from 1 up; the width shrinks
    // in the same proportion and small areas are not enlarged. For the first row 750 x 330 / 672 =
    // 368.3 gives 368. In the 3-pixel case 0.99 would round to 1 and is raised to 2.
    const PassCase cases[] = {
        { 0, 750, 672, { 368, 330 } },    // the default 784-pixel window
        { 1, 750, 672, { 513, 460 } },
        { 0, 1117, 1000, { 369, 330 } },  // a 1000-pixel-high area
        { 1, 1117, 1000, { 514, 460 } },
        { 0, 536, 300, { 536, 300 } },    // 300 high: full size on both qualities
        { 1, 536, 300, { 536, 300 } },
        { 2, 750, 672, { 513, 460 } },    // anything from 1 up is high
        { -1, 750, 672, { 368, 330 } },
        { 1, 8, 8, { 8, 8 } },
        { 0, 3, 1000, { 2, 330 } },       // at least 2 pixels wide
        { 1, 5, 920, { 3, 460 } },        // 2.5 rounds away from zero, not to even
        { 1, 1001, 920, { 501, 460 } },   // 500.5 likewise
    };

    for (const auto& c : cases)
        EXPECT_EQ (frame::passSizeFor (c.quality, c.width, c.height), c.expected)
            << "quality " << c.quality << ", area " << c.width << " x " << c.height;
}

struct AreaCase
{
    double renderingScale;
    int editorWidth, editorHeight;
    frame::Area expected;
};

TEST (PictureFrame, GameAreaInGlPixels)
{
    // The area is 536 by 480 at 560 wide and grows with the editor's width, then with the scale.
    // Its y counts from the bottom, as GL does: editor height less the rounded space on top less
    // the area's height. At 420 the 42 above it become 31.5, rounded to 32, and 420 - 32 - 360 =
    // 28; rounding 28.5 directly would give 29.
    const AreaCase cases[] = {
        { 1.0, 560, 560, { 12, 38, 536, 480 } },
        { 1.0, 784, 784, { 17, 53, 750, 672 } },
        { 2.0, 700, 700, { 30, 95, 1340, 1200 } },
        { 1.0, 490, 490, { 11, 33, 469, 420 } },   // 12 x 0.875 = 10.5 rounds to 11
        { 1.0, 420, 420, { 9, 28, 402, 360 } },
        { 1.5, 560, 600, { 18, 117, 804, 720 } },  // taller than wide: the area keeps its top
    };

    for (const auto& c : cases)
    {
        const auto a = frame::gameAreaFor (c.renderingScale, c.editorWidth / 560.0, c.editorHeight);
        EXPECT_EQ (a, c.expected) << c.editorWidth << " x " << c.editorHeight << " at scale " << c.renderingScale
                                  << ": got " << a.x << ", " << a.y << ", " << a.width << ", " << a.height;
    }
}

TEST (PictureFrame, OneRoundingRuleHalvesAwayFromZero)
{
    // A value that is not finite, or too large for an int like 1.0e12, gives 0, since converting
    // it would be undefined.
    const struct { double value; int expected; } cases[] = {
        { 0.5, 1 }, { 1.5, 2 }, { 2.5, 3 }, { -2.5, -3 }, { 2.4999, 2 }, { 671.5, 672 },
        { std::numeric_limits<double>::quiet_NaN(), 0 }, { std::numeric_limits<double>::infinity(), 0 }, { 1.0e12, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frame::roundPixels (c.value), c.expected) << c.value;
}

TEST (PictureFrame, DepthGreysOnTheSharedScale)
{
    // The grey follows the square root of depth x 1.05 / 2000, so near things get more of the
    // scale: 500 gives the root of 0.2625, 0.512, and 255 times that is 131. A NaN counts as
    // farthest.
    const struct { float depth; int grey; } cases[] = {
        { -1.0f, 0 }, { 0.0f, 0 }, { 500.0f, 131 }, { 2000.0f / 1.05f, 255 }, { 20000.0f, 255 },
        { std::numeric_limits<float>::quiet_NaN(), 255 },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) frame::depthGrey (c.depth), c.grey) << c.depth;
}

TEST (PictureFrame, BoltRunsSevenStepsDownToNearlyHalfTheHeight)
{
    // At 1000 wide one sideways unit is 12, and at 100 high each step drops 7. The first steps are
    // -5 units (250 to 190), -1 and +3.
    const auto p = frame::boltPath (0.0, 1000, 100);
    const float xs[8] = { 250, 190, 178, 214, 166, 166, 214, 178 };

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (p[(size_t) i][0], xs[i], 1.0e-3) << "point " << i;
        EXPECT_NEAR (p[(size_t) i][1], 7.0f * (float) i, 1.0e-3) << "point " << i;
    }

    // Any time: the start stays in the middle half, every step a whole multiple of 0.012 W
    // within five of them, and huge times stay finite.
    for (double t : { 0.4, 3.7, 512.25, 999.9, 1.0e15 })
    {
        const auto q = frame::boltPath (t, 1000, 100);
        EXPECT_GE (q[0][0], 250.0f) << t;
        EXPECT_LT (q[0][0], 750.0f) << t;
        EXPECT_NEAR (q[7][1], 49.0f, 1.0e-3) << t;

        for (size_t i = 1; i < 8; ++i)
        {
            const float steps = (q[i][0] - q[i - 1][0]) / 12.0f;
            // Whole multiples are checked with some room, because the points are floats and the
            // division by 12 is not exact.
            EXPECT_NEAR (steps, std::round (steps), 1.0e-2) << t << " step " << i;
            EXPECT_LE (std::abs (steps), 5.01f) << t << " step " << i;
        }
    }
}

TEST (PictureFrame, WarpEasesTowardItsTarget)
{
    // One step covers 4% of the way to the target, which is 1 at full space and still 0 at 0.8.
    EXPECT_FLOAT_EQ (frame::stepWarp (0.0f, false, 1.0f), 0.04f);
    EXPECT_FLOAT_EQ (frame::stepWarp (0.0f, false, 0.8f), 0.0f);
    EXPECT_FLOAT_EQ (frame::stepWarp (0.002f, false, 0.5f), 0.0f);   // below 0.002 snaps to 0
    // Plain easing toward 0 would leave 0.48 here; a NaN clears the warp at once, so it cannot
    // spread into later frames.
    EXPECT_FLOAT_EQ (frame::stepWarp (0.5f, false, std::numeric_limits<float>::quiet_NaN()), 0.0f);

    // Paused, the warp drifts away from the middle: down below 0.5, up above it.
    EXPECT_LT (frame::stepWarp (0.3f, true, 1.0f), 0.3f);
    EXPECT_GT (frame::stepWarp (0.7f, true, 0.0f), 0.7f);
    // The middle itself is a resting point, as there is no distance to grow.
    EXPECT_FLOAT_EQ (frame::stepWarp (0.5f, true, 0.0f), 0.5f);

    float warp = 0.0f;

    // After 400 steps 0.96 to the power of 400, less than a millionth, is left of the gap.
    for (int i = 0; i < 400; ++i)
        warp = frame::stepWarp (warp, false, 1.0f);

    EXPECT_NEAR (warp, 1.0f, 1.0e-4);
    EXPECT_NEAR (frame::trailAlpha (warp, false), 0.14f, 1.0e-4);   // 86% of the old frame stays
    EXPECT_FLOAT_EQ (frame::trailAlpha (warp, true), 1.0f);         // a fresh buffer has none
    EXPECT_FLOAT_EQ (frame::trailAlpha (0.0f, false), 1.0f);
}

TEST (PictureFrame, WithVersionAddsTheLineOnlyWhenMissing)
{
    // Only white space may come before a version line for it to count; one inside a comment does
    // not. Where the line is added it goes before everything else, even a leading line break.
    const struct { const char* source; const char* expected; } cases[] = {
        { "void main(){}", "#version 120\nvoid main(){}" },
        { "\nvoid main(){}", "#version 120\n\nvoid main(){}" },
        { "#version 150\nvoid main(){}", "#version 150\nvoid main(){}" },
        { "  \n\t#version 150\nx", "  \n\t#version 150\nx" },
        { "// #version 150\nx", "#version 120\n// #version 150\nx" },
        { "", "#version 120\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withVersion (c.source), juce::String (c.expected)) << c.source;
}

TEST (PictureFrame, EmbeddedShadersStartWithAnEmptyLineAndNoVersion)
{
    const Picture picture;

    for (const auto* source : { &picture.worldSource, &picture.compositeSource })
    {
        ASSERT_TRUE (source->isNotEmpty());
        EXPECT_TRUE (source->startsWith ("\n"));
        // withVersion skips the empty first line when it looks, so a version line in the source
        // would stop it from adding its own.
        EXPECT_FALSE (source->contains ("#version"));

        // JUCE's translation to GLSL 1.50 would break these words.
        for (const char* word : { "varying", "attribute", "gl_FragColorX" })
            EXPECT_FALSE (source->contains (word)) << word;
    }
}

//==============================================================================
struct CountCase
{
    const char* name;
    std::int32_t value;
    std::int32_t thingIsles, birds, creatures, clouds;
};

TEST (PictureFrame, HostileCountsAreHeldWithinTheirArrays)
{
    // 5 fits all four arrays and comes through unchanged, while 101 is past each limit and shows
    // the limit itself: 100, 24, 5 and 10.
    const CountCase cases[] = {
        { "zero", 0, 0, 0, 0, 0 },
        { "negative", -5, 0, 0, 0, 0 },
        { "lowest", std::numeric_limits<std::int32_t>::min(), 0, 0, 0, 0 },
        { "at the maximum", 5, 5, 5, 5, 5 },
        { "one past", 101, 100, 24, 5, 10 },
        { "highest", std::numeric_limits<std::int32_t>::max(), 100, 24, 5, 10 },
    };

    for (const auto& c : cases)
    {
        Snapshot s {};
        s.thingIsleCount = s.birdCount = s.creatureCount = s.cloudCount = s.padCount = c.value;
        frame::holdCounts (s);
        EXPECT_EQ (s.thingIsleCount, c.thingIsles) << c.name;
        EXPECT_EQ (s.birdCount, c.birds) << c.name;
        EXPECT_EQ (s.creatureCount, c.creatures) << c.name;
        EXPECT_EQ (s.cloudCount, c.clouds) << c.name;
        EXPECT_GE (s.padCount, 0) << c.name;
        EXPECT_LE (s.padCount, 6) << c.name;
    }
}

TEST (PictureFrame, IsleTableTakesMovedThingIslesAndIgnoresRowsOutsideIt)
{
    // Static, so that these large objects do not take up the stack.
    static Snapshot s {};
    s.thingIsleCount = 4;
    // The values are the row in the table, an unused 0, then x, z and phase. The radius is not
    // among them and must stay that of the base table.
    s.thingIsles[0] = { 10, 0, 1234.0f, 567.0f, 0.25f };
    s.thingIsles[1] = { 1007, 0, 1.0f, 2.0f, 3.0f };     // past the table
    s.thingIsles[2] = { 0xffff, 0, 1.0f, 2.0f, 3.0f };
    s.thingIsles[3] = { 1006, 0, 99.0f, 98.0f, 0.5f };   // the last row

    static IsleTable table {};
    frame::buildIsleTable (s, table);
    const auto& base = baseSkerrows();

    EXPECT_FLOAT_EQ (table[10].x, 1234.0f);
    EXPECT_FLOAT_EQ (table[10].z, 567.0f);
    EXPECT_FLOAT_EQ (table[10].phase, 0.25f);
    EXPECT_FLOAT_EQ (table[10].radius, base[10].radius);
    EXPECT_FLOAT_EQ (table[1006].x, 99.0f);

    int changed = 0;

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].x != base[i].x || table[i].z != base[i].z || table[i].phase != base[i].phase)
            ++changed;

    // Rows 10 and 1006 are the two that moved. The entries for 1007 and 0xffff must not wrap round
    // onto some other row.
    EXPECT_EQ (changed, base[1006].x == 99.0f ? 1 : 2);

    // A count past the array reads only the 100 entries there are.
    s.thingIsleCount = 100000;
    frame::buildIsleTable (s, table);
    // The entries after the fourth are zero and so name row 0; row 10 still takes its place from
    // the first entry.
    EXPECT_FLOAT_EQ (table[10].x, 1234.0f);
}

} // namespace
