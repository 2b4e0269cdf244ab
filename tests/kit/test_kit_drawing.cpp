/*
 * Checks the drawing helpers in two ways: by comparing what they return, such as path elements,
 * rectangles and tile counts, and by painting into small transparent images and reading the pixels
 * back. The tests that need colours or fonts share a fixture that builds a new theme for each
 * test, and several of them run once per mode with the light and the dark palette. Tile images sit
 * in a cache that outlasts one test, so tile counts are compared with a starting value or taken in
 * a child process.
 */
#include "kit/KitLookAndFeel.h"
#include "kit/Noise.h"
#include "kit/Riso.h"
#include "kit/Theme.h"

#include <gtest/gtest.h>

using namespace ombry::ui;

namespace
{
    struct PathCounts { int starts = 0, lines = 0, closes = 0, curves = 0; };

    // Tallies a path by element type. Quadratic and cubic segments share one counter, because the
    // tests only ask whether a curve is left at all after roughening.
    PathCounts count (const juce::Path& p)
    {
        PathCounts c;
        juce::Path::Iterator it (p);
        while (it.next())
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: ++c.starts; break;
                case juce::Path::Iterator::lineTo: ++c.lines; break;
                case juce::Path::Iterator::closePath: ++c.closes; break;
                case juce::Path::Iterator::quadraticTo:
                case juce::Path::Iterator::cubicTo: ++c.curves; break;
            }
        }
        return c;
    }

    // The last argument clears the image to transparent. The checks for painted pixels and for
    // zero alpha depend on it, since uncleared memory could count as paint.
    juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

    // Sizes are compared first so that reading b with a's coordinates stays inside b. The first
    // differing pixel ends the scan.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Partly covered pixels count in full: alpha 1 weighs the same as alpha 255, so soft edges add
    // to the total. The tests therefore compare it with zero or with a loose bound, not an exact
    // figure.
    int paintedPixels (const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    }

    ::testing::AssertionResult near (juce::Colour got, juce::Colour want, int tolerance = 2)
    {
        // The channels are unsigned bytes but become int before the subtraction, so 10 - 12 gives
        // -2 and then 2. The largest of the four differences decides. Alpha is one of them, which
        // is why callers set it to 255 first when only the colour matters.
        const int d = std::max ({ std::abs (got.getAlpha() - want.getAlpha()), std::abs (got.getRed() - want.getRed()),
                                  std::abs (got.getGreen() - want.getGreen()), std::abs (got.getBlue() - want.getBlue()) });
        if (d <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << got.toDisplayString (true) << " is not " << want.toDisplayString (true);
    }
}

TEST (KitStroke, PointCounts)
{
    struct Row { float x1, y1, x2, y2; int lines; };
    // The expected count is the length divided by 1.25, rounded up and never below 1. So 1.25
    // gives 1, while 1.26 gives ceil (1.008) = 2.
    const Row rows[] = {
        { 10, 10, 10.5f, 10.7f, 1 },      // shorter than one step: one displaced point after the start
        { 0, 0, 1.25f, 0, 1 },
        { 0, 0, 1.26f, 0, 2 },
        { 5, 5, 15, 5, 8 },               // 10 units: ceil (10 / 1.25)
        { 0, 0, 30, 40, 40 },             // 50 units
        { 3, 3, 3, 3, 1 },                // zero length still adds its point
    };
    for (const auto& r : rows)
    {
        juce::Path p;
        p.startNewSubPath (r.x1, r.y1);
        p.lineTo (r.x2, r.y2);
        const auto rough = riso::roughPath (p);
        const auto c = count (rough);
        EXPECT_EQ (c.starts, 1);
        EXPECT_EQ (c.lines, r.lines) << r.x2 << "," << r.y2;
        EXPECT_EQ (c.closes, 0);
        EXPECT_EQ (c.curves, 0);

        juce::Path::Iterator it (rough);
        ASSERT_TRUE (it.next());
        // Exact float equality holds because the displacement depends on the position alone: the
        // same coordinates must give the same result here and inside roughPath.
        EXPECT_EQ (juce::Point<float> (it.x1, it.y1), riso::displace (r.x1, r.y1));
        juce::Point<float> last;
        // The checks above found no closes or curves, so each remaining element is a lineTo and
        // x1, y1 is its end point.
        while (it.next())
            last = { it.x1, it.y1 };
        EXPECT_EQ (last, riso::displace (r.x2, r.y2)) << "ends on the displaced end point";
    }
}

