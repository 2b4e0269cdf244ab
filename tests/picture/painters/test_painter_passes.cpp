/*
 * Renders painters into a 200 by 200 colour image and a matching depth image, then compares or
 * counts pixels. The figure builders fill painter arguments with fixed values, so two renders in a
 * test differ only in what that test varies. everyPainter turns them into a table of paint
 * functions, which the pass rule test runs through at three greys. The other tests render chosen
 * painters and look at single pixels, at colour outside the depth silhouette, at alpha limits and
 * at out-of-range indices. Where two renders must match, zero differing pixels are allowed, so
 * both sides need the same time, position and size.
 */
#include "PainterRender.h"

#include "picture/painters/BirdPainter.h"
#include "picture/painters/ScenePainters.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace skerrows;
using paintertest::coverage;
using paintertest::render;

namespace
{
    constexpr int W = 200, H = 200;
    constexpr float cx = 100.0f, cy = 110.0f;

    struct Painter
    {
        const char* name;
        // One entry is run for the colour and the depth pass, and again for other greys, so it
        // must paint the same thing on each call.
        std::function<void (Picture::Pass&)> paint;
        bool paintsDepth;    // false: colour-only as a whole
    };

    // The waterline defaults to the figure's own centre height, cy = 110. The pod whale entry
    // moves it 3 pixels down to 113.
    CreatureFigure creature (int kind, bool underwater, float waterline = cy)
    {
        CreatureFigure f;
        f.sx = cx;
        f.sy = cy;
        f.waterline = waterline;
        f.k = 12.0f;
        f.t = 1.3f;
        f.alpha = 0.8f;
        f.underwater = underwater;
        f.kind = kind;
        return f;
    }

    // A bird on the ground is also walking here, so the ground entries show the step pose and not
    // the standing one. The time offset keeps its default.
    BirdArgs bird (int species, bool onGround, float climb = 0.0f, float banner = 0.0f)
    {
        BirdArgs b;
        b.x = cx;
        b.y = cy;
        b.size = 120.0f;
        b.species = species;
        b.onGround = onGround;
        b.walking = onGround;
        b.step = 0.8f;
        b.flap = 0.6f;
        b.wingPhase = 1.1f;
        b.bank = 0.2f;
        b.banner = banner;
        b.climb = climb;
        return b;
    }

    // The index counts from 0 while the things count from 1, so index 3 asks for thing 4.
    Landmark keptThing (int index)
    {
        Landmark l;
        l.kind = landmarkKeptThing;
        l.index = index;
        l.scale = 1.0f;
        return l;
    }

