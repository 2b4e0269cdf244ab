#include "RecordingCanvas.h"

#include "picture/things/DrawThing.h"
#include "picture/things/ThingColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using thingtest::RecordingCanvas;
using thingtest::sameTransform;

namespace
{
    // The caller's own transform, as the panel and the sprites hand it over.
    const juce::AffineTransform kCallerTransform = juce::AffineTransform::translation (150.0f, 108.0f);

    // Icon units: canvas points mapped back through the caller's transform and the preamble.
    juce::AffineTransform canvasToIcon (int kind, float size, const juce::AffineTransform& caller = kCallerTransform)
    {
        return juce::AffineTransform::scale (size * 0.2f)
            .followedBy (juce::AffineTransform::rotation (skerrows::thingTilt (kind)))
            .followedBy (caller)
            .inverted();
    }

    float clampTo (float v, float lo, float hi) { return std::min (std::max (v, lo), hi); }
}

// Every kind, including those without an icon, leaves the caller's canvas as it was.
TEST (ThingIcons, SavesBalanceAndTheCallersTransformComesBackForEveryKind)
{
    for (int kind = -1; kind <= 101; ++kind)
    {
        SCOPED_TRACE (kind);
        RecordingCanvas c (kCallerTransform);
        skerrows::drawThing (c, kind, 130.0f);

        EXPECT_EQ (c.saves, c.restores);
        EXPECT_EQ (c.unmatchedRestores, 0);
        EXPECT_EQ (c.depth(), 0u);
        EXPECT_FALSE (c.clipBox.has_value());
        EXPECT_TRUE (sameTransform (c.transform, kCallerTransform));
        EXPECT_FALSE (c.paints.empty()) << "draws nothing";
    }
}

TEST (ThingIcons, PreambleSavesTiltsScalesAndResetsAlphaFirst)
{
    for (int kind : { -3, 0, 1, 7, 50, 70, 100, 101 })
    {
        SCOPED_TRACE (kind);
        RecordingCanvas c;
        skerrows::drawThing (c, kind, 40.0f);

        ASSERT_FALSE (c.rotations.empty());
        EXPECT_FLOAT_EQ (c.rotations.front(), skerrows::thingTilt (kind));
        ASSERT_FALSE (c.scales.empty());
        EXPECT_FLOAT_EQ (c.scales.front().x, 8.0f);
        EXPECT_FLOAT_EQ (c.scales.front().y, 8.0f);
        ASSERT_FALSE (c.alphas.empty());
        EXPECT_FLOAT_EQ (c.alphas.front(), 1.0f);
    }
}

// The tilt is (fmodf (k * 0.618, 1) - 0.5) * 0.5 in single precision.
TEST (ThingIcons, TiltFormula)
{
    struct Case { int kind; float tilt; };
    const Case worked[] = { { 1, 0.059f }, { 7, -0.087f }, { 100, 0.15f } };
    for (const auto& w : worked)
        EXPECT_NEAR (skerrows::thingTilt (w.kind), w.tilt, 5.0e-4f) << "kind " << w.kind;

    for (int kind = -200; kind <= 200; ++kind)
    {
        const float product = (float) kind * 0.618f;
        const float fraction = product - std::trunc (product); // same sign as the product
        EXPECT_NEAR (skerrows::thingTilt (kind), (fraction - 0.5f) * 0.5f, 2.0e-6f) << "kind " << kind;
        if (kind > 0)
        {
            EXPECT_GE (skerrows::thingTilt (kind), -0.25f);
            EXPECT_LT (skerrows::thingTilt (kind), 0.25f);
        }
    }
}

// Kinds without an icon draw one grey disc of radius 1 icon unit.
TEST (ThingIcons, KindsOutsideTheCatalogueDrawTheGreyDisc)
{
    for (int kind : { -100, -1, 0, 101, 1000 })
    {
        SCOPED_TRACE (kind);
        RecordingCanvas c (kCallerTransform);
        skerrows::drawThing (c, kind, 130.0f);

        ASSERT_EQ (c.paints.size(), 1u);
        const auto& disc = c.paints.front();
        EXPECT_FALSE (disc.isStroke);
        EXPECT_EQ (disc.colour, skerrows::thingColours::grey);
        EXPECT_FLOAT_EQ (disc.alpha, 1.0f);
        ASSERT_EQ (disc.points.size(), 49u);
        for (auto p : disc.points)
            EXPECT_NEAR (p.getDistanceFrom ({ 150.0f, 108.0f }), 26.0f, 1.0e-3f); // size 130: radius 26
    }
}

