#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "PictureHarness.h"
#include "picture/frame/FrameGeometry.h"
#include "picture/frame/ShaderInputs.h"
#include "picture/passes/MapPrint.h"
#include "picture/sprites/SpriteScene.h"

namespace
{

using namespace picturetest;
using namespace juce::gl;
using skerrows::Picture;

// A world pass of two halves that compiles in no time: a blue-grey surface at depth 0.3 in
// the lower half (GL rows), open sky (depth 1) in the upper.
const char* const twoHalves =
    "\nuniform vec2 uRes;\n"
    "void main() { bool low = gl_FragCoord.y < 0.5 * uRes.y;"
    " gl_FragColor = low ? vec4(0.3, 0.45, 0.6, 0.3) : vec4(0.85, 0.88, 0.9, 1.0); }\n";

void useTwoHalves (Picture& p) { p.worldSource = twoHalves; }

/** The composite source compiled on its own (the frame's path: translated, versioned). */
std::unique_ptr<juce::OpenGLShaderProgram> compileComposite (juce::OpenGLContext& c, const juce::String& source)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (c);
    const bool ok = program->addVertexShader (skerrows::withVersion (juce::OpenGLHelpers::translateVertexShaderToV3 (Picture::vertexSource)))
                 && program->addFragmentShader (skerrows::withVersion (juce::OpenGLHelpers::translateFragmentShaderToV3 (source)));
    EXPECT_TRUE (ok) << program->getLastError();

    if (! ok)
        return {};

    glBindAttribLocation (program->getProgramID(), 0, "a");
    EXPECT_TRUE (program->link()) << program->getLastError();
    return program;
}

/** Prints a scene texture and two overlay images through a composite program into a
    width x height target of its own, and reads it back. */
Pixels print (juce::OpenGLContext& c, juce::OpenGLShaderProgram& program, GLuint triangle, GLuint scene,
              const juce::Image& overlay, const juce::Image& depth, int width, int height, double t = 12.0)
{
    juce::OpenGLFrameBuffer target;
    EXPECT_TRUE (target.initialise (c, width, height));
    target.makeCurrentRenderingTarget();
    glViewport (0, 0, width, height);
    glDisable (GL_BLEND);
    program.use();

    GLuint textures[2] {};
    glGenTextures (2, textures);

    for (const auto id : textures)
    {
        glBindTexture (GL_TEXTURE_2D, id);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    glActiveTexture (GL_TEXTURE1);
    Picture::upload (textures[0], overlay);
    glActiveTexture (GL_TEXTURE2);
    Picture::upload (textures[1], depth);
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, scene);

    skerrows::CompositeUniforms u;
    skerrows::shaderInputs::fillComposite (u, t, 0.0f, 0, 0, width, height);
    skerrows::UniformSlot slots[skerrows::shaderInputs::numCompositeSlots];
    Picture::setUniforms (program, slots, skerrows::shaderInputs::compositeSlots (u, slots, skerrows::shaderInputs::numCompositeSlots));

    glBindBuffer (GL_ARRAY_BUFFER, triangle);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays (GL_TRIANGLES, 0, 3);
    glFinish();

    Pixels out;
    out.width = width;
    out.height = height;
    out.rgba.resize ((size_t) width * (size_t) height * 4);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());

    glDisableVertexAttribArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    for (const GLenum unit : { GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0 })
    {
        glActiveTexture (unit);
        glBindTexture (GL_TEXTURE_2D, 0);
    }
    glDeleteTextures (2, textures);
    glUseProgram (0);
    target.releaseAsRenderingTarget();
    EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
    return out;
}

/** A 16-bit RGBA scene texture: colour (r, g, b) everywhere, depth `low` in the lower half
    of the GL rows and `high` in the upper. */
GLuint sceneTexture (int width, int height, float r, float g, float b, float low, float high)
{
    std::vector<std::uint16_t> texels;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const float v : { r, g, b, y < height / 2 ? low : high })
                texels.push_back ((std::uint16_t) std::lround (v * 65535.0f));

    GLuint id = 0;
    glGenTextures (1, &id);
    glBindTexture (GL_TEXTURE_2D, id);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA16, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT, texels.data());
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glBindTexture (GL_TEXTURE_2D, 0);
    return id;
}