    // The order of the entries gives the number in the failure trace: 0 to 10 are the single
    // painters, 11 to 15 the sea life variants, 16 to 23 the creatures, 24 to 44 the birds, 45 the
    // dance and 46 the hop.
    std::vector<Painter> everyPainter()
    {
        // The star entry copies this array into its function, which runs after everyPainter has
        // returned and the local array is gone.
        const juce::Point<float> star[7] = { { 150, 40 }, { 135, 48 }, { 120, 56 }, { 105, 64 }, { 90, 72 }, { 75, 80 }, { 60, 88 } };
        std::vector<Painter> list = {
            { "thing", [] (Picture::Pass& p) { paintThingSprite (p, cx, cy, 40.0f, 0.5f, 7); }, true },
            { "landmark kept thing", [] (Picture::Pass& p) { paintLandmarkSprite (p, keptThing (3), cx, cy, 10.0f, 200.0f, 0.6f, 0.0f); }, true },
            { "landmark glow", [] (Picture::Pass& p) { Landmark l; l.kind = 2; l.scale = 1.0f; paintLandmarkSprite (p, l, cx, cy, 20.0f, 200.0f, 0.7f, 0.0f); }, false },
            { "ring", [] (Picture::Pass& p) { paintRing (p, cx, cy, 10.0f, 200.0f, 0.6f, 1.0f); }, false },
            { "shooting star", [star] (Picture::Pass& p) { paintShootingStar (p, star, 200.0f, 0.9f); }, true },
            { "crab", [] (Picture::Pass& p) { paintCrab (p, cx, cy, 1.0f, 120.0f, 0.4f, 1, 0.7f); }, true },
            { "fish school", [] (Picture::Pass& p) { paintFishSchool (p, cx, cy, 10.0f, 140.0f, 0.7f); }, true },
            { "hovering figure", [] (Picture::Pass& p) { paintHoveringFigure (p, cx, cy, 10.0f, 50.0f, true, 0.3f, 0.9f); }, true },
            { "whale above water", [] (Picture::Pass& p) { paintWhale (p, creature (0, false)); }, true },
            { "whale under water", [] (Picture::Pass& p) { auto f = creature (0, true); f.pitch = 0.3f; paintWhale (p, f); }, true },
            { "pod whale", [] (Picture::Pass& p) { paintPodWhale (p, creature (0, false, cy + 3.0f)); }, true },
        };
        // v is captured by value for the same reason: the functions run when the loop variable no
        // longer exists.
        for (int v = 0; v < 5; ++v)
            list.push_back ({ "sea life", [v] (Picture::Pass& p) { paintSeaLife (p, cx, cy, 20.0f, 300.0f, 0.9f, 1.1f, v); }, true });
        for (int kind = 1; kind <= 4; ++kind)
        {
            list.push_back ({ "creature above water", [kind] (Picture::Pass& p) { paintCreature (p, creature (kind, false)); }, true });
            list.push_back ({ "creature under water", [kind] (Picture::Pass& p) { paintCreature (p, creature (kind, true)); }, true });
        }
        for (int s = 0; s < 7; ++s)
        {
            list.push_back ({ "standing bird", [s] (Picture::Pass& p) { paintStandingBird (p, cx, cy, 10.0f, 150.0f, s % 2 == 1, s, 0.6f, (unsigned) s); }, true });
            list.push_back ({ "bird on the ground", [s] (Picture::Pass& p) { paintBird (p, bird (s, true), 2.0f); }, true });
            // The climb falls with the species, from 0.8 for species 0 to 0.8 - 1.8 = -1.0 for
            // species 6, so the seven entries run from a climb to a full dive.
            list.push_back ({ "bird in flight", [s] (Picture::Pass& p) { paintBird (p, bird (s, false, 0.8f - 0.3f * (float) s), 2.0f); }, true });
        }
        // Banner 1.6 gives P = 1 - 1.6 / 2.8 = 0.43, which lies before the hop begins at P = 0.7.
        list.push_back ({ "bird dancing", [] (Picture::Pass& p) { paintBird (p, bird (5, true, 0.0f, 1.6f), 2.0f); }, true });
        // Banner 0.4 gives P = 1 - 0.4 / 2.8 = 0.86, just past the top of the hop at P = 0.85.
        list.push_back ({ "bird hopping", [] (Picture::Pass& p) { paintBird (p, bird (2, true, 0.0f, 0.4f), 2.0f); }, true });
        return list;
    }
}

// The pass rule for every painter: the depth image holds the sprite's grey or nothing, and
// every painter but the colour-only rings paints something there.
TEST (PainterPasses, DepthImageHoldsOnlyItsGrey)
{
    // Several entries share a name, so the number is what tells them apart: "sea life (#13)" is
    // variant 2.
    int index = 0;
    for (const auto& painter : everyPainter())
    {
        SCOPED_TRACE (testing::Message() << painter.name << " (#" << index++ << ")");
        const auto r = render (W, H, painter.paint);
        // The colour image must hold something first, or an entry placed outside the image would
        // pass the grey check with nothing painted.
        EXPECT_GT (coverage (r.colour), 20);
        EXPECT_EQ (paintertest::foreignDepthPixel (r.depth, paintertest::testGrey.getRed()), "");
        if (painter.paintsDepth)
            EXPECT_GT (coverage (r.depth), 20);
        else
            EXPECT_EQ (coverage (r.depth), 0);

        // A grey near black or white is kept as exactly.
        for (int v : { 0, 255 })
        {
            // Against 0 any lighter colour that slips into the depth image shows up, against 255
            // any darker one.
            const auto edge = render (W, H, painter.paint, juce::Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v));
            EXPECT_EQ (paintertest::foreignDepthPixel (edge.depth, v), "") << "grey " << v;
        }
    }
}