TEST (KitStroke, ClosedShapesCloseAndSubPathsStaySeparate)
{
    juce::Path p;
    // A JUCE rectangle stores three lines and a close that stands for the fourth side. That side
    // must be walked in steps too, or the count falls short of 24.
    p.addRectangle (0.0f, 0.0f, 10.0f, 5.0f);   // sides 10, 5, 10, 5 -> 8 + 4 + 8 + 4 steps
    p.startNewSubPath (20.0f, 0.0f);
    p.lineTo (22.0f, 0.0f);                     // open, 2 steps
    const auto c = count (riso::roughPath (p));
    // Two starts and one close show that the open line neither joins the rectangle nor gets closed
    // itself.
    EXPECT_EQ (c.starts, 2);
    EXPECT_EQ (c.lines, 24 + 2);
    EXPECT_EQ (c.closes, 1);

    juce::Path round;
    round.addEllipse (0.0f, 0.0f, 30.0f, 30.0f);
    const auto rc = count (riso::roughPath (round));
    EXPECT_EQ (rc.starts, 1);
    EXPECT_EQ (rc.closes, 1);
    // The outline is pi * 30, about 94.2, and 94.2 / 1.25 is about 75.4. The upper bound leaves
    // room for pieces that each round their own step count up.
    EXPECT_GE (rc.lines, 75);   // about 94 units of outline, at least one point per 1.25
    EXPECT_LE (rc.lines, 120);
    EXPECT_EQ (count (riso::roughPath (juce::Path())).starts, 0);
}

TEST (KitStroke, SameplaceSamePixelsMovedDifferentWobble)
{
    // Only dx changes between calls. The size and corner radius stay the same, so a difference
    // beyond a plain shift must come from the position.
    auto draw = [] (float dx)
    {
        auto img = blank (80, 60);
        juce::Graphics g (img);
        juce::Path p;
        p.addRoundedRectangle (10.5f + dx, 10.5f, 50.0f, 35.0f, 3.0f);
        riso::strokeRough (g, p, juce::Colours::black, 1.0f);
        return img;
    };

    const auto a = draw (0.0f);
    const auto b = draw (0.0f);
    EXPECT_TRUE (samePixels (a, b));
    // Two empty images would also be equal, so this shows that something was drawn. The outline is
    // about 165 units long, well over the 100 asked for.
    EXPECT_GT (paintedPixels (a), 100);

    // Moved one unit right: compare against the first drawing shifted by one pixel.
    const auto moved = draw (1.0f);
    int differing = 0;
    // x stops at 78 because the moved drawing is read at x + 1, and 79 is its last column.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 79; ++x)
            differing += a.getPixelAt (x, y) != moved.getPixelAt (x + 1, y) ? 1 : 0;
    EXPECT_GT (differing, 20) << "the wobble follows the position, not the shape";
}

// The card is the text width plus 14, by 20 high. In the left half it starts 14 right of the
// mouse, in the right half it ends 12 left of it. In the top half it starts 16 below, in the
// bottom half it ends 6 above. For the mouse at (450, 300): 450 - 12 - 74 = 364 and 300 - 6 - 20 =
// 274.
TEST (KitTooltip, BoundsInEachQuadrant)
{
    const juce::Rectangle<int> area (100, 50, 400, 300);   // centre (300, 200)
    struct Row { int tw; juce::Point<int> mouse; juce::Rectangle<int> want; };
    // Size and position are limited to the area. A text of 900 asks for 914 and is cut to 400. A
    // mouse at y 1000 would put the top at 974, which is pulled up to 350 - 20 = 330.
    const Row rows[] = {
        { 60, { 150, 100 }, { 164, 116, 74, 20 } },     // top left: right of and below the mouse
        { 60, { 300, 200 }, { 314, 216, 74, 20 } },     // on the centre counts as top left
        { 60, { 450, 100 }, { 364, 116, 74, 20 } },     // top right: ends 12 left of the mouse
        { 60, { 150, 300 }, { 164, 274, 74, 20 } },     // bottom left: above the mouse
        { 60, { 450, 300 }, { 364, 274, 74, 20 } },     // bottom right: above and to the left
        { 60, { 490, 345 }, { 404, 319, 74, 20 } },
        { 60, { 101, 51 }, { 115, 67, 74, 20 } },
        { 60, { 480, 60 }, { 394, 76, 74, 20 } },
        { 60, { 495, 140 }, { 409, 156, 74, 20 } },
        { 60, { 460, 200 }, { 374, 216, 74, 20 } },
        { 900, { 450, 100 }, { 100, 116, 400, 20 } },   // wider than the area: as wide as it, at its left edge
        { 900, { 150, 100 }, { 100, 116, 400, 20 } },
        { 0, { 150, 100 }, { 164, 116, 14, 20 } },      // empty text
        { 60, { 160, 340 }, { 174, 314, 74, 20 } },
        { 60, { 160, 1000 }, { 174, 330, 74, 20 } },    // mouse below the area: clamped in
        { 60, { -500, 10 }, { 100, 50, 74, 20 } },      // left of and above: clamped to the corner
    };
    for (const auto& r : rows)
        EXPECT_EQ (KitLookAndFeel::tooltipBoundsFor (r.tw, r.mouse, area), r.want)
            << r.tw << " at " << r.mouse.toString();

    // A very short area: the card is as tall as the area and sits at its top.
    EXPECT_EQ (KitLookAndFeel::tooltipBoundsFor (10, { 5, 5 }, { 0, 0, 300, 12 }), juce::Rectangle<int> (19, 0, 24, 12));
}

