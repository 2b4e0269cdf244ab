#include "PainterRender.h"

#include "picture/painters/CreaturePainters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace skerrows;
using paintertest::coverage;
using paintertest::maxAlpha;
using paintertest::render;

namespace
{
    constexpr int W = 240, H = 160;

    CreatureFigure whaleAt (float waterline, bool underwater, bool facesLeft = false, float pitch = 0.0f)
    {
        CreatureFigure f;
        f.sx = 120.0f;
        f.sy = 80.0f;
        f.waterline = waterline;
        f.k = 10.0f;
        f.facesLeft = facesLeft;
        f.pitch = pitch;
        f.t = 0.7f;
        f.alpha = 1.0f;
        f.underwater = underwater;
        return f;
    }

    paintertest::Rendered whale (const CreatureFigure& f)
    {
        return render (W, H, [f] (Picture::Pass& p) { paintWhale (p, f); });
    }

    // Rows of the image at or beyond y, as a copy.
    juce::Image rows (const juce::Image& image, int top, int bottom)
    {
        return image.getClippedImage ({ 0, top, image.getWidth(), bottom - top }).createCopy();
    }
}

TEST (CreaturePainters, WaterlineRowIsHeldWithinTheClip)
{
    struct Case
    {
        float waterline;
        int row;
    };
    const Case cases[] = { { 50.4f, 50 }, { 50.6f, 51 }, { -20.0f, 0 }, { 500.0f, 160 },
                           { 1.0e30f, 160 }, { -1.0e30f, 0 }, { std::nanf (""), 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (waterlineRow (c.waterline, 0, 160), c.row) << c.waterline;
}

// Above, below and across the waterline, and under water.
TEST (CreaturePainters, WaterlineSplitsTheFigure)
{
    // The whale's figure spans y -2.1..3.9 local units, here rows 59..119.
    const auto underReference = whale (whaleAt (80.0f, true));
    ASSERT_EQ (maxAlpha (underReference.colour), 255);

    // Waterline above the clip: the whole whale shows at 28 % and leaves no depth.
    const auto sunk = whale (whaleAt (-40.0f, false));
    auto faint = whaleAt (80.0f, true);
    faint.alpha = 0.28f;
    const auto faintReference = whale (faint);
    EXPECT_EQ (coverage (sunk.depth), 0);
    EXPECT_GT (coverage (sunk.colour), 500);
    EXPECT_EQ (paintertest::differing (sunk.colour, faintReference.colour, 1), 0);
    EXPECT_LT (maxAlpha (sunk.colour), 200);

    // Waterline below the clip: drawn whole at full alpha with its whole depth.
    const auto high = whale (whaleAt (400.0f, false));
    EXPECT_EQ (paintertest::differing (high.colour, underReference.colour, 1), 0);
    EXPECT_EQ (paintertest::differing (high.depth, underReference.depth, 1), 0);

    // Crossing at row 85: above it the full figure and its depth, below it 28 % and no depth.
    const auto crossing = whale (whaleAt (84.8f, false));
    EXPECT_EQ (paintertest::differing (rows (crossing.colour, 0, 85), rows (underReference.colour, 0, 85), 1), 0);
    EXPECT_EQ (paintertest::differing (rows (crossing.depth, 0, 85), rows (underReference.depth, 0, 85), 1), 0);
    EXPECT_EQ (paintertest::differing (rows (crossing.colour, 85, H), rows (faintReference.colour, 85, H), 1), 0);
    EXPECT_EQ (coverage (crossing.depth, 85, H), 0);
    EXPECT_GT (coverage (crossing.depth, 0, 85), 300);

    // Under water nothing is clipped, wherever the waterline projects.
    const auto diving = whale (whaleAt (84.8f, true));
    EXPECT_EQ (paintertest::differing (diving.depth, underReference.depth), 0);
    EXPECT_EQ (paintertest::differing (diving.colour, underReference.colour), 0);

    // The split keeps to a clip the caller has already reduced.
    juce::Image clipped (juce::Image::ARGB, W, H, true);
    {
        juce::Graphics g (clipped);
        g.reduceClipRegion (0, 0, W, 70);
        Picture::Pass pass { g, false, juce::Colours::black };
        paintWhale (pass, whaleAt (84.8f, false));
    }
    EXPECT_EQ (coverage (clipped, 70, H), 0);
    EXPECT_EQ (maxAlpha (clipped, 60, 70), 255);
}

// The same split for the pod companion and every other creature.
TEST (CreaturePainters, EveryCreatureLeavesNoDepthBelowTheWaterline)
{
    for (int kind = 1; kind <= 5; ++kind)
    {
        auto f = whaleAt (80.0f, false);
        f.kind = kind;
        f.k = 18.0f;
        const auto r = render (W, H, [f] (Picture::Pass& p) { paintCreature (p, f); });
        EXPECT_EQ (coverage (r.depth, 80, H), 0) << kind;
        EXPECT_GT (coverage (r.depth, 0, 80), 20) << kind;
        EXPECT_GT (coverage (r.colour, 80, H), 20) << kind;
    }
    const auto pod = render (W, H, [] (Picture::Pass& p) { paintPodWhale (p, whaleAt (80.0f, false)); });
    EXPECT_EQ (coverage (pod.depth, 80, H), 0);
    EXPECT_GT (coverage (pod.depth, 0, 80), 20);
    EXPECT_GT (coverage (pod.colour, 80, H), 20);
}

// Facing left puts the flukes at the right, and the whale at pitch p facing left is the
// mirror image of the right-facing whale at the same pitch: its nose rises at the start of a
// leap (pitch -0.55) and dips at its end (pitch 0.55) whichever way it swims.
TEST (CreaturePainters, WhaleIsMirroredWhenItFacesLeft)
{
    for (float pitch : { 0.0f, 0.35f, -0.55f })
    {
        SCOPED_TRACE (pitch);
        const auto left = whale (whaleAt (200.0f, true, true, pitch));
        const auto right = whale (whaleAt (200.0f, true, false, pitch));
        EXPECT_GT (coverage (left.colour), 1000);
        // Antialiased edges may round differently; the figure itself must match.
        EXPECT_LT (paintertest::differing (left.colour, right.colour, 8, true), 40);
        EXPECT_LT (paintertest::differing (left.depth, right.depth, 8, true), 40);
    }

    // The nose end (local x 4..6.9) lies above the centre line as a leap starts, both ways.
    for (bool facesLeft : { false, true })
    {
        const auto rising = whale (whaleAt (200.0f, true, facesLeft, -0.55f));
        const int noseX = facesLeft ? 120 - 65 : 120 + 45;
        EXPECT_GT (coverage (rising.colour.getClippedImage ({ noseX, 0, 20, 60 })), 20) << facesLeft;
        EXPECT_EQ (coverage (rising.colour.getClippedImage ({ noseX, 80, 20, 80 })), 0) << facesLeft;
    }

    // Level: the flukes (local x -10..-8.3) lie right of the eye when it faces left.
    const auto left = whale (whaleAt (200.0f, true, true));
    const auto right = whale (whaleAt (200.0f, true, false));
    EXPECT_GT (coverage (left.colour.getClippedImage ({ 120 + 90, 0, 20, H })), 20);
    EXPECT_EQ (coverage (left.colour.getClippedImage ({ 0, 0, 120 - 72, H })), 0);
    EXPECT_GT (coverage (right.colour.getClippedImage ({ 120 - 100, 0, 20, H })), 20);
    EXPECT_EQ (coverage (right.colour.getClippedImage ({ 120 + 72, 0, W - 192, H })), 0);
}

// Kinds 1..3 have their own figures; any other kind (the snapshot's byte, or worse) is a school.
TEST (CreaturePainters, CreatureKindsOutsideTheFiguresAreSchools)
{
    EXPECT_EQ (creatureShape (1), CreatureShape::shark);
    EXPECT_EQ (creatureShape (2), CreatureShape::turtle);
    EXPECT_EQ (creatureShape (3), CreatureShape::octopus);
    for (int kind : { 0, 4, 5, 6, 255, -1, INT_MAX, INT_MIN })
        EXPECT_EQ (creatureShape (kind), CreatureShape::school) << kind;

    auto paint = [] (int kind, float phase)
    {
        auto f = whaleAt (0.0f, true);
        f.kind = kind;
        f.phase = phase;
        f.k = 8.0f;
        return render (W, H, [f] (Picture::Pass& p) { paintCreature (p, f); });
    };
    const auto school = paint (4, 0.0f);
    EXPECT_EQ (paintertest::differing (paint (200, 0.0f).colour, school.colour), 0);
    EXPECT_EQ (paintertest::differing (paint (-7, 0.0f).colour, school.colour), 0);
    EXPECT_GT (paintertest::differing (paint (1, 0.0f).colour, school.colour), 100);

    // Phase 1 widens the ring from 6.5 to 10.4 units.
    auto span = [] (const juce::Image& image)
    {
        int lo = image.getWidth(), hi = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    lo = std::min (lo, x);
                    hi = std::max (hi, x);
                }
        return hi - lo;
    };
    const int narrow = span (school.colour), wide = span (paint (4, 1.0f).colour);
    EXPECT_NEAR ((float) wide / (float) narrow, 10.4f / 6.5f, 0.15f);
}

// The octopus blinks for 0.15 s every 4.5 s: the pupils vanish for that time.
TEST (CreaturePainters, OctopusPupilsVanishWhileItBlinks)
{
    auto pupil = [] (float t)
    {
        auto f = whaleAt (0.0f, true);
        f.kind = 3;
        f.k = 30.0f;
        f.t = t;
        const auto r = render (W, H, [f] (Picture::Pass& p) { paintCreature (p, f); });
        // Left pupil centre: local (-0.52 + e, -0.56 + bob), both tiny near these times.
        return r.colour.getPixelAt ((int) std::lround (120.0f - 0.52f * 30.0f), (int) std::lround (80.0f - 0.55f * 30.0f));
    };
    for (float open : { 0.2f, 4.4f, 4.7f })
        EXPECT_LT (pupil (open).getBrightness(), 0.25f) << open;
    for (float shut : { 0.0f, 0.1f, 4.55f, 9.05f })
        EXPECT_GT (pupil (shut).getBrightness(), 0.35f) << shut;
}
