#include "PainterRender.h"

#include "picture/painters/LifeCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace skerrows;

namespace
{
    juce::Image paintOn (bool depth, float alpha, const std::function<void (LifeCanvas&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        Picture::Pass pass { g, depth, paintertest::testGrey };
        LifeCanvas c (pass, juce::AffineTransform::translation (50.0f, 50.0f), alpha);
        draw (c);
        return image;
    }

    int column (const juce::Image& image, int x)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            n += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;
        return n;
    }
}

// Transform calls compose on the local side: scaled first, then rotated, then translated.
TEST (LifeCanvas, TransformsComposeOnTheLocalSide)
{
    const auto image = paintOn (false, 1.0f, [] (LifeCanvas& c)
    {
        c.colour (0x000000u);
        c.translate (10.0f, 0.0f);
        c.rotate (1.5707963f);
        c.scale (2.0f, 1.0f);
        c.ell (10.0f, 0.0f, 1.5f, 1.5f, 0.0f);   // local (10, 0) -> (20, 0) -> (0, 20) -> (10, 20)
    });
    EXPECT_EQ (image.getPixelAt (60, 70).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (70, 50).getAlpha(), 0);

    // Rotating about a point keeps that point in place; restore brings the transform back,
    // and a restore with nothing saved changes nothing.
    const auto turned = paintOn (false, 1.0f, [] (LifeCanvas& c)
    {
        c.colour (0x000000u);
        c.restore();
        c.save();
        c.rotateAbout (3.14159265f, 10.0f, 0.0f);
        c.ell (0.0f, 0.0f, 1.5f, 1.5f, 0.0f);     // (0, 0) turned half round (10, 0) -> (20, 0)
        c.restore();
        c.ell (0.0f, 20.0f, 1.5f, 1.5f, 0.0f);
    });
    EXPECT_EQ (turned.getPixelAt (70, 50).getAlpha(), 255);
    EXPECT_EQ (turned.getPixelAt (50, 50).getAlpha(), 0);
    EXPECT_EQ (turned.getPixelAt (50, 70).getAlpha(), 255);
}

// Stroke widths are local units: a 0.3-wide line under a scale of 20 is 6 pixels wide.
TEST (LifeCanvas, StrokeWidthScalesWithTheFigure)
{
    const auto image = paintOn (false, 1.0f, [] (LifeCanvas& c)
    {
        c.colour (0x000000u);
        c.scale (20.0f, 20.0f);
        c.line (-1.0f, 0.0f, 1.0f, 0.0f, 0.3f);
    });
    EXPECT_NEAR (column (image, 50), 6, 1);
}

// Colours carry the canvas alpha times their factor, rounded to a byte; the depth pass paints
// the opaque grey whatever the alpha.
TEST (LifeCanvas, ColourCarriesTheFigureAlpha)
{
    struct Case
    {
        float alpha, factor;
        int byte;
    };
    const Case cases[] = { { 1.0f, 1.0f, 255 }, { 0.5f, 0.5f, 64 }, { 0.8f, 0.9f, 184 }, { 2.0f, 1.0f, 255 },
                           { 1.0f, -0.5f, 0 }, { 0.0f, 1.0f, 0 } };
    for (const auto& c : cases)
    {
        auto draw = [&c] (LifeCanvas& canvas)
        {
            canvas.alpha = c.alpha;
            canvas.colour (0xff3366u, c.factor);
            canvas.ell (0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
        };
        const auto colour = paintOn (false, c.alpha, draw);
        EXPECT_EQ (colour.getPixelAt (50, 50).getAlpha(), c.byte) << c.alpha << " x " << c.factor;
        const auto depth = paintOn (true, c.alpha, draw);
        EXPECT_EQ (depth.getPixelAt (50, 50).getARGB(), paintertest::testGrey.getARGB());
    }
}