// Colour-only parts: the thing's two flat rings, the landmark's glow ring, the figure's halos.
TEST (PainterPasses, HalosAndRingsStayOutOfTheDepthImage)
{
    // The outer thing ring's left end lies at sx - 1.45 s (1.6 s at pulse 0.5).
    const auto thing = render (W, H, [] (Picture::Pass& p) { paintThingSprite (p, cx, cy, 40.0f, 0.5f, 7); });
    // With s = 40 the ring's left end is at x = 100 - 1.6 x 40 = 36, on the row y = 110. The
    // colour pass must mark this pixel and the depth pass must leave it empty.
    EXPECT_GT (thing.colour.getPixelAt ((int) (cx - 1.6f * 40.0f), (int) cy).getAlpha(), 0);
    EXPECT_EQ (thing.depth.getPixelAt ((int) (cx - 1.6f * 40.0f), (int) cy).getAlpha(), 0);
    // One pixel could miss the rest of a ring, so the area that has colour but no depth is counted
    // as well.
    EXPECT_GT (paintertest::uncovered (thing.colour, thing.depth), 200);

    // At pulse 0 both rings still show, at 0.9 s and 1.45 s.
    const auto rest = render (W, H, [] (Picture::Pass& p) { paintThingSprite (p, cx, cy, 40.0f, 0.0f, 7); });
    // At rest the outer ring is probed at its right end, x = 100 + 58 = 158, and the inner one at
    // its left end, x = 100 - 36 = 64.
    EXPECT_GT (rest.colour.getPixelAt ((int) (cx + 1.45f * 40.0f), (int) cy).getAlpha(), 0);
    EXPECT_GT (rest.colour.getPixelAt ((int) (cx - 0.9f * 40.0f), (int) cy).getAlpha(), 0);

    // A kept-thing landmark without glow shows its icon alone; with glow the ring adds colour only.
    const auto quiet = render (W, H, [] (Picture::Pass& p) { paintLandmarkSprite (p, keptThing (3), cx, cy, 10.0f, 200.0f, 0.0f, 0.0f); });
    const auto glowing = render (W, H, [] (Picture::Pass& p) { paintLandmarkSprite (p, keptThing (3), cx, cy, 10.0f, 200.0f, 1.0f, 0.0f); });
    // Only the glow differs between the two renders, so equal depth images and unequal colour
    // images place the glow ring in the colour pass alone.
    EXPECT_EQ (paintertest::differing (quiet.depth, glowing.depth), 0);
    EXPECT_GT (paintertest::differing (quiet.colour, glowing.colour), 50);

    // The figure's outer halo reaches 1.5 size to the side of its centre line; the body does not.
    const auto figure = render (W, H, [] (Picture::Pass& p) { paintHoveringFigure (p, cx, cy, 10.0f, 50.0f, false, 0.3f, 1.0f); });
    // For size 50 this is the pixel (160, 75): 60 to the side, inside the halo's reach of 75, and
    // 35 above the base point.
    EXPECT_GT (figure.colour.getPixelAt ((int) (cx + 1.2f * 50.0f), (int) (cy - 0.7f * 50.0f)).getAlpha(), 0);
    EXPECT_EQ (figure.depth.getPixelAt ((int) (cx + 1.2f * 50.0f), (int) (cy - 0.7f * 50.0f)).getAlpha(), 0);
    // The same row on the centre line must have depth. Without this check the empty depth pixel
    // above could also mean that the body was never painted at that height.
    EXPECT_GT (figure.depth.getPixelAt ((int) cx, (int) (cy - 0.7f * 50.0f)).getAlpha(), 0);
}

