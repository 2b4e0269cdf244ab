/*
 * Checks a painter that draws canvas calls into a juce::Graphics, partly through the transform,
 * path and colour it reports and partly through the pixels it leaves. Most tests build a Surface,
 * which joins a transparent image, a context and a painter, then issue calls and read single
 * pixels back. Coordinates are mostly whole numbers and sample points lie well inside or outside a
 * shape, so that edge smoothing does not decide a result.
 */
#include "RecordingCanvas.h"

#include "picture/things/ThingPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using skerrows::ThingPainter;
using thingtest::sameTransform;

namespace
{
    constexpr float kPi = 3.14159265358979f;

    // A painter over its own transparent image.
    struct Surface
    {
        // The image is created cleared, so any alpha above zero later on comes from the painter.
        explicit Surface (int w = 64, int h = 64, juce::AffineTransform initial = {},
                          bool useOverride = false, juce::Colour overrideColour = {})
            : image (juce::Image::ARGB, w, h, true),
              g (std::make_unique<juce::Graphics> (image)),
              painter (std::make_unique<ThingPainter> (*g, initial, useOverride, overrideColour))
        {
        }

        juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

        bool blank() const
        {
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0)
                        return false;
            return true;
        }

        // Only builds the path, in the painter's current local units; the caller decides whether
        // to fill, stroke or clip it. It begins a new path, so whatever was there before is lost.
        void square (float x, float y, float w, float h)
        {
            painter->beginPath();
            painter->moveTo (x, y);
            painter->lineTo (x + w, y);
            painter->lineTo (x + w, y + h);
            painter->lineTo (x, y + h);
            painter->pathClose();
        }

        // The order matters: the context draws into the image and the painter holds on to the
        // context. Members are built from top to bottom and destroyed in reverse, so the painter
        // can still use its context when it ends.
        juce::Image image;
        std::unique_ptr<juce::Graphics> g;
        std::unique_ptr<ThingPainter> painter;
    };

    int closeElements (const juce::Path& path)
    {
        int n = 0;
        for (juce::Path::Iterator i (path); i.next();)
            if (i.elementType == juce::Path::Iterator::closePath)
                ++n;
        return n;
    }
}

// Each step composes on the local side, checked against juce::AffineTransform.
TEST (ThingPainter, TransformCallsComposeOnTheLocalSide)
{
    using Step = std::function<void (ThingPainter&, juce::AffineTransform&)>;
    const auto translate = [] (float x, float y) -> Step
    {
        // The values are captured by copy because the step runs after the factory call has
        // returned. Each step moves the painter and the reference matrix together, so the two can
        // be compared at the end.
        return [=] (ThingPainter& p, juce::AffineTransform& m) { p.translate (x, y); m = juce::AffineTransform::translation (x, y).followedBy (m); };
    };
    const auto rotate = [] (float a) -> Step
    {
        return [=] (ThingPainter& p, juce::AffineTransform& m) { p.rotate (a); m = juce::AffineTransform::rotation (a).followedBy (m); };
    };
    const auto scale = [] (float x, float y) -> Step
    {
        return [=] (ThingPainter& p, juce::AffineTransform& m) { p.scale (x, y); m = juce::AffineTransform::scale (x, y).followedBy (m); };
    };

    // The cases mix orders, a mirroring scale and two half turns that add up to a full one. The
    // last also scales x by zero, which leaves a matrix without an inverse, so composing must not
    // depend on inverting it.
    const std::vector<std::vector<Step>> sequences = {
        { translate (3.0f, -2.0f) },
        { rotate (0.7f), translate (1.0f, 2.0f) },
        { translate (10.0f, 5.0f), rotate (-1.2f), scale (26.0f, 26.0f) },
        { scale (2.0f, -0.5f), rotate (2.5f), translate (-4.0f, 0.25f), rotate (0.1f) },
        { rotate (kPi), rotate (kPi), scale (0.0f, 1.0f) },
    };

    for (size_t i = 0; i < sequences.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto initial = juce::AffineTransform::translation (150.0f, 108.0f);
        Surface s (8, 8, initial);
        auto expected = initial;
        for (const auto& step : sequences[i])
            step (*s.painter, expected);
        EXPECT_TRUE (sameTransform (s.painter->currentTransform(), expected));
    }
}

