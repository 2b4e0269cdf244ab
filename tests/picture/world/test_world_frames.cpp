/*
 * Draws the world shader on a real GL context and checks properties of the pixels instead of
 * comparing stored images. withWorldPass opens a window, compiles the shader on its render thread
 * and runs the test body there, so GL calls stay inside that callback. Bodies start from openSea,
 * calmDay or referenceScenes, change a few uniforms and draw again, so that a difference between
 * two frames can be put down to those uniforms. Some tests also save their frames for viewing,
 * with glPath() in the name so runs on different GL versions do not overwrite each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ReferenceScenes.h"
#include "WorldPass.h"
#include "world/Skerrows.h"

namespace
{

using namespace worldtest;
using picturetest::Pixels;

/** "gl21" on the GLSL 1.20 path, "default" otherwise: file names keep both. */
juce::String glPath()
{
    // getenv gives null when the variable is unset, which has to be ruled out before a String is
    // made from it.
    const char* v = std::getenv ("MESA_GL_VERSION_OVERRIDE");
    return (v != nullptr && juce::String (v) == "2.1") ? "gl21" : "default";
}

/** Runs fn with a world pass compiled from the embedded source, on a small window's context. */
template <typename Fn>
void withWorldPass (Fn&& fn, GlslPath path = GlslPath::translated)
{
    picturetest::GlWindow window (64, 64);
    ASSERT_TRUE (window.ready());
    // The lambda holds fn and path by reference, so it must have run before this function returns.
    // The pass lives inside it and is destroyed on the render thread too, while the context is
    // still there.
    window.onRenderThread ([&] (juce::OpenGLContext& context, skerrows::Picture&)
    {
        WorldPass pass (context, worldSource(), path);
        // Returns from the lambda alone, so fn is skipped when the shader does not compile and the
        // failure carries the log.
        ASSERT_TRUE (pass.ready()) << pass.log;
        fn (context, pass);
    });
}

/** The direction of pixel (x, y) of a w x h pass, as the shader forms it. */
void rayOf (const skerrows::WorldUniforms& u, int w, int h, int x, int y, float rd[3])
{
    // Both axes are divided by the height, which keeps pixels square, and the half moves to the
    // pixel's centre. In a 96 x 72 pass, x = 0 gives -95 / 72 = -1.32 and y = 71 gives 71 / 72 =
    // 0.99. The 0.85 below sets the width of the view; these numbers have to follow the shader or
    // the depth test compares different rays.
    const float ux = (2.0f * ((float) x + 0.5f) - (float) w) / (float) h;
    const float uy = (2.0f * ((float) y + 0.5f) - (float) h) / (float) h;
    float l = 0.0f;

    for (int i = 0; i < 3; ++i)
    {
        rd[i] = u.uF[i] + 0.85f * ux * u.uR[i] + 0.85f * uy * u.uU[i];
        l += rd[i] * rd[i];
    }

    for (int i = 0; i < 3; ++i)
        rd[i] /= std::sqrt (l);
}

/** Open sea far from every isle, calm and windless. */
skerrows::WorldUniforms openSea (double y, float pitch)
{
    auto u = calmDay (31000.0, y, 20000.0, 0.3f, pitch);
    // Cleared after calmDay, which fills in isles around the camera as its last step.
    u.uN = 0;
    return u;
}

TEST (PictureGlWorld, ReferenceFrames)
{
    withWorldPass ([] (juce::OpenGLContext&, WorldPass& pass)
    {
        // Indexed in the order of referenceScenes: 0 is day, 1 night and 2 storm. The array has to
        // grow if there are ever more than eight scenes.
        float brightness[8] {};
        int k = 0;

        for (const auto& scene : referenceScenes())
        {
            const auto p = pass.draw (scene.uniforms, 368, 330);
            ASSERT_FALSE (p.empty()) << scene.name;
            p.save (juce::String ("world-") + scene.name + "-" + glPath());
            // The second argument picks the depth picture, which comes from the alpha of the same
            // frame.
            p.save (juce::String ("world-") + scene.name + "-depth-" + glPath(), true);
            const auto a = average (p, 0, 0, p.width, p.height);
            brightness[k++] = a.r + a.g + a.b;

            // Every reference frame is a picture, not one flat colour.
            const auto top = average (p, 0, p.height - 40, p.width, p.height);
            // Bottom and top strips of 40 rows, compared over all three channels together: a frame
            // of one colour gives 0 and fails.
            const auto bottom = average (p, 0, 0, p.width, 40);
            EXPECT_GT (std::abs (top.r - bottom.r) + std::abs (top.g - bottom.g) + std::abs (top.b - bottom.b), 0.05f) << scene.name;
        }

        EXPECT_LT (brightness[1], 0.6f * brightness[0]) << "night is darker than day";
        EXPECT_LT (brightness[2], brightness[0]) << "the storm is darker than day";
    });
}