TEST (KitTooltip, BoundsMeasureTheTextInTheTheme)
{
    Theme t;
    t.initialise();
    KitLookAndFeel laf (t);
    const juce::String text ("click to switch light and dark");
    // The expected rectangles depend on measuring at the same font height and with the same
    // rounding as getTooltipBounds; a change there must be made here too.
    const int tw = juce::roundToInt (t.font (12.0f).getStringWidthFloat (text));
    // Stops the test if the text measures to almost nothing, in which case the rectangles below
    // would prove little.
    ASSERT_GT (tw, 50);
    const juce::Rectangle<int> area (0, 0, 800, 600);
    // The mouse is right of 400 and below 300, so the card ends at 588: 600 - 12 - (tw + 14) is
    // 600 - tw - 26. Its top is 500 - 6 - 20 = 474.
    EXPECT_EQ (laf.getTooltipBounds (text, { 600, 500 }, area), juce::Rectangle<int> (600 - tw - 26, 474, tw + 14, 20));
    EXPECT_EQ (laf.getTooltipBounds ({}, { 10, 10 }, area), juce::Rectangle<int> (24, 26, 14, 20));
}

class KitProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file goes before initialise runs, so settings stored by an earlier run cannot change
        // the theme that the pixel checks compare against.
        Theme::settingsFile().deleteFile();
        theme.initialise();
    }

    Theme theme;
};

TEST_F (KitProbe, SeparatorRows)
{
    for (bool light : { true, false })
    {
        const auto p = theme.paletteFor (light);
        auto img = blank (100, 9);
        {
            juce::Graphics g (img);
            // The first flag makes the row a separator and outranks the texts: if either text were
            // drawn, pixels would turn up off the line and elsewhere would not stay 0.
            riso::menuItem (g, { 0, 0, 100, 9 }, true, true, false, false, false, "ignored", "x", theme.font (13), p);
        }
        // The dashed line sits on row floor (9/2) = 4, from x = 6 to 94, in key ink at alpha 0x66.
        int onRow = 0, elsewhere = 0, maxAlpha = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const auto c = img.getPixelAt (x, y);
                if (c.getAlpha() == 0)
                    continue;
                if (y == 4 && x >= 6 && x < 94)
                {
                    ++onRow;
                    maxAlpha = std::max (maxAlpha, (int) c.getAlpha());
                    // ARGB pixels are stored premultiplied, so faint ones lose colour precision.
                    // At alpha 0x40 one stored step is 255 / 64, about 4 levels, which fits the
                    // tolerance of 6.
                    if (c.getAlpha() >= 0x40)
                    {
                        EXPECT_TRUE (near (c.withAlpha ((juce::uint8) 255), p.keyInk, 6)) << x;
                    }
                }
                else
                    ++elsewhere;
            }
        // The line spans 88 columns. More than 40 shows it runs along the row, and fewer than 80
        // shows it has gaps.
        EXPECT_GT (onRow, 40);
        EXPECT_LT (onRow, 80) << "dashed, not solid";
        EXPECT_EQ (elsewhere, 0);
        EXPECT_NEAR (maxAlpha, 0x66, 2);
        EXPECT_TRUE (near (img.getPixelAt (6, 4), p.keyInk.withAlpha ((juce::uint8) 0x66), 3)) << "starts with a dash";
    }

    // Six units come off each end, so a width of 12 leaves nothing and 5 or 0 would leave a
    // negative length. The 13 wide row further down leaves one unit, enough to paint.
    for (int w : { 12, 5, 0 })
    {
        auto img = blank (20, 9);
        juce::Graphics g (img);
        riso::menuItem (g, { 0, 0, w, 9 }, true, true, false, false, false, {}, {}, theme.font (13), theme.palette);
        EXPECT_EQ (paintedPixels (img), 0) << "a separator " << w << " wide draws nothing";
    }
    auto wider = blank (20, 9);
    {
        juce::Graphics g (wider);
        riso::menuItem (g, { 0, 0, 13, 9 }, true, true, false, false, false, {}, {}, theme.font (13), theme.palette);
    }
    EXPECT_GT (paintedPixels (wider), 0);
}

