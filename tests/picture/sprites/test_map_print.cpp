/*
 * Checks the painted world map pixel by pixel against positions and colours worked out by hand.
 * Most tests paint a snapshot and an isle table into a fresh image, turn world coordinates into a
 * pixel, and compare the colour there. The world measures 63000 by 42000 and wraps on both axes,
 * so several cases place isles or the player beyond a seam and look for them at the wrapped spot.
 * Numbers that are not finite are also fed in, to show that painting carries on without them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "picture/passes/MapPrint.h"
#include "world/Skerrows.h"

namespace
{

using namespace skerrows;

constexpr int mapW = 704, mapH = 470;

Snapshot playerAt (double x, double z, float heading)
{
    Snapshot s {};
    s.x = x;
    s.z = z;
    s.heading = heading;
    return s;
}

juce::Image paint (const IsleTable& isles, const Snapshot& s, int w = mapW, int h = mapH)
{
    // The image starts cleared to transparent, so an opaque pixel later proves that the painter
    // reached it. The software image type keeps the pixels in plain memory for getPixelAt.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    map::paintMap (image, isles, s);
    return image;
}

juce::Point<int> onMap (const juce::Image& image, double x, double z)
{
    // Rounds to the nearest pixel, so a point near the far seam can land one past the edge: z =
    // 41990 gives 41990 * 470 / 42000 = 469.89, hence row 470 of an image whose last row is 469.
    // Search with colourNear for such points.
    return { (int) std::lround (x * image.getWidth() / 63000.0), (int) std::lround (z * image.getHeight() / 42000.0) };
}

/** True when a pixel within `reach` of p (held inside the image) has the colour. */
bool colourNear (const juce::Image& image, juce::Point<int> p, juce::Colour colour, int reach = 2)
{
    for (int y = p.y - reach; y <= p.y + reach; ++y)
        for (int x = p.x - reach; x <= p.x + reach; ++x)
            if (x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight() && image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

TEST (MapPrint, SizesAndViewport)
{
    EXPECT_EQ (map::imageSizeFor (504, 336), (frame::Size { 504, 336 }));
    EXPECT_EQ (map::imageSizeFor (1100, 733), (frame::Size { 1100, 733 }));
    // 1100 * 1344 / 2016 = 733.3, so the capped size keeps the shape of the request.
    EXPECT_EQ (map::imageSizeFor (2016, 1344), (frame::Size { 1100, 733 }));   // capped, scaled up by GL
    EXPECT_EQ (map::imageSizeFor (3000, 2000).width, 1100);
    EXPECT_EQ (map::imageSizeFor (1, 1), (frame::Size { 2, 2 }));

    // The map card's window (28, 112, 504, 336) of the design surface, bottom-left origin.
    EXPECT_EQ (map::viewportFor (1.0, 560), (frame::Area { 28, 112, 504, 336 }));
    // Each value is scaled and rounded on its own: 28 * 1.4 = 39.2, 112 * 1.4 = 156.8, 504 * 1.4 =
    // 705.6 and 336 * 1.4 = 470.4. The y then counts from the bottom, as surface height minus top
    // offset minus height.
    EXPECT_EQ (map::viewportFor (1.4, 784), (frame::Area { 39, 784 - 157 - 470, 706, 470 }));
    EXPECT_EQ (map::viewportFor (2.8, 1568), (frame::Area { 78, 1568 - 314 - 941, 1411, 941 }));
}

TEST (MapPrint, SeaBandsFromTheMiddleToThePoles)
{
    IsleTable empty {};
    const auto image = paint (empty, playerAt (-1.0, -1.0, std::numeric_limits<float>::quiet_NaN()));

    // Band j: v = |(j + 0.5) / 24 - 0.5|, q = clamp (2 v / 0.64), p = clamp ((2 v - 0.64) / 0.36).
    auto expected = [] (int j)
    {
        // Band 0: v = 0.479, so q is held at 1 and p = (0.958 - 0.64) / 0.36 = 0.884. Red is then
        // 108 + 51 * 0.884 = 153.1, which rounds to 153.
        const double v = std::fabs ((j + 0.5) / 24.0 - 0.5);
        const double p = std::clamp ((2.0 * v - 0.64) / 0.36, 0.0, 1.0);
        const double q = std::clamp (2.0 * v / 0.64, 0.0, 1.0);
        auto m = [&] (double a, double b) { return (int) std::lround (a + (b - a) * p); };
        return juce::Colour ((std::uint8_t) m (91 + 17 * q, 159), (std::uint8_t) m (111 + 23 * q, 180), (std::uint8_t) m (168 + 14 * q, 210));
    };

    for (int j = 0; j < 24; ++j)
    {
        // Samples the middle row of a band about 19.6 pixels high, so rounding at the band borders
        // cannot matter.
        const int y = (int) ((j + 0.5) * mapH / 24.0);
        EXPECT_EQ (image.getPixelAt (mapW / 3, y), expected (j)) << "band " << j;
    }

    EXPECT_EQ (expected (11), juce::Colour (92, 112, 169));   // the middle: deep blue
    EXPECT_EQ (expected (0), juce::Colour (153, 175, 207));   // the poles: pale
    EXPECT_EQ (expected (0), expected (23));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (mapW - 1, mapH - 1).getAlpha(), 255);
}

TEST (MapPrint, GoneIslesGoAndMovedThingIslesShowWhereTheyAre)
{
    IsleTable isles = baseSkerrows();
    const auto& isle = isles[3];
    const auto s = playerAt (1000.0, 1000.0, 0.0f);
    const auto before = paint (isles, s);
    const auto centre = onMap (before, isle.x, isle.z);
    const auto* c = map::land[isle.type];
    const juce::Colour shore (c[0], c[1], c[2]);
    EXPECT_EQ (before.getPixelAt (centre.x, centre.y), shore);

    // Gone: sea again (its ripples go with it).
    auto gone = s;
    // The flag lives in the snapshot while the isle table stays the same, so the painter has to
    // consult both.
    gone.isleStates[3].gone = 1;
    const auto after = paint (isles, gone);
    EXPECT_NE (after.getPixelAt (centre.x, centre.y), shore);
    EXPECT_EQ (after.getPixelAt (centre.x, centre.y).getAlpha(), 255);

    // Moved to the seams: drawn wrapped into the world, at its new place.
    const struct { float x, z; double mx, mz; } moves[] = {
        { 20000.0f, 30000.0f, 20000.0, 30000.0 },
        { 63000.0f + 500.0f, 41990.0f, 500.0, 41990.0 },
        { -700.0f, -300.0f, 62300.0, 41700.0 },
        { 126400.0f, 84350.0f, 400.0, 350.0 },
    };

    // The expected place is the position modulo the world size: 126400 - 2 * 63000 = 400 and 84350
    // - 2 * 42000 = 350, so more than one lap must wrap too.
    for (const auto& m : moves)
    {
        // A fresh copy for each move keeps the moves independent of one another.
        auto moved = isles;
        moved[3].x = m.x;
        moved[3].z = m.z;
        const auto image = paint (moved, s);
        const auto at = onMap (image, m.mx, m.mz);
        EXPECT_TRUE (colourNear (image, at, shore)) << m.x << ", " << m.z;
        EXPECT_NE (image.getPixelAt (centre.x, centre.y), shore) << "left its old place";
    }

    // Rows of values that are not numbers are left out, and the rest of the map still draws.
    auto hostile = isles;
    hostile[3].x = std::numeric_limits<float>::quiet_NaN();
    hostile[4].phase = std::numeric_limits<float>::infinity();
    hostile[5].z = -std::numeric_limits<float>::infinity();
    const auto image = paint (hostile, s);
    EXPECT_NE (image.getPixelAt (centre.x, centre.y), shore);
    // Isle 10 comes after the three broken rows, so finding its colour shows that they did not end
    // the drawing early.
    const auto other = onMap (image, isles[10].x, isles[10].z);
    const auto* o = map::land[isles[10].type];
    EXPECT_TRUE (colourNear (image, other, juce::Colour (o[0], o[1], o[2])));
}

TEST (MapPrint, ThePlayersMarkAndHeading)
{
    IsleTable empty {};
    const auto sea = paint (empty, playerAt (-1.0, -1.0, std::numeric_limits<float>::quiet_NaN()));

    // The player across the x seam, heading +z (down the map).
    const auto image = paint (empty, playerAt (63000.0 + 31500.0, 21000.0, 0.0f));
    // 94500 wraps to 31500, the middle of the map, which is pixel (352, 235).
    const auto at = onMap (image, 31500.0, 21000.0);
    EXPECT_EQ (image.getPixelAt (at.x, at.y), juce::Colour (0xffb0667fu));
    // The mark scales with the map width: 704 / 1356 = 0.519, so 25 units reach 12 pixels from the
    // centre and 12 units reach 6.
    const float h = (float) mapW / 1356.0f;
    EXPECT_EQ (image.getPixelAt (at.x, at.y + (int) (25.0f * h)), juce::Colour (0xffb0667fu)) << "the heading line";
    // The same distance on the opposite side must still be plain sea, which proves that the line
    // points one way only.
    EXPECT_EQ (image.getPixelAt (at.x, at.y - (int) (25.0f * h)), sea.getPixelAt (at.x, at.y - (int) (25.0f * h)));
    EXPECT_EQ (image.getPixelAt (at.x + (int) (12.0f * h), at.y), juce::Colour (0xfffaf9f6u)) << "the paper rim";

    // Nothing without a position.
    const auto none = paint (empty, playerAt (std::numeric_limits<double>::quiet_NaN(), 10.0, 0.0f));
    EXPECT_EQ (none.getPixelAt (0, 0), sea.getPixelAt (0, 0));
}

} // namespace