// After translate, rotate, scale a point is scaled, then rotated, then moved;
// a positive angle turns clockwise on screen (y down).
TEST (ThingPainter, PointsAreScaledThenRotatedThenTranslated)
{
    Surface s;
    s.painter->translate (10.0f, 20.0f);
    s.painter->rotate (0.5f * kPi);
    s.painter->scale (2.0f, 2.0f);

    auto p = juce::Point<float> (1.0f, 0.0f).transformedBy (s.painter->currentTransform());
    EXPECT_NEAR (p.x, 10.0f, 1.0e-5f);
    EXPECT_NEAR (p.y, 22.0f, 1.0e-5f); // (1, 0) scaled to (2, 0), turned down to (0, 2)
}

TEST (ThingPainter, RestoreWithNothingSavedTouchesNothing)
{
    Surface s (32, 32, juce::AffineTransform::translation (4.0f, 5.0f));
    // This clip is set on the context directly, not through the painter, so a restore without a
    // matching save has no claim to it.
    s.g->reduceClipRegion (0, 0, 16, 16);
    s.painter->rotate (0.3f);
    const auto before = s.painter->currentTransform();

    s.painter->restore();
    EXPECT_TRUE (sameTransform (s.painter->currentTransform(), before));
    EXPECT_EQ (s.g->getClipBounds(), juce::Rectangle<int> (0, 0, 16, 16));
}

TEST (ThingPainter, SaveRestoreBringsBackTheTransformAndRemovesAClip)
{
    Surface s (32, 32);
    s.painter->fillStyle (0x1a1a1a);
    s.painter->save();
    s.painter->translate (3.0f, 3.0f);
    // Under the translation the square covers pixels 3 to 6 in both directions.
    s.square (0.0f, 0.0f, 4.0f, 4.0f);
    s.painter->clip();
    // The offset of -3 cancels the translation, so the rectangle spans the top half of the image.
    // Pixel (10, 4) lies inside it, and only the clip can keep that pixel empty.
    s.painter->fillRect (-3.0f, -3.0f, 32.0f, 16.0f);
    EXPECT_EQ (s.at (4, 4).getAlpha(), 255);
    EXPECT_EQ (s.at (10, 4).getAlpha(), 0) << "the clip holds";
    s.painter->restore();

    EXPECT_TRUE (sameTransform (s.painter->currentTransform(), {}));
    // This fills the lower half, which the clip had excluded entirely, so (20, 20) is painted only
    // if the clip went with the restore.
    s.painter->fillRect (0.0f, 16.0f, 32.0f, 16.0f);
    EXPECT_EQ (s.at (20, 20).getAlpha(), 255) << "the clip is gone";
}

// A painter that ends with saves still open hands its context back as it found it.
TEST (ThingPainter, UnbalancedSavesAreUnwoundWhenThePainterEnds)
{
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (image);
    {
        // The inner scope ends the painter before the context is used again, which is the moment
        // the open save has to be undone.
        ThingPainter p (g, {}, false, {});
        p.save();
        p.save();
        p.beginPath();
        p.moveTo (0.0f, 0.0f);
        p.lineTo (2.0f, 0.0f);
        p.lineTo (2.0f, 2.0f);
        p.pathClose();
        p.clip();
        p.restore();
        // The path is still the small triangle, since restore does not clear it. This clip belongs
        // to the first save, the one that stays open.
        p.clip();
        p.translate (5.0f, 5.0f);
    }
    // fillAll covers just the current clip region. A leftover clip would confine the white to the
    // triangle by the origin and leave both sampled pixels transparent.
    g.fillAll (juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (0, 31).getARGB(), 0xffffffffu);
}

TEST (ThingPainter, PathCloseAddsAtMostOneClose)
{
    Surface s;
    s.painter->beginPath();
    s.painter->pathClose();
    // With nothing in the path there is no sub-path to close, so the path has to stay empty.
    EXPECT_TRUE (s.painter->currentPath().isEmpty());

    s.painter->moveTo (1.0f, 1.0f);
    s.painter->lineTo (5.0f, 1.0f);
    s.painter->lineTo (5.0f, 5.0f);
    s.painter->pathClose();
    s.painter->pathClose();
    EXPECT_EQ (closeElements (s.painter->currentPath()), 1);
}

// lineTo right after beginPath starts the sub-path instead of drawing from the origin.
TEST (ThingPainter, LineToAfterBeginPathStartsTheSubPath)
{
    Surface s;
    s.painter->beginPath();
    s.painter->lineTo (20.0f, 20.0f);
    s.painter->lineTo (30.0f, 20.0f);
    // The bounds show where the path starts: a line drawn from the origin would give a box from
    // (0, 0) to (30, 20) instead.
    EXPECT_EQ (s.painter->currentPath().getBounds(), juce::Rectangle<float> (20.0f, 20.0f, 10.0f, 0.0f));
}