// Every painted point (with half its stroke width) stays within ±1.8 icon units,
// cut by any clip in force, and every colour is one of the table's.
TEST (ThingIcons, EveryIconStaysInItsBoundsAndUsesOnlyTheTableColours)
{
    constexpr float bound = 1.8f;
    const float size = 100.0f;
    const float unit = size * 0.2f;

    for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
    {
        SCOPED_TRACE (kind);
        RecordingCanvas c (kCallerTransform);
        skerrows::drawThing (c, kind, size);
        const auto toIcon = canvasToIcon (kind, size);

        for (auto colour : c.styles)
            EXPECT_NE (std::find (std::begin (skerrows::thingColours::all), std::end (skerrows::thingColours::all), colour & 0xffffffu),
                       std::end (skerrows::thingColours::all))
                << std::hex << colour;

        float reach = 0.0f;
        for (const auto& paint : c.paints)
        {
            const float half = 0.5f * paint.width;
            for (auto p : paint.points)
            {
                float x0 = p.x - half, x1 = p.x + half, y0 = p.y - half, y1 = p.y + half;
                if (const auto& box = paint.clipBox)
                {
                    x0 = clampTo (x0, box->getX(), box->getRight());
                    x1 = clampTo (x1, box->getX(), box->getRight());
                    y0 = clampTo (y0, box->getY(), box->getBottom());
                    y1 = clampTo (y1, box->getY(), box->getBottom());
                }

                // The extent's corners, in icon units.
                for (auto corner : { juce::Point<float> (x0, y0), juce::Point<float> (x1, y0),
                                     juce::Point<float> (x0, y1), juce::Point<float> (x1, y1) })
                {
                    corner.applyTransform (toIcon);
                    reach = std::max ({ reach, std::abs (corner.x), std::abs (corner.y) });
                }
            }
        }
        // The box corners of a stroke overstate a round cap by up to half its width.
        EXPECT_LE (reach, bound + 0.08f) << "reaches " << reach << " icon units (" << reach * unit << " px)";
    }
}

// Every icon paints something, sets its own colours before it paints, and
// stays within a sane number of canvas calls for a per-frame sprite.
TEST (ThingIcons, EveryIconPaintsWithinACallBudget)
{
    int busiest = 0, busiestKind = 0;
    for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
    {
        SCOPED_TRACE (kind);
        RecordingCanvas c;
        skerrows::drawThing (c, kind, 50.0f);
        EXPECT_GE (c.paints.size(), 2u);
        EXPECT_FALSE (c.styles.empty());
        EXPECT_GT (c.segments, 0);
        if (c.calls > busiest)
        {
            busiest = c.calls;
            busiestKind = kind;
        }
    }
    EXPECT_LE (busiest, 1400) << "kind " << busiestKind;
}

// The glass float's net is the one clip in the catalogue: it is cut by the ball and removed after.
TEST (ThingIcons, NetOfTheGlassFloatIsClippedToTheBall)
{
    RecordingCanvas c;
    skerrows::drawThing (c, 83, 5.0f);
    EXPECT_EQ (c.clips, 1);

    int clipped = 0;
    for (const auto& paint : c.paints)
        if (paint.clipBox)
        {
            ++clipped;
            EXPECT_TRUE (paint.isStroke);
            EXPECT_NEAR (paint.clipBox->getWidth(), 2.3f, 0.05f);
        }
    EXPECT_EQ (clipped, 14);
    EXPECT_FALSE (c.paints.back().clipBox.has_value());
}

// The catalogue's own numbers: the ribs of the scallop spread from the hinge
// and the necklace's string goes over its nine beads.
TEST (ThingIcons, ScallopRibsStartAtTheHingeAndTheNecklaceStringIsLast)
{
    {
        RecordingCanvas c;
        skerrows::drawThing (c, 7, 5.0f);
        const auto toIcon = canvasToIcon (7, 5.0f, {});
        int ribs = 0;
        for (const auto& paint : c.paints)
            if (paint.isStroke && paint.colour == skerrows::thingColours::paper)
            {
                ++ribs;
                auto start = paint.points.front();
                start.applyTransform (toIcon);
                EXPECT_NEAR (start.x, 0.0f, 1.0e-4f);
                EXPECT_NEAR (start.y, 1.0f, 1.0e-4f);
            }
        EXPECT_EQ (ribs, 8);
    }
    {
        RecordingCanvas c;
        skerrows::drawThing (c, 64, 5.0f);
        ASSERT_EQ (c.paints.size(), 10u);
        const std::uint32_t order[] = { skerrows::thingColours::pink, skerrows::thingColours::blue, skerrows::thingColours::gold };
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (c.paints[(size_t) i].colour, order[i % 3]) << "bead " << i;
        EXPECT_TRUE (c.paints.back().isStroke);
        EXPECT_FLOAT_EQ (c.paints.back().alpha, 0.4f);
    }
}