// A figure alpha of 0 paints nothing in colour but still its depth; a hovering figure below
// 0.02 paints nothing at all.
TEST (PainterPasses, AlphaZeroPaintsDepthOnly)
{
    // One figure of kind 3 serves both creature entries, since the whale entry calls paintWhale
    // directly.
    auto f = creature (3, true);
    f.alpha = 0.0f;
    const Painter depthOnly[] = {
        { "octopus", [f] (Picture::Pass& p) { paintCreature (p, f); }, true },
        { "whale", [f] (Picture::Pass& p) { paintWhale (p, f); }, true },
        { "sea life at its far limit", [] (Picture::Pass& p) { paintSeaLife (p, cx, cy, 150.0f, 2000.0f, 0.0f, 0.0f, 4); }, true },
        { "fish school at its far limit", [] (Picture::Pass& p) { paintFishSchool (p, cx, cy, 110.0f, 1600.0f, 0.0f); }, true },
        { "shooting star faded", [] (Picture::Pass& p) { const juce::Point<float> s[7] = { { 150, 40 }, { 140, 48 }, { 130, 56 }, { 120, 64 }, { 110, 72 }, { 100, 80 }, { 90, 88 } }; paintShootingStar (p, s, 200.0f, 0.0f); }, true },
    };
    for (const auto& painter : depthOnly)
    {
        SCOPED_TRACE (painter.name);
        const auto r = render (W, H, painter.paint);
        EXPECT_EQ (coverage (r.colour), 0);
        EXPECT_GT (coverage (r.depth), 20);
    }

    // 0.019 lies just under the limit. NaN needs its own case because every ordering comparison
    // with it is false, so a plain "alpha < 0.02f" test would let it through to the painting code.
    for (float alpha : { 0.0f, 0.019f, -1.0f, std::nanf ("") })
    {
        const auto r = render (W, H, [alpha] (Picture::Pass& p) { paintHoveringFigure (p, cx, cy, 10.0f, 50.0f, false, 0.3f, alpha); });
        EXPECT_EQ (coverage (r.colour), 0) << alpha;
        EXPECT_EQ (coverage (r.depth), 0) << alpha;
    }
}

// The flying bird's depth silhouette covers its colour silhouette, in every pose.
TEST (PainterPasses, FlyingBirdDepthCoversColour)
{
    // Seven species, five climbs and three phases make 105 renders. The climbs of 1 and -1 are the
    // steep poses, and the phases have sines near 0, 1 and -0.69, so the wings are caught at
    // different points of the beat.
    for (int species = 0; species < 7; ++species)
        for (float climb : { -1.0f, -0.4f, 0.0f, 0.4f, 1.0f })
            for (float phase : { 0.0f, 1.6f, 3.9f })
            {
                auto b = bird (species, false, climb);
                // The phase has to be set before the lambda below copies b; a later change would
                // not reach the painter.
                b.wingPhase = phase;
                const auto r = render (W, H, [b] (Picture::Pass& p) { paintBird (p, b, 0.0f); });
                EXPECT_GT (coverage (r.colour), 100);
                // The count runs one way only: colour without depth fails, while depth reaching
                // beyond the colour is allowed.
                EXPECT_EQ (paintertest::uncovered (r.colour, r.depth), 0)
                    << "species " << species << " climb " << climb << " phase " << phase;
            }
}