TEST (PictureGlWorld, DepthAlphaMatchesAFlatSeaAndNoIslePickedDrawsNoLand)
{
    const int w = 96, h = 72;

    // Over open sea, and over an isle whose pick list was emptied: both only sea and sky.
    const auto& isle = skerrows::baseSkerrows()[90];
    struct { const char* name; skerrows::WorldUniforms u; } cases[] = {
        { "open sea", openSea (30.0, -0.3f) },
        { "isle not picked", calmDay (isle.x, 30.0, isle.z - 0.5 * isle.radius, 0.0f, -0.3f) },
    };
    // The camera stands half a radius from the isle's centre, so land would fill much of the view
    // if it were still drawn. With both counts at 0 the frame has to pass the same sea formula as
    // the open-sea case.
    cases[1].u.uN = 0;
    cases[1].u.uLn = 0;

    withWorldPass ([&] (juce::OpenGLContext&, WorldPass& pass)
    {
        for (auto& c : cases)
        {
            const auto p = pass.draw (c.u, w, h);
            int bad = 0;

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    float rd[3];
                    rayOf (c.u, w, h, x, y, rd);
                    const int alpha = p.at (x, y, 3);

                    if (rd[1] > 0.0f)
                    {
                        // A ray that climbs never meets the sea, and full alpha stands for nothing
                        // hit.
                        bad += alpha == 255 ? 0 : 1;
                        continue;
                    }

                    // The waves (amplitude 0.1 in calm weather) move the hit a little.
                    const double t = 30.0 / -rd[1];
                    // Alpha stores the square root of distance over 2000, which gives near things
                    // finer steps. From height 30, a ray with rd[1] = -0.3 meets the sea at t =
                    // 100, so alpha should be 255 * sqrt (0.05), about 57.
                    const double expected = 255.0 * std::sqrt (std::min (t / 2000.0, 1.0));
                    // The slope of that curve times the shift a wave can cause along the ray, plus
                    // 2 for rounding. The same ray gets 0.285 * 0.2 / 0.3 = 0.19, so 2.19 in all;
                    // flatter rays get more because a small rise in the water moves their hit
                    // further.
                    const double slack = 2.0 + 255.0 * 0.5 / std::sqrt (std::max (t, 1.0) * 2000.0) * 0.2 / -rd[1];
                    bad += std::abs (alpha - expected) <= slack ? 0 : 1;
                }

            EXPECT_EQ (bad, 0) << c.name;
        }
    });
}

TEST (PictureGlWorld, SkyIsTheSameAtBothQualitiesAndTheSongMixesTowardPaper)
{
    withWorldPass ([] (juce::OpenGLContext&, WorldPass& pass)
    {
        const int w = 96, h = 72;
        auto up = openSea (30.0, 0.5f);
        up.uQ = 0.0f;
        const auto low = pass.draw (up, w, h);
        up.uQ = 1.0f;
        const auto high = pass.draw (up, w, h);
        // Nothing but uQ changed between the two draws, and the comparison is byte for byte, alpha
        // included.
        EXPECT_EQ (low.rgba, high.rgba) << "a sky-only view must not depend on quality";

        // The song: every pixel mixed 20% toward the paper colour at full song.
        auto day = referenceScenes().front().uniforms;
        day.uCall = 0.0f;
        const auto plain = pass.draw (day, w, h);
        day.uCall = 1.0f;
        const auto sung = pass.draw (day, w, h);
        const float paper[3] = { 0.98f, 0.976f, 0.965f };
        // Counts channels, not pixels. The limit below is half a percent: 96 * 72 * 3 / 200 = 103.
        int off = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    // A red value of 100 should become 80 + 0.2 * 249.9 = 130. The 1.5 of slack
                    // covers the rounding of both frames to whole steps.
                    const double expected = plain.at (x, y, c) * 0.8 + 255.0 * paper[c] * 0.2;
                    off += std::abs (sung.at (x, y, c) - expected) <= 1.5 ? 0 : 1;
                }

        // A pixel clipped at 1 before the mix can differ; there are next to none in this view.
        EXPECT_LT (off, w * h * 3 / 200);
        EXPECT_EQ (0, std::memcmp (plain.rgba.data() + 3, sung.rgba.data() + 3, 1)) << "depth does not change";
    });
}