TEST_F (KitProbe, SelectedAndPlainBoxes)
{
    for (bool light : { true, false })
    {
        const auto p = theme.paletteFor (light);
        auto img = blank (50, 30);
        {
            juce::Graphics g (img);
            riso::box (g, { 0.0f, 0.0f, 40.0f, 20.0f }, p, true, 1.5f);
        }
        // Teal over (0, 0, 38.8, 19); the pink under-block over (1.2, 1, 38.8, 19).
        EXPECT_TRUE (near (img.getPixelAt (10, 10), p.teal));
        // Pixel 37 lies wholly inside the teal, which ends at 38.8. Pixel 39 lies wholly past it
        // but inside the under-block, which ends at 1.2 + 38.8 = 40.
        EXPECT_TRUE (near (img.getPixelAt (37, 5), p.teal));
        EXPECT_TRUE (near (img.getPixelAt (39, 10), p.shadow));
        EXPECT_TRUE (near (img.getPixelAt (20, 19), p.shadow));
        EXPECT_EQ (img.getPixelAt (0, 19).getAlpha(), 0) << "no under-block left of x 1.2";
        EXPECT_EQ (img.getPixelAt (41, 10).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (20, 21).getAlpha(), 0);

        auto plain = blank (50, 30);
        {
            juce::Graphics g (plain);
            riso::box (g, { 0.0f, 0.0f, 40.0f, 20.0f }, p, false, 2.0f);
        }
        EXPECT_TRUE (near (plain.getPixelAt (20, 10), p.controlFill));
        // The outline darkens (light) or lightens (dark) the left edge toward key ink.
        const auto edge = plain.getPixelAt (0, 10);
        // The edge pixel mixes outline and fill, so no exact colour is expected. Asking which of
        // the two is nearer in brightness works in both modes, whichever one is the lighter.
        const float toInk = std::abs (edge.getBrightness() - p.keyInk.getBrightness());
        const float toFill = std::abs (edge.getBrightness() - p.controlFill.getBrightness());
        EXPECT_LT (toInk, toFill);
    }
}

TEST_F (KitProbe, TextFieldOutlines)
{
    KitLookAndFeel laf (theme);
    laf.refresh();

    auto outlineOf = [&] (juce::TextEditor& editor)
    {
        auto img = blank (60, 20);
        juce::Graphics g (img);
        laf.drawTextEditorOutline (g, 60, 20, editor);
        return img;
    };

    juce::TextEditor field;
    field.setBounds (0, 0, 60, 20);
    auto enabled = outlineOf (field);
    EXPECT_GT (paintedPixels (enabled), 100);
    // Alpha is set to 255 so that the coverage of the edge does not matter, and the wide tolerance
    // allows for blending.
    EXPECT_TRUE (near (enabled.getPixelAt (30, 0).withAlpha ((juce::uint8) 255), theme.palette.keyInk, 40));

    field.setEnabled (false);
    EXPECT_EQ (paintedPixels (outlineOf (field)), 0) << "a disabled field gets no outline";
    field.setEnabled (true);

    juce::Component parent;
    parent.addAndMakeVisible (field);
    // JUCE reports a component as disabled when its parent is, although the field's own flag is
    // still on. This case fails if the outline looks only at that flag.
    parent.setEnabled (false);
    EXPECT_EQ (paintedPixels (outlineOf (field)), 0) << "nor does a field in a disabled parent";
    parent.setEnabled (true);
    parent.removeChildComponent (&field);
}