TEST (ThingPainter, APathOfOnlyAMoveFillsAndStrokesNothing)
{
    Surface s;
    s.painter->fillStyle (0x3d6e91);
    s.painter->strokeStyle (0x3d6e91);
    // The line is wide so that a stray dot or cap at the lone point would show up in the pixels.
    s.painter->lineWidth (10.0f);
    s.painter->beginPath();
    s.painter->moveTo (30.0f, 30.0f);
    s.painter->fill();
    s.painter->stroke();
    EXPECT_TRUE (s.blank());
}

// The global alpha is clamped when painting; the top byte of a style colour is ignored.
TEST (ThingPainter, StyleColourClampsAlphaAndIgnoresTheTopByte)
{
    struct Case { std::uint32_t rgb; float alpha; juce::uint32 argb; };
    // Alpha is scaled to 255 and rounded to the nearest step: 0.5 gives 127.5 and so 0x80, 0.3
    // gives 76.5 and so 0x4d, 0.25 gives 63.75 and so 0x40. The RGB part is expected to survive an
    // alpha of zero, and NaN counts as zero while infinity counts as one.
    const Case cases[] = {
        { 0x3d6e91, 1.0f, 0xff3d6e91 },
        { 0x3d6e91, 1.5f, 0xff3d6e91 },
        { 0x3d6e91, -1.0f, 0x003d6e91 },
        { 0x3d6e91, 0.0f, 0x003d6e91 },
        { 0x3d6e91, 0.5f, 0x803d6e91 },
        { 0x3d6e91, 0.3f, 0x4d3d6e91 },
        { 0xff3d6e91, 1.0f, 0xff3d6e91 },
        { 0x7fb0667f, 0.25f, 0x40b0667f },
        { 0x3d6e91, std::nanf (""), 0x003d6e91 },
        { 0x3d6e91, INFINITY, 0xff3d6e91 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ThingPainter::styleColour (c.rgb, c.alpha).getARGB(), c.argb) << std::hex << c.rgb << " at " << c.alpha;
}

// What reaches the pixels: alpha 1.5 is opaque, -1 invisible, and the value is
// kept as set, so a later fill at the same setting paints the same.
TEST (ThingPainter, AlphaOutsideZeroToOnePaintsClamped)
{
    for (float alpha : { 1.5f, -1.0f })
    {
        SCOPED_TRACE (alpha);
        Surface s;
        s.painter->globalAlpha (alpha);
        s.painter->fillStyle (0xb0667f);
        s.square (8.0f, 8.0f, 40.0f, 40.0f);
        s.painter->fill();
        EXPECT_EQ (s.painter->paintColour (false).getAlpha(), alpha > 0.0f ? 255 : 0);
        EXPECT_EQ (s.at (20, 20).getAlpha(), alpha > 0.0f ? 255 : 0);
    }
}

TEST (ThingPainter, TopByteOfAStyleColourPaintsTheSame)
{
    Surface a, b;
    a.painter->fillStyle (0x005c4a8a);
    b.painter->fillStyle (0xc35c4a8a);
    for (auto* s : { &a, &b })
    {
        s->painter->globalAlpha (0.6f);
        s->square (10.0f, 10.0f, 30.0f, 25.0f);
        s->painter->fill();
    }
    // Every third pixel in each direction is compared, which takes in the inside of the shape, its
    // surroundings and some of the pixels near its edges.
    for (int y = 0; y < 64; y += 3)
        for (int x = 0; x < 64; x += 3)
            ASSERT_EQ (a.at (x, y).getARGB(), b.at (x, y).getARGB()) << x << ", " << y;
    // Two blank images would also match, so this makes sure that something was painted.
    EXPECT_NE (a.at (20, 20).getAlpha(), 0);
}

// The depth pass: a flat silhouette in the override colour whatever alpha and styles say.
TEST (ThingPainter, OverridePaintsEveryFillAndStrokeInItsOwnColour)
{
    const auto depthGrey = juce::Colour (0xff8c8c8c);
    Surface s (64, 64, {}, true, depthGrey);
    s.painter->globalAlpha (0.3f);
    s.painter->fillStyle (0xb0667f);
    s.painter->strokeStyle (0x3d6e91);
    s.painter->lineWidth (4.0f);
    s.square (5.0f, 5.0f, 20.0f, 20.0f);
    s.painter->fill();
    s.painter->beginPath();
    // The 4 unit line covers x from 38 to 42, clear of the square, so each sampled pixel is
    // touched by one paint only. A global alpha of 0.3 would show at once if it were applied.
    s.painter->moveTo (40.0f, 10.0f);
    s.painter->lineTo (40.0f, 50.0f);
    s.painter->stroke();

    EXPECT_EQ (s.at (15, 15).getARGB(), depthGrey.getARGB());
    EXPECT_EQ (s.at (40, 30).getARGB(), depthGrey.getARGB());
    EXPECT_EQ (s.painter->paintColour (true).getARGB(), depthGrey.getARGB());
}

// The override colour's own alpha is used as stored.
TEST (ThingPainter, OverrideKeepsItsOwnAlpha)
{
    Surface s (16, 16, {}, true, juce::Colour (0x80ffffff));
    s.painter->globalAlpha (1.0f);
    s.square (0.0f, 0.0f, 16.0f, 16.0f);
    s.painter->fill();
    // One step of slack allows for rounding when the half transparent white is blended into the
    // image.
    EXPECT_NEAR (s.at (8, 8).getAlpha(), 128, 1);
}

// Width is in icon units: 0.07 under a scale of 26 is about 1.8 context units.
TEST (ThingPainter, StrokeWidthScalesWithTheTransform)
{
    Surface s (64, 64, juce::AffineTransform::translation (8.0f, 32.0f));
    s.painter->scale (26.0f, 26.0f);
    s.painter->strokeStyle (0x1a1a1a);
    s.painter->lineWidth (0.07f);
    s.painter->beginPath();
    s.painter->moveTo (0.0f, 0.0f);
    // The line runs from x = 8 to 8 + 1.8 * 26 = 54.8, so column 30 is far from both ends and the
    // caps play no part.
    s.painter->lineTo (1.8f, 0.0f);
    s.painter->stroke();

    // Adding up the alpha down one column measures the line's thickness however edge smoothing
    // spreads it over the rows. The expected sum is 0.07 * 26 = 1.82.
    float coverage = 0.0f;
    for (int y = 0; y < 64; ++y)
        coverage += (float) s.at (30, y).getAlpha() / 255.0f;
    EXPECT_NEAR (coverage, 0.07f * 26.0f, 0.15f);
}

// fillRect with negative sizes fills the mirrored rectangle.
TEST (ThingPainter, FillRectWithNegativeSizesFillsTheMirroredRectangle)
{
    struct Case { float x, y, w, h; juce::Rectangle<int> area; };
    // All four rows describe the same area from a different corner. In the second, x = 30 with a
    // width of -20 spans 10 to 30.
    const Case cases[] = {
        { 10.0f, 10.0f, 20.0f, 10.0f, { 10, 10, 20, 10 } },
        { 30.0f, 10.0f, -20.0f, 10.0f, { 10, 10, 20, 10 } },
        { 10.0f, 20.0f, 20.0f, -10.0f, { 10, 10, 20, 10 } },
        { 30.0f, 20.0f, -20.0f, -10.0f, { 10, 10, 20, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
        Surface s (40, 32);
        s.painter->fillStyle (0x66702f);
        s.painter->fillRect (c.x, c.y, c.w, c.h);
        // Whole-number edges leave no partly covered pixels, so each one must be exactly 0 or 255,
        // which also catches a rectangle that is off by one.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ (s.at (x, y).getAlpha(), c.area.contains (x, y) ? 255 : 0) << x << ", " << y;
    }
}

// Fill and stroke leave the path for the next call; only beginPath clears it.
TEST (ThingPainter, FillThenStrokeUseTheSamePath)
{
    Surface s;
    s.painter->fillStyle (0xfaf9f6);
    s.painter->strokeStyle (0x1a1a1a);
    s.painter->lineWidth (4.0f);
    s.square (16.0f, 16.0f, 32.0f, 32.0f);
    s.painter->fill();
    s.painter->stroke();
    EXPECT_EQ (s.at (32, 32).getARGB(), 0xfffaf9f6u);
    // The stroke straddles the edge at x = 16 and covers 14 to 18. Had fill cleared the path, this
    // pixel would still show the fill colour.
    EXPECT_EQ (s.at (16, 32).getARGB(), 0xff1a1a1au);

    s.painter->beginPath();
    // Emptiness is checked only after beginPath, because the fill and stroke above must both have
    // left the path in place.
    EXPECT_TRUE (s.painter->currentPath().isEmpty());
}