TEST (PictureGlWorld, UnderWaterLookingDownShowsNoSkyAndTheSurfaceGivesNoNaN)
{
    withWorldPass ([] (juce::OpenGLContext&, WorldPass& pass)
    {
        const int w = 96, h = 72;
        // The pitch is steep enough that even the top row looks down: its vertical part is -0.93 +
        // 0.30 = -0.63 before scaling. No ray can reach the surface from below.
        const auto down = pass.draw (openSea (-20.0, -1.2f), w, h);
        int skyLike = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                skyLike += (down.at (x, y, 0) >= down.at (x, y, 1) || down.at (x, y, 0) >= down.at (x, y, 2)) ? 1 : 0;

        EXPECT_EQ (skyLike, 0) << "every pixel is the water's green-blue";

        // Exactly at the surface, level and tilted: each pixel picks a side, none is NaN
        // (which the driver writes as black).
        for (float pitch : { 0.0f, -0.4f, 0.4f })
        {
            const auto p = pass.draw (openSea (0.0, pitch), w, h);
            int black = 0, under = 0;

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // The three channels are summed, so near-black from rounding is caught as well
                    // as exact zero.
                    black += (p.at (x, y, 0) + p.at (x, y, 1) + p.at (x, y, 2)) < 6 ? 1 : 0;
                    under += p.at (x, y, 0) < p.at (x, y, 2) ? 1 : 0;
                }

            EXPECT_EQ (black, 0) << "pitch " << pitch;
            EXPECT_GT (under, 0) << "pitch " << pitch;
        }
    });
}

TEST (PictureGlWorld, EachLandmarkKindIsVisibleAlone)
{
    // For each kind, the height of its middle above its foot and a radius around that middle. A
    // new kind needs a row here and a higher loop limit.
    const float balls[12][2] = { { 0.3f, 2.3f }, { 3.4f, 4.7f }, { 0.5f, 2.6f }, { 1.3f, 3.4f }, { 4.6f, 6.6f }, { 0.7f, 1.7f },
                                 { 8.8f, 9.8f }, { 1.8f, 4.3f }, { 0.6f, 5.6f }, { 2.6f, 6.3f }, { 2.6f, 3.4f }, { 2.4f, 5.2f } };

    withWorldPass ([&] (juce::OpenGLContext&, WorldPass& pass)
    {
        const int w = 96, h = 72;

        for (int kind = 0; kind < 12; ++kind)
        {
            // Each stands on a foot 3 units above the sea, seen from a little above its middle.
            const float dist = 1.8f * balls[kind][1] + 2.0f;
            // Stepping back 1.8 radii plus 2 fits the landmark in the frame: at that distance the
            // view reaches 0.85 * 1.8 = 1.53 radii up and down. Kind 6, with radius 9.8, is seen
            // from 19.64 away.
            const float centre = balls[kind][0];
            auto u = calmDay (31000.0, 3.0 + centre + 0.6, 20000.0, 0.0f, -0.05f);
            u.uN = 0;
            // The same camera without the landmark, as the ground to compare against.
            const auto empty = pass.draw (u, w, h);
            u.uLn = 1;
            // Offsets from the camera: nothing sideways and dist along z, which is straight ahead
            // at heading 0. The height of 3 is a world height, which is why the camera's y starts
            // from 3 as well.
            u.uL[0][0] = 0.0f;
            u.uL[0][1] = 3.0f;
            u.uL[0][2] = dist;
            u.uL[0][3] = 1.0f;
            u.uM[0][0] = (float) kind;
            u.uM[0][1] = 0.6f;
            // The value addLandmarks writes for variant 2.
            u.uM[0][2] = 0.5f;
            u.uM[0][3] = 1.0f;
            const auto shown = pass.draw (u, w, h);

            int changed = 0, nearer = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    int d = 0;
                    for (int c = 0; c < 3; ++c)
                        d += std::abs (shown.at (x, y, c) - empty.at (x, y, c));

                    if (d > 24)
                    {
                        ++changed;
                        // A lower alpha is a shorter distance, so this counts changed pixels where
                        // something now stands in front of the old view.
                        nearer += shown.at (x, y, 3) < empty.at (x, y, 3) ? 1 : 0;
                    }
                }

            EXPECT_GT (changed, 20) << "kind " << kind;
            EXPECT_GT (nearer, changed / 2) << "kind " << kind << ": the landmark is in front of what it hides";
            shown.save ("world-landmark-" + juce::String (kind) + "-" + glPath());
        }
    });
}