TEST_F (KitProbe, HighlightedMenuRowIsASelectedBlockWithAccentText)
{
    const auto& p = theme.palette;
    auto img = blank (120, 22);
    {
        juce::Graphics g (img);
        // The two calls in this test differ only in the third flag, the highlight; the fourth asks
        // for the tick in both. The dot is centred 12 in from the right and halfway down: 120 - 12
        // = 108 and 22 / 2 = 11.
        riso::menuItem (g, { 0, 0, 120, 22 }, false, true, true, true, false, "ll", {}, theme.font (13), p);
    }
    EXPECT_TRUE (near (img.getPixelAt (5, 3), p.teal));
    EXPECT_TRUE (near (img.getPixelAt (116, 12), p.shadow));
    EXPECT_TRUE (near (img.getPixelAt (108, 11), p.onAccent)) << "the tick dot on a lit row";

    auto idle = blank (120, 22);
    {
        juce::Graphics g (idle);
        riso::menuItem (g, { 0, 0, 120, 22 }, false, true, false, true, false, "ll", {}, theme.font (13), p);
    }
    EXPECT_EQ (idle.getPixelAt (5, 3).getAlpha(), 0);
    EXPECT_TRUE (near (idle.getPixelAt (108, 11), p.teal)) << "the tick dot";
    // Below and right of the dot its pink offset shows.
    const auto under = idle.getPixelAt (109, 13).withAlpha ((juce::uint8) 255);
    // Sums the channel differences. The pixel sampled is near the edge of the dot and its offset,
    // so the test asks which colour is nearer instead of expecting a match.
    auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    EXPECT_GT (idle.getPixelAt (109, 13).getAlpha(), 100);
    EXPECT_LT (distance (under, p.shadow), distance (under, p.teal)) << "its pink offset";
}

TEST_F (KitProbe, DotTilesAreCachedByColourSpacingAndRadius)
{
    // The cache is shared by the whole process and earlier tests may have filled it, so only
    // growth is checked. The colour used below must not be painted with these sizes by another
    // test, or the count would not rise.
    const int before = riso::cachedTileCount();
    auto paint = [] (juce::Colour c, float spacing, float radius)
    {
        auto img = blank (40, 40);
        juce::Graphics g (img);
        riso::fillDots (g, { 0.0f, 0.0f, 40.0f, 40.0f }, c, spacing, radius);
        return img;
    };

    const auto a = paint (juce::Colour (0xff102030), 2.4f, 0.5f);
    EXPECT_EQ (riso::cachedTileCount(), before + 1);
    const auto b = paint (juce::Colour (0xff102030), 2.4f, 0.5f);
    EXPECT_EQ (riso::cachedTileCount(), before + 1);
    EXPECT_TRUE (samePixels (a, b));
    // One step in the blue channel is enough for a new tile. The changes of radius and of spacing
    // below add one each, which makes four in total.
    paint (juce::Colour (0xff102031), 2.4f, 0.5f);
    EXPECT_EQ (riso::cachedTileCount(), before + 2);
    paint (juce::Colour (0xff102030), 2.4f, 0.6f);
    paint (juce::Colour (0xff102030), 2.5f, 0.5f);
    EXPECT_EQ (riso::cachedTileCount(), before + 4);

    // The tile: 48 pixels square, 25 dots of radius 2 at a pitch of 9.6 pixels.
    const auto tile = riso::dotTile (juce::Colour (0xff102030), 2.4f, 0.5f);
    ASSERT_EQ (tile.getWidth(), 48);
    ASSERT_EQ (tile.getHeight(), 48);
    EXPECT_TRUE (near (tile.getPixelAt (4, 4), juce::Colour (0xff102030), 30));
    EXPECT_EQ (tile.getPixelAt (9, 9).getAlpha(), 0);
    EXPECT_TRUE (near (tile.getPixelAt (43, 43), juce::Colour (0xff102030), 30));

    // Shown at a quarter: dots 1 unit across at a pitch of 2.4 units.
    int dots = 0;
    // Row 1 crosses the first line of dots, centred at 1.2. 24 units hold 24 / 2.4 = 10 dots about
    // one pixel wide; the bounds allow for soft edges.
    for (int x = 0; x < 24; ++x)
        dots += a.getPixelAt (x, 1).getAlpha() > 100 ? 1 : 0;
    EXPECT_GE (dots, 8);
    EXPECT_LE (dots, 12);

    // Nonsense sizes make no tile and draw nothing.
    EXPECT_EQ (paintedPixels (paint (juce::Colours::black, 0.0f, 0.5f)), 0);
    EXPECT_EQ (paintedPixels (paint (juce::Colours::black, -3.0f, 0.5f)), 0);
    EXPECT_EQ (paintedPixels (paint (juce::Colours::black, 1.0e6f, 0.5f)), 0);
}