// Out-of-table species are held within kBirds and the pose table: they paint as the nearest row.
TEST (PainterPasses, SpeciesOutsideTheTablePaintAsTheNearestRow)
{
    struct Case
    {
        int species, row;
    };
    // The table has rows 0 to 6. 7 is the first index past the end, and the INT limits catch
    // arithmetic on the index done before it is held.
    const Case cases[] = { { 7, 6 }, { 255, 6 }, { INT_MAX, 6 }, { -1, 0 }, { INT_MIN, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.species);
        for (bool onGround : { false, true })
        {
            // Both renders use the same time, so the species number is the only difference and the
            // images can be compared pixel for pixel.
            const auto odd = render (W, H, [&] (Picture::Pass& p) { paintBird (p, bird (c.species, onGround), 1.0f); });
            const auto row = render (W, H, [&] (Picture::Pass& p) { paintBird (p, bird (c.row, onGround), 1.0f); });
            EXPECT_EQ (paintertest::differing (odd.colour, row.colour), 0);
        }
        const auto odd = render (W, H, [&] (Picture::Pass& p) { paintStandingBird (p, cx, cy, 1.0f, 150.0f, false, c.species, 0.3f, 2); });
        const auto row = render (W, H, [&] (Picture::Pass& p) { paintStandingBird (p, cx, cy, 1.0f, 150.0f, false, c.row, 0.3f, 2); });
        EXPECT_EQ (paintertest::differing (odd.colour, row.colour), 0);
    }
}

// Sea-life variants and kept-thing indices outside their tables.
TEST (PainterPasses, VariantsAndIconsOutsideTheirTablesAreHeld)
{
    auto seaLife = [] (int v) { return render (W, H, [v] (Picture::Pass& p) { paintSeaLife (p, cx, cy, 20.0f, 300.0f, 0.9f, 1.1f, v); }); };
    // Variants run from 0 to 4, so 5 and INT_MAX are held at 4 and -3 at 0.
    EXPECT_EQ (paintertest::differing (seaLife (5).colour, seaLife (4).colour), 0);
    EXPECT_EQ (paintertest::differing (seaLife (INT_MAX).colour, seaLife (4).colour), 0);
    EXPECT_EQ (paintertest::differing (seaLife (-3).colour, seaLife (0).colour), 0);

    // An index beyond the hundred things (INT_MAX + 1 would overflow) draws the plain disc.
    auto icon = [] (int index) { return render (W, H, [index] (Picture::Pass& p) { paintLandmarkSprite (p, keptThing (index), cx, cy, 10.0f, 200.0f, 0.0f, 0.0f); }); };
    // Index 100 is the first past the things, which have indices 0 to 99, and serves as the
    // reference disc.
    const auto disc = icon (100);
    // The disc itself must be visible, or the comparisons below would hold between two empty
    // images.
    EXPECT_GT (coverage (disc.colour), 20);
    EXPECT_EQ (paintertest::differing (icon (INT_MAX).colour, disc.colour), 0);
    EXPECT_EQ (paintertest::differing (icon (-1).colour, disc.colour), 0);
    // Index 99 is the last thing and must still get its own icon, which catches a bound set one
    // too low.
    EXPECT_GT (paintertest::differing (icon (99).colour, disc.colour), 20);
}

// The picture's drawBird is the bird painter at the frame snapshot's time.
TEST (PainterPasses, DrawBirdPaintsTheBirdAtTheSnapshotTime)
{
    const Picture picture;
    for (bool onGround : { false, true })
    {
        // Species 8 is past the table, so both routes must also hold it at the same row. Banner
        // 2.0 keeps the find dance running, which makes the banner argument count.
        auto b = bird (8, onGround, 0.3f, 2.0f);
        const auto viaPicture = render (W, H, [&] (Picture::Pass& p)
        {
            // The fields go over one by one as a long row of floats. Step, flap, wing phase, bank,
            // banner and climb all have different values here, so a mixed-up order can show in the
            // pixels.
            picture.drawBird (p, b.x, b.y, b.size, b.species, b.onGround, b.walking, b.step, b.flap, b.wingPhase,
                              b.bank, b.timeOffset, b.banner, b.climb);
        });
        const auto direct = render (W, H, [&] (Picture::Pass& p) { paintBird (p, b, (float) picture.frameSnapshot().time); });
        EXPECT_GT (coverage (viaPicture.colour), 100);
        EXPECT_EQ (paintertest::differing (viaPicture.colour, direct.colour), 0);
        EXPECT_EQ (paintertest::differing (viaPicture.depth, direct.depth), 0);
    }
}
