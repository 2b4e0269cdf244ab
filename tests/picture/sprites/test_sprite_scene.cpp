/*
 * Tests the steps between world positions and finished sprite images. Points are projected through
 * a simple camera, world cells are hashed and layered, and landmarks and lights are sorted into
 * fixed-size lists for the shader. Sprites are then ordered far to near and painted into a colour
 * image and a depth image. The expected values come from hand-worked numbers or from a second
 * calculation inside the test. Wrapping at the seams, equal distances, full lists and values that
 * are not finite get cases of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "picture/frame/FrameGeometry.h"
#include "picture/sprites/SpriteScene.h"

namespace
{

using namespace skerrows;
using sprites::project;

/** A camera at (x, 10, z) looking along +z, right +x, up +y. */
CameraPose cameraAt (double x, double z)
{
    CameraPose c;
    c.x = x;
    c.y = 10.0;
    c.z = z;
    // With these unit axes a point's depth is simply its wrapped z offset from the camera, and its
    // sideways and upward offsets are the wrapped x difference and y - 10. The expected values
    // below rely on that.
    c.forward = { 0.0f, 0.0f, 1.0f };
    c.right = { 1.0f, 0.0f, 0.0f };
    c.up = { 0.0f, 1.0f, 0.0f };
    return c;
}

TEST (SpriteProjection, ScreenPointsAcrossTheSeamsAndBehindTheCamera)
{
    constexpr float W = 400.0f, H = 300.0f;
    // A visible point lands at sx = W / 2 + dx / (0.85 d) * H / 2, and sy likewise with the sign
    // turned, since screen y grows downwards. Both axes use H / 2, so the scale is the same across
    // and down. Offsets take the short way over a seam: from x = 62990 to 15 is 15 + 63000 - 62990
    // = 25. A point counts as in front from d = 0.5 on.
    const struct
    {
        const char* name;
        double cx, cz, x, y, z;
        bool inFront;
        // sx and sy are compared only where inFront is true. The depth d is compared in each row
        // and is negative behind the camera.
        float sx, sy, d;
    } cases[] = {
        { "straight ahead", 1000.0, 1000.0, 1000.0, 10.0, 1100.0, true, 200.0f, 150.0f, 100.0f },
        // 0.85 d = 85: one unit right is H / 2 / 85 pixels.
        { "right and up", 1000.0, 1000.0, 1017.0, 27.0, 1100.0, true, 200.0f + 17.0f / 85.0f * 150.0f, 150.0f - 17.0f / 85.0f * 150.0f, 100.0f },
        { "ahead across the z seam", 100.0, 41990.0, 100.0, 10.0, 30.0, true, 200.0f, 150.0f, 40.0f },
        { "right across the x seam", 62990.0, 500.0, 15.0, 10.0, 525.0, true, 200.0f + 25.0f / 21.25f * 150.0f, 150.0f, 25.0f },
        { "left across the x seam", 10.0, 500.0, 62995.0, 10.0, 517.0, true, 200.0f - 15.0f / 14.45f * 150.0f, 150.0f, 17.0f },
        { "at the camera plane", 1000.0, 1000.0, 1005.0, 10.0, 1000.0, false, 0.0f, 0.0f, 0.0f },
        { "just short of half a unit", 1000.0, 1000.0, 1000.0, 10.0, 1000.49, false, 0.0f, 0.0f, 0.49f },
        { "half a unit ahead", 1000.0, 1000.0, 1000.0, 10.0, 1000.5, true, 200.0f, 150.0f, 0.5f },
        { "behind", 1000.0, 1000.0, 1000.0, 10.0, 900.0, false, 0.0f, 0.0f, -100.0f },
        { "behind across the seam", 100.0, 20.0, 100.0, 10.0, 41950.0, false, 0.0f, 0.0f, -70.0f },
    };

    for (const auto& c : cases)
    {
        const auto p = project (cameraAt (c.cx, c.cz), W, H, c.x, c.y, c.z);
        EXPECT_EQ (p.inFront(), c.inFront) << c.name;
        EXPECT_NEAR (p.d, c.d, 1.0e-3) << c.name;

        if (c.inFront)
        {
            EXPECT_NEAR (p.sx, c.sx, 1.0e-3) << c.name;
            EXPECT_NEAR (p.sy, c.sy, 1.0e-3) << c.name;
        }
    }

    // A point that is not a number is never in front.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Here only x is not a number, although the camera looks along z, so a bad sideways coordinate
    // must reject the point as well.
    EXPECT_FALSE (project (cameraAt (0.0, 0.0), W, H, nan, 0.0, 10.0).inFront());
    // Even a huge depth limit must not let the point through.
    EXPECT_FALSE (project (cameraAt (0.0, 0.0), W, H, 0.0, 0.0, nan).within (1.0e9f));
}

