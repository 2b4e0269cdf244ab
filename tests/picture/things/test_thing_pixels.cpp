#include "ThingRender.h"

#include "picture/things/DrawThing.h"
#include "picture/things/ThingPainter.h"

#include <gtest/gtest.h>

using thingtest::firstDifference;
using thingtest::renderThing;

namespace
{
    constexpr int kSide = 96;
    constexpr float kSize = 120.0f;
}

// Every icon sets its own styles and the preamble resets the alpha, so an icon
// drawn after any other on the same painter gives the pixels of a fresh painter.
TEST (ThingPixels, DrawingAgainOnOnePainterGivesIdenticalPixels)
{
    for (int kind = 0; kind <= skerrows::numThingIcons + 1; ++kind)
    {
        SCOPED_TRACE (kind);
        const auto fresh = renderThing (kind, kSize, kSide);

        juce::Image image (juce::Image::ARGB, kSide, kSide, true);
        juce::Graphics g (image);
        skerrows::ThingPainter painter (g, juce::AffineTransform::translation (kSide * 0.5f, kSide * 0.5f), false, {});
        const int before = (kind * 37 + 11) % skerrows::numThingIcons + 1; // any other icon, styles left dirty
        skerrows::drawThing (painter, before, kSize);
        image.clear (image.getBounds());
        skerrows::drawThing (painter, kind, kSize);
        const auto first = image.createCopy();
        image.clear (image.getBounds());
        skerrows::drawThing (painter, kind, kSize);

        EXPECT_EQ (firstDifference (fresh, first), juce::Point<int> (-1, -1)) << "after kind " << before;
        EXPECT_EQ (firstDifference (first, image), juce::Point<int> (-1, -1));
    }
}

// In the depth pass every icon is a flat silhouette of the override colour:
// translucent parts (the glass float, the orb) come out as opaque as the rest.
TEST (ThingPixels, OverrideGivesAFlatOpaqueSilhouette)
{
    const auto depthGrey = juce::Colour (0xff7a7a7a);
    for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
    {
        SCOPED_TRACE (kind);
        const auto image = renderThing (kind, kSize, kSide, true, depthGrey);
        int opaque = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() == 255)
                {
                    ++opaque;
                    // Anti-aliased edges laid over each other may round a few steps off.
                    ASSERT_NEAR (c.getRed(), depthGrey.getRed(), 3) << x << ", " << y;
                    ASSERT_NEAR (c.getGreen(), depthGrey.getGreen(), 3) << x << ", " << y;
                    ASSERT_NEAR (c.getBlue(), depthGrey.getBlue(), 3) << x << ", " << y;
                }
            }
        EXPECT_GT (opaque, 20);
    }

    // The float's ball, painted at 0.6 in colour, is opaque in the silhouette.
    const auto colour = renderThing (83, kSize, kSide);
    const auto depth = renderThing (83, kSize, kSide, true, depthGrey);
    const float ballInside = 0.9f * kSize * 0.2f;
    int inside = 0, translucent = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (juce::Point<float> ((float) x + 0.5f - kSide * 0.5f, (float) y + 0.5f - kSide * 0.5f).getDistanceFromOrigin() < ballInside)
            {
                ++inside;
                translucent += colour.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
                ASSERT_EQ (depth.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
            }
    EXPECT_GT (translucent, inside / 2);
}

// At size 130 the disc of kind 0 has a radius of 26 canvas units.
TEST (ThingPixels, FallbackDiscAtPanelSizeHasRadius26)
{
    for (int kind : { 0, -5, 101 })
    {
        SCOPED_TRACE (kind);
        const auto image = renderThing (kind, 130.0f, 80);
        float across = 0.0f, down = 0.0f;
        for (int i = 0; i < 80; ++i)
        {
            across += (float) image.getPixelAt (i, 40).getAlpha() / 255.0f;
            down += (float) image.getPixelAt (40, i).getAlpha() / 255.0f;
        }
        EXPECT_NEAR (across, 52.0f, 0.8f);
        EXPECT_NEAR (down, 52.0f, 0.8f);
        EXPECT_EQ (image.getPixelAt (40, 40).getARGB(), 0xff636363u);
    }
}

// Icons stay inside the image the panel gives them: nothing beyond 0.36 size from the centre.
TEST (ThingPixels, IconsStayInsideTheirSquare)
{
    const float size = 100.0f;
    const int side = 120;
    const float limit = 0.36f * size * 1.415f + 1.5f; // a corner of the ±1.8 square, turned
    for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
    {
        SCOPED_TRACE (kind);
        const auto image = renderThing (kind, size, side);
        float reach = 0.0f;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 8)
                    reach = std::max (reach, juce::Point<float> ((float) x + 0.5f - side * 0.5f, (float) y + 0.5f - side * 0.5f).getDistanceFromOrigin());
        EXPECT_LE (reach, limit);
        EXPECT_GT (reach, 0.1f * size) << "too small to read";
    }
}