TEST_F (KitProbe, GrainTilesFollowTheModeNotThePalette)
{
    const auto light = riso::grainTile (true);
    const auto dark = riso::grainTile (false);
    ASSERT_EQ (light.getWidth(), 1024);
    ASSERT_EQ (light.getHeight(), 1024);
    // Compares the shared pixel storage, not the contents, so a second tile that merely looked the
    // same would fail.
    EXPECT_EQ (light.getPixelData(), riso::grainTile (true).getPixelData()) << "made once";

    int inkish = 0, pinkish = 0, clear = 0, maxAlpha = 0;
    // Every third pixel each way gives 342 * 342 samples, plenty for the rare pink specks without
    // reading a million pixels.
    for (int y = 0; y < 1024; y += 3)
        for (int x = 0; x < 1024; x += 3)
        {
            const auto c = light.getPixelAt (x, y);
            maxAlpha = std::max (maxAlpha, (int) c.getAlpha());
            if (c.getAlpha() == 0) { ++clear; continue; }
            // Below alpha 40 the colour recovered from a premultiplied pixel is too coarse to tell
            // ink from pink, so such pixels count toward neither.
            if (c.getAlpha() < 40) continue;
            const auto opaque = c.withAlpha ((juce::uint8) 255);
            if (near (opaque, juce::Colour (0xFF24263A), 12)) ++inkish;
            else if (near (opaque, juce::Colour (0xFFFF4FA3), 12)) ++pinkish;
        }
    EXPECT_GT (inkish, 100);
    EXPECT_GT (pinkish, 0);
    EXPECT_GT (clear, 100);
    // 0.6 * 255 is 153, with one more for rounding. The dark tile checked below uses 0.5 instead.
    EXPECT_LE (maxAlpha, 154) << "strength at most 1, times 0.6";

    // One pixel against the formula.
    auto N = [] (float u, float v, int period, int a, int b) { return ombry::ui::riso::noise (u, v, period, a, b); };
    for (auto [x, y] : { std::pair<int, int> { 0, 0 }, { 100, 200 }, { 513, 77 }, { 1023, 1023 } })
    {
        const float fx = (float) x, fy = (float) y;
        // Each period is the frequency times the tile width of 1024, rounded down: 0.65 * 1024 =
        // 665.6 gives 665, and 1.3 * 1024 = 1331.2 gives 1331. The weights add up to 1, so a blend
        // of 0.5 leaves a grain of 0.08, and one below about 0.406 leaves none.
        const float grain = juce::jlimit (0.0f, 1.0f, (0.62f * N (0.65f * fx, 0.65f * fy, 665, 1441, 10747)
                                                       + 0.38f * N (1.3f * fx, 1.3f * fy, 1331, 1572, 11724) - 0.5f) * 0.85f + 0.08f);
        // Only noise peaks become specks. Ink starts above 0.945 and is full 1 / 22 higher, near
        // 0.990; pink starts above 0.955 and is full near 0.997.
        const float ink = juce::jlimit (0.0f, 1.0f, (N (0.225f * fx, 0.225f * fy, 230, 655, 4885) - 0.945f) * 22.0f);
        const float pink = juce::jlimit (0.0f, 1.0f, (N (0.25f * fx, 0.25f * fy, 256, 2751, 20517) - 0.955f) * 24.0f);
        const float m = std::max (grain, ink);
        const float strength = pink > m ? pink : m;
        EXPECT_NEAR (dark.getPixelAt (x, y).getAlpha(), strength * 0.5f * 255.0f, 1.5f) << x << "," << y;
    }
}

TEST (KitCache, TileImagesGoWithJuceShutdown)
{
    // In this style the child process runs the test binary afresh, so its cache starts empty and
    // the count can be exactly 2.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // deleteAll destroys every JUCE object registered for shutdown, which later tests could still
    // need, so it runs in the child only. The result comes back as the exit code, and _Exit leaves
    // without running static destructors.
    EXPECT_EXIT (
        {
            riso::dotTile (juce::Colours::red, 2.4f, 0.5f);
            riso::grainTile (true);
            const bool made = riso::cachedTileCount() == 2;
            juce::DeletedAtShutdown::deleteAll();
            const bool gone = riso::cachedTileCount() == 0;
            std::_Exit (made && gone ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