TEST (PictureGlWorld, StormCellsAreDarkerThanOtherCells)
{
    // The same cell drawn as a rain cell and as a storm cell: where the cell shows, the storm
    // is the darker of the two (storm colours against those of every other cell).
    withWorldPass ([] (juce::OpenGLContext&, WorldPass& pass)
    {
        const int w = 96, h = 72;
        auto u = openSea (30.0, 0.12f);
        const auto empty = pass.draw (u, w, h);
        Pixels cell[2];

        for (int storm = 0; storm < 2; ++storm)
        {
            // Both turns write the same place and size, so the two frames differ by the kind in
            // the last component alone: 1 for rain, 2 for storm.
            u.uCl[0][0] = 0.0f;
            u.uCl[0][1] = 1400.0f;
            u.uCl[0][2] = 600.0f;
            u.uCl[0][3] = storm ? 2.0f : 1.0f;
            cell[storm] = pass.draw (u, w, h);
        }

        auto sum = [] (const Pixels& p, int x, int y) { return p.at (x, y, 0) + p.at (x, y, 1) + p.at (x, y, 2); };
        // The rain frame alone decides which pixels count, and both sums run over those pixels, so
        // the averages compare the same part of the sky.
        int shown = 0;
        double rain = 0.0, storm = 0.0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::abs (sum (cell[0], x, y) - sum (empty, x, y)) > 30)
                {
                    ++shown;
                    rain += sum (cell[0], x, y);
                    storm += sum (cell[1], x, y);
                }

        // Has to be an ASSERT: the next line divides by shown.
        ASSERT_GT (shown, 200) << "the cell is in view";
        // The sums span three channels, so 60 means the storm is darker by 20 steps per channel on
        // average.
        EXPECT_LT (storm / shown, rain / shown - 60.0);
    });
}

TEST (PictureGlWorld, BothGlslPathsDrawTheSameFrame)
{
    // Has to come before withWorldPass, since a skip inside the callback would leave just the
    // callback.
    if (glPath() == "gl21")
        GTEST_SKIP() << "a 2.1 context has only the 1.20 path";

    withWorldPass ([] (juce::OpenGLContext& context, WorldPass& translated)
    {
        // A second program on the same context. draw puts its own program and buffers in place on
        // each call, so the two passes can take turns.
        WorldPass asWritten (context, worldSource(), GlslPath::asWritten);
        ASSERT_TRUE (asWritten.ready()) << asWritten.log;

        for (const auto& scene : referenceScenes())
        {
            const auto a = translated.draw (scene.uniforms, 128, 96);
            const auto b = asWritten.draw (scene.uniforms, 128, 96);
            int off = 0;

            // Compares bytes, alpha included, and ignores differences of up to 2 steps. Of the 128
            // * 96 * 4 = 49152 bytes in a frame, 245 may be further off.
            for (size_t i = 0; i < a.rgba.size(); ++i)
                off += std::abs ((int) a.rgba[i] - (int) b.rgba[i]) > 2 ? 1 : 0;

            EXPECT_LE (off, (int) a.rgba.size() / 200) << scene.name;
        }
    });
}

} // namespace