TEST (SpriteProjection, FacingLeftComesFromTheNextPointOnScreen)
{
    const auto camera = cameraAt (1000.0, 1000.0);
    const IsleTable isles {};
    const Terrain terrain;
    const EffectState effects;
    const Snapshot s {};
    const sprites::Scene scene { s, camera, 400.0f, 300.0f, terrain, isles, effects };
    const auto here = scene.at (1000.0, 10.0, 1100.0);

    // The last three arguments are a step from the point: one unit towards -x lowers the screen x,
    // so the sprite faces left.
    EXPECT_TRUE (scene.facesLeft (here, 1000.0, 10.0, 1100.0, -1.0, 0.0, 0.0));
    EXPECT_FALSE (scene.facesLeft (here, 1000.0, 10.0, 1100.0, 1.0, 0.0, 0.0));
    EXPECT_FALSE (scene.facesLeft (here, 1000.0, 10.0, 1100.0, 0.0, 0.0, 1.0));   // straight away: same x

    // The second point behind the camera never faces left.
    const auto close = scene.at (1000.0, 10.0, 1000.7);
    // The point is 0.7 ahead and the step takes 0.8 off, leaving the second point at -0.1. Its x
    // step of -0.6 would otherwise mean left, so the answer must come from the check on depth.
    EXPECT_FALSE (scene.facesLeft (close, 1000.0, 10.0, 1000.7, -0.6, 0.0, -0.8));
}

//==============================================================================
TEST (SpriteCells, HashesAreUnsignedForNegativeAndLargeCells)
{
    // The oracle: the same products in 64-bit signed arithmetic, reduced modulo 2^32.
    auto mod32 = [] (std::int64_t v) { return (std::uint32_t) (std::uint64_t) (v & 0xffffffffLL); };
    auto light = [&] (std::int64_t a, std::int64_t b)
    {
        // Each operand is reduced below 2^32 first and the factors are below 2^27, so the products
        // stay under 2^59 and cannot overflow signed 64-bit arithmetic.
        return mod32 (mod32 (a) * (std::int64_t) 73856093) ^ mod32 (mod32 (b) * (std::int64_t) 19349663);
    };

    // With cells of 40 units the world has 1575 by 1050 of them, so 1574 and 1049 are the last
    // indices, and 1575 and -3 lie over the seams. The final pairs reach the 32-bit limits and go
    // past them, where only the low 32 bits may count.
    const std::int64_t cells[][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { -1, -1 }, { -3, 2 }, { 1574, 1049 },
                                      { 1575, -3 }, { 2147483647LL, -2147483647LL - 1 }, { 6000000000LL, -6000000000LL } };

    for (const auto& c : cells)
    {
        EXPECT_EQ (sprites::lightCellHash (c[0], c[1]), light (c[0], c[1])) << c[0] << ", " << c[1];

        // Layer 0 returns this first mix unchanged; the other layers tested mix once more below.
        const std::uint32_t h0 = (std::uint32_t) ((std::uint64_t) light (c[0], c[1]) * (std::uint64_t) 0x9e3779b1u);
        EXPECT_EQ (sprites::seaLifeHash (c[0], c[1], 0), h0);

        for (const int layer : { 1, 2, 7 })
        {
            // Both sides of the exclusive or are 32-bit values, so the product with the last
            // factor fits in 64 unsigned bits before it is cut down.
            const std::uint64_t mixed = h0 ^ (std::uint32_t) ((std::uint64_t) layer * (std::uint64_t) 83492791u);
            EXPECT_EQ (sprites::seaLifeHash (c[0], c[1], layer), (std::uint32_t) (mixed * (std::uint64_t) 0x85ebca77u))
                << c[0] << ", " << c[1] << " layer " << layer;
        }
    }

    // Worked values.
    EXPECT_EQ (sprites::lightCellHash (1, 1), 73856093u ^ 19349663u);
    // Cell -1 reduces to 2^32 - 1, so its product is 2^32 - 73856093 = 4221111203, and cell 0 adds
    // nothing to the exclusive or.
    EXPECT_EQ (sprites::lightCellHash (-1, 0), 0u - 73856093u);
}