/** Mean of channel c over rows y0..y1 (GL rows) and columns x0..x1 of p. */
double mean (const Pixels& p, int c, int x0, int x1, int y0, int y1)
{
    double sum = 0.0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            sum += p.at (x, y, c);
    return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
}

/** How much redder than blue a region is, on average. */
double redness (const Pixels& p, int x0, int x1, int y0, int y1)
{
    return mean (p, 0, x0, x1, y0, y1) - mean (p, 2, x0, x1, y0, y1);
}

int differing (const Pixels& a, const Pixels& b, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.at (x, y, c) != b.at (x, y, c))
                {
                    ++n;
                    break;
                }
    return n;
}

/** Runs fn on the render thread of a small window whose picture (two halves) has compiled
    its programs and drawn a frame. */
void withCompiledPicture (int size, const std::function<void (juce::OpenGLContext&, Picture&)>& fn)
{
    GlWindow window (size, size, useTwoHalves);
    ASSERT_TRUE (window.ready());

    for (int i = 0; i < 4; ++i)
        window.frame (calmSnapshot());

    window.onRenderThread ([&] (juce::OpenGLContext& c, Picture& p)
    {
        ASSERT_NE (p.compositeShader(), nullptr);
        fn (c, p);
    });
}

TEST (PictureGl, CompositeShowsASpriteUpToTwelveThousandthsBehindAndAlwaysOverSky)
{
    withCompiledPicture (200, [] (juce::OpenGLContext& c, Picture& p)
    {
        constexpr int w = 160, h = 120;

        // A red sprite over the whole middle band, at the grey 128 (its rows cross both halves).
        juce::Image overlay (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Image depth (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics (overlay).fillAll (juce::Colour (0xffd02020u));
        juce::Graphics (depth).fillAll (juce::Colour (128, 128, 128));
        const juce::Image none (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const float grey = 128.0f / 255.0f;

        const struct { const char* name; float behind; bool shown; } cases[] = {
            { "0.011 behind the scene", 0.011f, true },
            { "at the scene's depth", 0.0f, true },
            { "in front", -0.2f, true },
            { "0.013 behind the scene", 0.013f, false },
            { "far behind", 0.4f, false },
        };

        for (const auto& k : cases)
        {
            // The lower half's depth puts the sprite k.behind behind it; the upper half is sky.
            const auto scene = sceneTexture (w, h, 0.3f, 0.45f, 0.6f, grey - k.behind, 1.0f);
            const auto with = print (c, *p.compositeShader(), p.fullScreenTriangle(), scene, overlay, depth, w, h);
            const auto without = print (c, *p.compositeShader(), p.fullScreenTriangle(), scene, none, none, w, h);
            glDeleteTextures (1, &scene);

            // Lower half, away from the middle: the sprite shows (red over blue) or is gone.
            if (k.shown)
                EXPECT_GT (redness (with, 4, w - 5, 4, h / 2 - 8) - redness (without, 4, w - 5, 4, h / 2 - 8), 60.0) << k.name;
            else
                EXPECT_EQ (differing (with, without, 0, w - 1, 0, h / 2 - 4), 0) << k.name;

            // Over the open sky it always shows.
            EXPECT_GT (redness (with, 4, w - 5, h / 2 + 8, h - 5) - redness (without, 4, w - 5, h / 2 + 8, h - 5), 60.0) << k.name;

            if (k.behind == 0.013f)
            {
                with.save ("composite-hidden-below-shown-over-sky-" + glPath());
                without.save ("composite-no-overlay-" + glPath());
            }
        }

        // The farthest grey over the sky still shows.
        juce::Graphics (depth).fillAll (juce::Colour (255, 255, 255));
        const auto sky = sceneTexture (w, h, 0.85f, 0.88f, 0.9f, 1.0f, 1.0f);
        const auto far = print (c, *p.compositeShader(), p.fullScreenTriangle(), sky, overlay, depth, w, h);
        const auto bare = print (c, *p.compositeShader(), p.fullScreenTriangle(), sky, none, none, w, h);
        glDeleteTextures (1, &sky);
        EXPECT_GT (mean (far, 0, 0, w - 1, 0, h - 1) - mean (bare, 0, 0, w - 1, 0, h - 1), 20.0);
        EXPECT_LT (mean (far, 2, 0, w - 1, 0, h - 1), mean (bare, 2, 0, w - 1, 0, h - 1) - 40.0);
    });
}

TEST (PictureGl, AnAllPaperSceneGivesPaperAndGrainOnly)
{
    withCompiledPicture (200, [] (juce::OpenGLContext& c, Picture& p)
    {
        constexpr int w = 150, h = 100;
        const juce::Image none (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const auto paper = sceneTexture (w, h, 0.98f, 0.976f, 0.965f, 1.0f, 1.0f);
        const auto out = print (c, *p.compositeShader(), p.fullScreenTriangle(), paper, none, none, w, h);
        glDeleteTextures (1, &paper);
        out.save ("composite-all-paper-" + glPath());

        // Paper (250, 249, 246) give or take the grain's 0.009.
        EXPECT_EQ (out.countUnlike (250, 249, 246, 3), 0);

        std::set<int> reds;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reds.insert (out.at (x, y, 0));

        EXPECT_GE (reds.size(), 3u) << "the grain varies";

        // The same scene with a paper-coloured sprite: still no ink.
        juce::Image overlay (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics (overlay).fillAll (juce::Colour (0xfffaf9f6u));
        const auto again = sceneTexture (w, h, 0.98f, 0.976f, 0.965f, 1.0f, 1.0f);
        const auto sprite = print (c, *p.compositeShader(), p.fullScreenTriangle(), again, overlay, none, w, h);
        glDeleteTextures (1, &again);
        EXPECT_EQ (sprite.countUnlike (250, 249, 246, 3), 0);
    });
}

/** 200 antialiased test sprites (discs and rotated bars) at depth 1500 over the overlay's
    lower part, and, when `overSky`, as many more in its upper part. */
std::vector<Picture::Sprite> testSprites (int w, int h, bool overSky)
{
    std::vector<Picture::Sprite> list;
    juce::Random random (2024);

    for (int i = 0; i < (overSky ? 400 : 200); ++i)
    {
        const bool sky = i >= 200;
        const float x = random.nextFloat() * (float) w;
        const float y = sky ? random.nextFloat() * 0.4f * (float) h : (0.6f + 0.38f * random.nextFloat()) * (float) h;
        const float r = 1.5f + random.nextFloat() * 9.0f;
        const float angle = random.nextFloat() * 3.0f;
        const auto colour = juce::Colour::fromHSV (random.nextFloat(), 0.9f, 0.8f, 1.0f);
        const float depth = 1500.0f + (float) (i % 7);

        list.push_back ({ depth, [=] (Picture::Pass& pass)
        {
            pass.g.setColour (pass.depth ? pass.depthColour : colour);

            if (i % 2 == 0)
                pass.g.fillEllipse (x - r, y - r, 2.0f * r, 1.4f * r);
            else
                pass.poly ({ -r, -0.3f * r, r, -0.3f * r, r, 0.3f * r, -r, 0.3f * r },
                           juce::AffineTransform::rotation (angle).translated (x, y));
        } });
    }

    skerrows::sprites::sortFarToNear (list);
    return list;
}

TEST (PictureGl, TwoHundredSpritesBehindTheSceneLeaveNoGhostEdges)
{
    withCompiledPicture (300, [] (juce::OpenGLContext& c, Picture& p)
    {
        const int w = p.worldPassWidth(), h = p.worldPassHeight();
        const auto scene = p.worldPass().getTextureID();
        juce::Image overlay (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Image depth (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const juce::Image none (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

        // Behind the surface of the lower half (GL rows; the images' rows run top down).
        skerrows::sprites::paintAll (testSprites (w, h, false), overlay, depth);
        int edges = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                edges += (depth.getPixelAt (x, y).getAlpha() % 255) != 0 ? 1 : 0;
        ASSERT_GT (edges, 500) << "the sprites have antialiased edges";

        const auto hidden = print (c, *p.compositeShader(), p.fullScreenTriangle(), scene, overlay, depth, w, h);
        const auto bare = print (c, *p.compositeShader(), p.fullScreenTriangle(), scene, none, none, w, h);
        EXPECT_EQ (differing (hidden, bare, 0, w - 1, 0, h - 1), 0) << "a hidden sprite left pixels";

        // Without dividing the edges' coverage back out, the same frame shows their outlines.
        const auto mend = juce::String ("return d.a > 0.0 ? d.r / d.a : 0.0;");
        ASSERT_TRUE (p.compositeSource.contains (mend));
        auto unmended = compileComposite (c, p.compositeSource.replace (mend, "return d.r;"));
        ASSERT_NE (unmended, nullptr);
        const auto ghosts = print (c, *unmended, p.fullScreenTriangle(), scene, overlay, depth, w, h);
        const auto ghostBare = print (c, *unmended, p.fullScreenTriangle(), scene, none, none, w, h);
        EXPECT_GT (differing (ghosts, ghostBare, 0, w - 1, 0, h - 1), 100) << "the test sees ghost edges";
        ghosts.save ("composite-ghost-edges-unmended-" + glPath());
        unmended.reset();

        // The same 200 and 200 more over the sky: those over the sky show, whole.
        skerrows::sprites::paintAll (testSprites (w, h, true), overlay, depth);
        const auto mixed = print (c, *p.compositeShader(), p.fullScreenTriangle(), scene, overlay, depth, w, h);
        mixed.save ("composite-200-sprites-" + glPath());
        EXPECT_EQ (differing (mixed, bare, 0, w - 1, 0, h / 2 - 3), 0);
        EXPECT_GT (differing (mixed, bare, 0, w - 1, h / 2 + 3, h - 1), w * h / 16);
    });
}

TEST (PictureGl, TheMapOverlayPrintsTheWorldEveryTwentiethFrame)
{
    GlWindow window (420, 420, useTwoHalves);
    ASSERT_TRUE (window.ready());
    auto s = gameSnapshot (7);

    for (int i = 0; i < 4; ++i)
        window.frame (s);

    const double scale = 420.0 / 560.0;

    window.onRenderThread ([&] (juce::OpenGLContext&, Picture& p)
    {
        ASSERT_NE (p.compositeShader(), nullptr);
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        glViewport (0, 0, 420, 420);
        glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);

        // Too small a window: nothing, not even a repaint.
        p.renderMap (16.0 / 504.0 - 0.005, 420);
        EXPECT_FALSE (p.mapPrint().isValid());

        p.renderMap (scale, 420);
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
        ASSERT_TRUE (p.mapPrint().isValid());
        EXPECT_EQ (p.mapPrint().getWidth(), 378);
        EXPECT_EQ (p.mapPrint().getHeight(), 252);
        EXPECT_EQ (p.mapFramesLeft(), 19);

        Pixels screen;
        screen.width = 420;
        screen.height = 420;
        screen.rgba.resize (420 * 420 * 4);
        glFinish();
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, 420, 420, GL_RGBA, GL_UNSIGNED_BYTE, screen.rgba.data());
        screen.save ("map-overlay-" + glPath());

        // Inside the card's window (21, 84, 378, 252 from the top): the printed sea, bluish.
        const auto v = skerrows::map::viewportFor (scale, 420);
        const double blue = mean (screen, 2, v.x + 4, v.x + v.width - 5, v.y + 4, v.y + v.height - 5);
        const double red = mean (screen, 0, v.x + 4, v.x + v.width - 5, v.y + 4, v.y + v.height - 5);
        EXPECT_GT (blue, red + 15.0);
        EXPECT_GT (blue, 120.0);

        // Outside it, untouched.
        EXPECT_EQ (screen.at (v.x - 2, v.y + 10, 0), 0);
        EXPECT_EQ (screen.at (v.x + 10, v.y + v.height + 2, 1), 0);

        for (int i = 0; i < 19; ++i)
            p.renderMap (scale, 420);

        EXPECT_EQ (p.mapFramesLeft(), 0);
        p.renderMap (scale, 420);
        EXPECT_EQ (p.mapFramesLeft(), 19) << "repainted on the twenty-first";

        // A map window wider than 1100 pixels is painted at 1100 and scaled up; the new size
        // repaints at once.
        p.renderMap (2.5, 1400);
        EXPECT_EQ (p.mapPrint().getWidth(), 1100);
        EXPECT_EQ (p.mapPrint().getHeight(), 733);
        EXPECT_EQ (p.mapFramesLeft(), 19);
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
    });

    // A new context drops the map print; the next map frame paints it at once.
    window.reattach ([] (Picture& p) { EXPECT_FALSE (p.mapPrint().isValid()); });
}

} // namespace