TEST (SpriteCells, SeaLifeLayersAroundADiver)
{
    const struct { double y; int first, last; } cases[] = {
        { -2.0, 0, 2 },      // L0 = -1
        { -8.0, 0, 2 },      // L0 = 0
        { -67.9, 0, 2 },
        { -68.0, 0, 3 },     // L0 = 1
        { -188.0, 0, 5 },    // L0 = 3 would start at 1: L0 < 3 is false, so 1..5
        { -248.0, 2, 6 },    // L0 = 4
        { -1000.0, 14, 18 }, // the trench
    };

    for (const auto& c : cases)
    {
        const auto l = sprites::seaLifeLayers (c.y);
        const int l0 = (int) std::floor ((-8.0 - c.y) / 60.0);
        // The window is normally two layers either side of L0, with the first layer held at 0. For
        // y = -1000, 992 / 60 = 16.5 gives L0 = 16 and layers 14 to 18. At L0 = 2 both branches
        // would give 0, so the switch at 3 leaves no jump.
        EXPECT_EQ (l.first, l0 < 3 ? 0 : l0 - 2) << c.y;
        EXPECT_EQ (l.last, l0 < 0 ? 2 : l0 + 2) << c.y;
    }

    EXPECT_EQ (sprites::seaLifeLayers (-188.0).first, 1);
    EXPECT_EQ (sprites::seaLifeLayers (-188.0).last, 5);

    // Hostile heights stay a bounded loop.
    for (const double y : { -1.0e300, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        const auto l = sprites::seaLifeLayers (y);
        // Only the width is checked: at most five layers, whatever the height. A loop over first
        // to last therefore stays short even when y is infinite or not a number.
        EXPECT_LE (l.last - l.first, 4) << y;
    }

    std::int64_t cell = 0;
    EXPECT_TRUE (sprites::cellOf (-0.5, 40.0, cell));
    // -0.5 / 40 must round down to -1. Cutting towards zero would give 0 and merge the cells on
    // either side of the origin.
    EXPECT_EQ (cell, -1);
    EXPECT_TRUE (sprites::cellOf (62999.0, 70.0, cell));
    EXPECT_EQ (cell, 899);
    EXPECT_FALSE (sprites::cellOf (std::numeric_limits<double>::quiet_NaN(), 40.0, cell));
    // The quotient is far beyond the range of a 64-bit integer, so the call has to report failure
    // instead of converting it.
    EXPECT_FALSE (sprites::cellOf (1.0e300, 40.0, cell));
}

//==============================================================================
TEST (SpriteLists, TheSixteenNearestLandmarksReachTheShader)
{
    const auto camera = cameraAt (100.0, 41990.0);
    std::vector<sprites::Near> near;

    // 20 candidates given far to near; distances 100 down to 5.
    for (int i = 0; i < 20; ++i)
    {
        sprites::Near n;
        // The distance is set by hand and does not match x and z, so the order of the result can
        // only come from this field.
        n.distance = 100.0f - 5.0f * (float) i;
        n.ground = -2.0f;
        n.x = 110.0f + (float) i;
        n.z = 5.0f;                     // across the z seam from the camera
        n.size = 2.0f;
        n.scale = 1.5f + (float) i;
        n.angle = 0.5f;
        // The nearest 16 are indices 19 down to 4, which still cover each kind from 0 to 11, so
        // the jetty branch below is exercised.
        n.kind = i % 12;
        n.index = i;
        near.push_back (n);
    }

    EffectState::ShaderLists lists;
    sprites::writeLandmarks (near.data(), (int) near.size(), camera, lists);
    ASSERT_EQ (lists.uLn, 16);

    // Nearest first: index 19 (5), 18, ...
    EXPECT_EQ (lists.uM[0][3], 19.0f);
    // Index 4 is the last one kept, at distance 80. Indices 0 to 3, at 100 down to 85, fall off
    // the end.
    EXPECT_EQ (lists.uM[15][3], 4.0f);

    for (int i = 0; i < 16; ++i)
    {
        const int index = (int) lists.uM[i][3];
        // The call reorders the caller's own array, so near[i] now matches entry i of the list.
        // Code that still needs the old order has to copy it first.
        const auto& n = near[(size_t) i];   // sorted in place
        EXPECT_EQ (n.index, index);
        EXPECT_FLOAT_EQ (lists.uL[i][0], (float) (110 + index) - 100.0f);
        // The list holds offsets from the camera, taken over the seam: 5 + 42000 - 41990 = 15.
        EXPECT_FLOAT_EQ (lists.uL[i][2], 15.0f);
        EXPECT_FLOAT_EQ (lists.uL[i][3], 1.5f + (float) index);
        const int kind = index % 12;
        EXPECT_EQ (lists.uM[i][0], (float) kind);
        EXPECT_FLOAT_EQ (lists.uL[i][1], kind == landmarkJetty ? 0.0f : -2.0f) << "jetties stand at the surface";
        EXPECT_FLOAT_EQ (lists.uM[i][1], kind == landmarkJetty ? 0.5f - 1.5708f : 0.85f);
        EXPECT_NEAR (lists.uM[i][2], 0.045f, 1.0e-5);
    }

    // Equal distances keep their order; a kind above 11 arrives as 9.
    std::vector<sprites::Near> ties (3);
    for (int i = 0; i < 3; ++i)
    {
        ties[(size_t) i].distance = 7.0f;
        ties[(size_t) i].index = i;
        ties[(size_t) i].kind = 12 + i;
    }

    // The same lists object is used again, and its count goes from 16 to 3 and then to 0: each
    // call replaces the landmarks and does not append to them.
    sprites::writeLandmarks (ties.data(), 3, camera, lists);
    EXPECT_EQ (lists.uLn, 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (lists.uM[i][3], (float) i);
        EXPECT_EQ (lists.uM[i][0], 9.0f);
    }

    sprites::writeLandmarks (nullptr, 0, camera, lists);
    EXPECT_EQ (lists.uLn, 0);
}

TEST (SpriteLists, LightsNearestFirstAfterThoseStoredUpToTwelve)
{
    EffectState::ShaderLists lists;
    // Nine entries count as stored already, which leaves room for three of the five new ones under
    // the limit of twelve.
    lists.uGn = 9;
    sprites::Gl lights[5];

    for (int i = 0; i < 5; ++i)
        lights[i] = { 50.0f - (float) i, (float) i, 1.0f, 2.0f, 0.1f * (float) i };

    sprites::writeLights (lights, 5, lists);
    EXPECT_EQ (lists.uGn, 12);
    // Distances run from 50 for i = 0 down to 46 for i = 4, so i = 4, 3 and 2 are added in that
    // order and the two farthest are dropped. The nine earlier entries keep their places whatever
    // their distance.
    EXPECT_EQ (lists.uG[9][0], 4.0f);
    EXPECT_EQ (lists.uG[10][0], 3.0f);
    EXPECT_EQ (lists.uG[11][0], 2.0f);
}

//==============================================================================
/** A test painter: a filled antialiased disc in the colour pass' own colour, or the grey. */
Picture::Sprite disc (float depth, float x, float y, float r, juce::Colour colour, bool colourOnly = false)
{
    // The painter runs later, from paintAll, after disc has returned, so it captures its values by
    // copy. References to the parameters would dangle by then.
    return { depth, [=] (Picture::Pass& pass)
    {
        // Skipping the depth pass leaves whatever depth was painted there before.
        if (pass.depth && colourOnly)
            return;

        pass.g.setColour (pass.depth ? pass.depthColour : colour);
        pass.g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    } };
}

TEST (SpriteOverlays, FarToNearStableAndTheNearestGreyWins)
{
    std::vector<Picture::Sprite> list;
    list.push_back (disc (-1.0f, 20.0f, 20.0f, 6.0f, juce::Colours::red));        // the player
    list.push_back (disc (100.0f, 20.0f, 20.0f, 10.0f, juce::Colours::green));
    list.push_back (disc (20000.0f, 20.0f, 20.0f, 14.0f, juce::Colours::blue));   // the comet
    list.push_back (disc (500.0f, 50.0f, 20.0f, 8.0f, juce::Colours::yellow));
    list.push_back (disc (500.0f, 50.0f, 20.0f, 8.0f, juce::Colours::magenta));   // same depth, later
    list.push_back (disc (40.0f, 50.0f, 40.0f, 8.0f, juce::Colours::white, true)); // a halo

    // Equal depths keep list order whatever else is in the list.
    for (int extra = 0; extra < 40; ++extra)
        list.push_back (disc (500.0f, 200.0f, 200.0f, 1.0f, juce::Colour ((std::uint32_t) (0xff000000u + (std::uint32_t) extra))));

    // The list now holds 46 sprites. Many sorts treat very short lists by insertion, which is
    // stable, so a long run of equal depths is needed to expose an unstable one. The extra discs
    // sit at (200, 200), outside the 100 by 60 images, and touch no pixel checked below.
    sprites::sortFarToNear (list);

    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE (list[i - 1].depth, list[i].depth);

    EXPECT_EQ (list.front().depth, 20000.0f);
    EXPECT_EQ (list.back().depth, -1.0f);

    juce::Image colour (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
    juce::Image depth (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
    // Starting from orange shows that paintAll clears the image itself; otherwise the alpha checks
    // for 0 further down would fail.
    depth.clear (depth.getBounds(), juce::Colours::orange);   // cleared first
    sprites::paintAll (list, colour, depth);

    auto grey = [] (float d) { return (int) frame::depthGrey (d); };
    EXPECT_EQ (colour.getPixelAt (20, 20), juce::Colours::red);
    EXPECT_EQ (depth.getPixelAt (20, 20).getRed(), grey (-1.0f));
    EXPECT_EQ (depth.getPixelAt (20, 20).getRed(), 0);
    // Three discs share the centre (20, 20) with radii 6, 10 and 14. Row 12 lies about 8 away,
    // outside the nearest disc but inside the middle one, and row 8 lies about 12 away, where only
    // the farthest remains.
    EXPECT_EQ (depth.getPixelAt (20, 12).getRed(), grey (100.0f));
    EXPECT_EQ (depth.getPixelAt (20, 8).getRed(), grey (20000.0f));
    EXPECT_EQ (depth.getPixelAt (20, 8).getRed(), 255);
    EXPECT_EQ (colour.getPixelAt (50, 20), juce::Colours::magenta) << "the later of two equal depths is painted last";
    EXPECT_EQ (depth.getPixelAt (50, 20).getRed(), grey (500.0f));
    EXPECT_EQ (depth.getPixelAt (50, 20).getAlpha(), 255);

    // A colour-only part leaves the depth image empty.
    EXPECT_EQ (colour.getPixelAt (50, 40), juce::Colours::white);
    EXPECT_EQ (depth.getPixelAt (50, 40).getAlpha(), 0);
    EXPECT_EQ (depth.getPixelAt (90, 55).getAlpha(), 0);

    // Antialiased edges of the depth image are premultiplied: grey x coverage.
    int edges = 0;

    // This window holds the whole rim of the radius 8 discs at (50, 20), and no disc of another
    // depth reaches into it.
    for (int y = 10; y <= 30; ++y)
        for (int x = 40; x <= 60; ++x)
        {
            const auto px = depth.getPixelAt (x, y);   // un-premultiplied by getPixelAt

            // Full coverage is not an edge, and at very low alpha the stored grey has too few
            // steps to be recovered accurately.
            if (px.getAlpha() > 8 && px.getAlpha() < 255)
            {
                ++edges;
                EXPECT_NEAR (px.getRed(), grey (500.0f), 3) << x << ", " << y;
            }
        }

    // Without this count the loop could pass by finding no edge pixels at all.
    EXPECT_GT (edges, 8);

    // An empty list clears both.
    sprites::paintAll ({}, colour, depth);
    EXPECT_EQ (colour.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (depth.getPixelAt (50, 20).getAlpha(), 0);
}

} // namespace
