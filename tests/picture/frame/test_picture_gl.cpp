/*
 * Draws real frames in a GL window and checks the screen, the world pass, the GL error state and
 * what the Picture reports about itself. A test makes a window, checks that it is ready and hands
 * it snapshots one frame at a time; anything that touches the Picture or GL directly goes through
 * onRenderThread. The first three frames in a context only show the clear colour, so tests about
 * drawing run firstDrawnFrame first. Trails, warp and effects carry over between frames, which is
 * why the order of frames and the steps in the snapshot's time matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "PictureHarness.h"
#include "engine/Game.h"
#include "picture/frame/FrameGeometry.h"
#include "world/Skerrows.h"
#include "world/Wrap.h"

namespace
{

using namespace picturetest;
using namespace juce::gl;
using skerrows::Snapshot;

// The colour of a screen nothing was drawn on. A count of 0 pixels unlike it is how the tests
// recognise a frame that left the screen alone.
constexpr int clearRed = 0xe9, clearGreen = 0xe8, clearBlue = 0xe4;

/** The player over the first authored isle, high enough to see it whole. */
Snapshot overAnIsle()
{
    auto s = calmSnapshot();
    const auto& isle = skerrows::baseSkerrows()[0];
    s.x = isle.x;
    // Three radii from the isle's middle in z and level with it in x, so its near edge is two
    // radii away.
    s.z = isle.z - 3.0 * isle.radius;
    s.y = 60.0;
    return s;
}

/** Renders the frames the compile gate holds back, then one drawn frame. */
GlWindow::Frame firstDrawnFrame (GlWindow& window, const Snapshot& s)
{
    // The results of these frames are dropped. After a context has compiled its shaders the call
    // still renders four frames, so effects and trails move on by four.
    for (int i = 0; i < 3; ++i)
        window.frame (s);

    return window.frame (s);
}

TEST (PictureGl, TheFirstThreeFramesShowTheClearColourTheFourthDraws)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    const auto s = calmSnapshot();
    const auto area = window.gameArea();

    // The context is the one this run asked for: 2.1 (GLSL 1.20 as written) or the default.
    window.onRenderThread ([] (juce::OpenGLContext&, skerrows::Picture&)
    {
        const auto version = juce::String ((const char*) glGetString (GL_VERSION));
        // Compared in both directions: a 2.1 context on the default path is as wrong as a newer
        // one on the gl21 path, because the test would then check the other kind of shader.
        EXPECT_EQ (version.startsWith ("2.1"), glPath() == "gl21") << version;
    });

    for (int i = 0; i < 3; ++i)
    {
        const auto f = window.frame (s);
        EXPECT_FALSE (f.drawn) << "frame " << i + 1;
        EXPECT_EQ (f.screen.countUnlike (clearRed, clearGreen, clearBlue), 0) << "frame " << i + 1;
        EXPECT_TRUE (f.world.empty()) << "frame " << i + 1;
        EXPECT_EQ (f.glError, 0u);
    }

    const auto f = window.frame (s);
    EXPECT_TRUE (f.drawn);
    EXPECT_EQ (f.glError, 0u);
    // The whole game area is drawn, nothing outside it.
    EXPECT_EQ (f.screen.countUnlike (clearRed, clearGreen, clearBlue),
               area.getWidth() * area.getHeight());
    ASSERT_FALSE (f.world.empty());
    // The size PictureFrame expects for a 750 by 672 area at quality 1, so a new Picture starts at
    // the high quality.
    EXPECT_EQ (f.world.width, 513);
    EXPECT_EQ (f.world.height, 460);
    f.screen.save ("first-drawn-frame-" + glPath());
}

TEST (PictureGl, ABrokenShaderStopsDrawingAndKeepsItsLog)
{
    const struct { const char* name; bool world, composite; } cases[] = {
        { "world shader", true, false },
        { "composite shader", false, true },
        { "both", true, true },
    };

    for (const auto& c : cases)
    {
        // The sources are swapped by the callback before the window's first frame, so the broken
        // text is what gets compiled.
        GlWindow window (784, 784, [&] (skerrows::Picture& p)
        {
            if (c.world)
                p.worldSource = "\nvoid main() { this is not a shader; }\n";

            if (c.composite)
                p.compositeSource = "\nvoid main() { gl_FragColor = undeclared; }\n";
        });
        ASSERT_TRUE (window.ready());
        const auto s = calmSnapshot();

        // Three frames wait for the compile and five follow it, so a failure must also stay quiet
        // on later frames.
        for (int i = 0; i < 8; ++i)
        {
            const auto f = window.frame (s);
            // drawn turns true on the fourth frame although the screen stays clear. It tells that
            // the waiting is over, not that there is a picture to see.
            EXPECT_EQ (f.drawn, i >= 3) << c.name << ", frame " << i + 1;
            EXPECT_EQ (f.screen.countUnlike (clearRed, clearGreen, clearBlue), 0) << c.name << ", frame " << i + 1;
        }

        window.onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture& p)
        {
            EXPECT_TRUE (p.error.isNotEmpty()) << c.name;
            EXPECT_TRUE (p.error.endsWith ("\n")) << c.name;
            // Each shader is judged alone: when one fails to compile, the other must still be
            // there.
            EXPECT_EQ (p.worldShader() == nullptr, c.world) << c.name;
            EXPECT_EQ (p.compositeShader() == nullptr, c.composite) << c.name;
        });
    }
}

TEST (PictureGl, WorldPassHoldsDepthInAlphaAndTheCompositeShowsIt)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    const auto f = firstDrawnFrame (window, overAnIsle());
    ASSERT_TRUE (f.drawn);
    ASSERT_FALSE (f.world.empty());
    f.screen.save ("over-an-isle-" + glPath());
    f.world.save ("over-an-isle-world-" + glPath());
    f.world.save ("over-an-isle-depth-" + glPath(), true);

    const int w = f.world.width, h = f.world.height;

    // Open sky at the top: depth 1. The sea below: nearer toward the bottom of the frame.
    EXPECT_EQ (f.world.at (w / 2, h - 2, 3), 255);
    const int low = f.world.at (5, 2, 3), mid = f.world.at (5, h / 4, 3);
    EXPECT_LT (low, mid);
    EXPECT_LT (mid, 255);

    // The sea 60 below the eye at the bottom row: depth sqrt (t / 2000) with t from the ray.
    EXPECT_GT (low, 0);

    // The composite scales the world pass up over the whole game area and prints it: washed
    // toward paper, then ink dots where the picture wants ink, which bring a patch's mean
    // back near the world's own colour.
    const auto area = window.gameArea();

    // The mean of a square of 2r + 1 pixels a side, 169 pixels for r = 6. The caller must keep the
    // square inside the image, as nothing here checks the edges.
    auto patchMean = [] (const Pixels& p, int cx, int cy, int r, int ch)
    {
        double sum = 0.0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                sum += p.at (x, y, ch);
        return sum / ((2 * r + 1) * (2 * r + 1));
    };

    // The same fractions are used in both images, so each pair of patches shows the same part of
    // the view.
    for (const auto& [fx, fy] : { std::pair { 0.5, 0.9 }, std::pair { 0.5, 0.1 }, std::pair { 0.2, 0.3 } })
    {
        const int sx = area.getX() + (int) (fx * area.getWidth()), sy = area.getY() + (int) (fy * area.getHeight());
        const int wx = (int) (fx * w), wy = (int) (fy * h);

        // Single pixels cannot be compared, because an ink dot is far from the colour it stands
        // for. One world pixel covers 750 / 513 = 1.46 on screen, so a radius of 4 there matches
        // about 6 here. The limit of 30 leaves room for the print.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR (patchMean (f.screen, sx, sy, 6, ch), patchMean (f.world, wx, wy, 4, ch), 30.0)
                << fx << ", " << fy << " channel " << ch;
    }
}

//==============================================================================
/** Every feature on: a storm, fog and rain cells in view, a flash, a dive and a surfacing
    (splashes, puffs, bubbles), a whale, a moved thing isle and isles in view. */
std::vector<Snapshot> fullFeatureScript()
{
    auto s = overAnIsle();
    s.sky2[0] = 0.2f;
    s.sky2[1] = 0.3f;
    s.sky2[2] = 0.6f;
    s.sky2[3] = 0.5f;
    s.yearPhase = 0.6f;
    s.seasonPhase = 0.4f;
    s.tide = 0.3f;
    s.singLevel = 0.5f;
    s.snowy = 1;
    s.space = 1.0f;
    s.flash = 0.0f;
    s.cloudCount = 4;
    // The values are x, z, radius, distance, a fifth number and the kind: 2 for the storm, 1 for
    // fog, 0 for plain cloud. The radii of 40 and 1200 lie outside what the shader is given, so
    // that the limits show up in the uniforms.
    s.clouds[0] = { (float) s.x + 300.0f, (float) s.z + 600.0f, 500.0f, 600.0f, 3.0f, 2 };
    s.clouds[1] = { (float) s.x - 400.0f, (float) s.z + 200.0f, 40.0f, 300.0f, 9.0f, 1 };
    s.clouds[2] = { (float) s.x + 900.0f, (float) s.z + 900.0f, 1200.0f, 1200.0f, 5.0f, 0 };
    s.clouds[3] = { (float) s.x, (float) s.z + 1500.0f, 200.0f, 1500.0f, 7.0f, 0 };
    s.creatureCount = 1;
    // A whale whose phase stays at 0.1 through the whole script, so it is drawn but does not leap
    // and adds no splash.
    s.creatures[0] = { (float) s.x + 20.0f, -45.0f, (float) s.z + 40.0f, 1.0f, 0.1f, 0, 1 };
    s.thingIsleCount = 1;
    s.thingIsles[0] = { 3, 0, (float) s.x + 200.0f, (float) s.z + 300.0f, 0.7f };

    std::vector<Snapshot> script;

    // Five quiet frames: three pass while the shaders wait, then two are drawn, so the dive below
    // is a change from a known state.
    for (int i = 0; i < 5; ++i, s.time += 1.0 / 60.0)
        script.push_back (s);

    // The dive comes one frame after the last quiet one, and the second frame under water half a
    // second later, still soon enough after the dive for another puff.
    s.underwater = 1;
    s.y = -2.0;
    script.push_back (s);
    s.time += 0.5;
    script.push_back (s);
    s.time += 0.5;
    // Surfacing a second after the dive gives the second splash. The flash goes from 0 to 1 in the
    // same frame, enough of a rise to place the bolt anew.
    s.underwater = 0;
    s.y = 3.0;
    s.flash = 1.0f;
    script.push_back (s);
    return script;
}

/** The uniforms the frame sets, as the world and composite shaders declare them. */
struct Declared
{
    // The plain name, without an index; for arrays readUniforms adds the index itself.
    const char* name;
    int count;       // array entries, 1 for a plain uniform
    int components;  // floats or ints per entry
    bool integer;
};

// Must agree with what worldSlots hands out: the test compares the two by number, by name and by
// length. A uniform added to the shader needs an entry here with its array size and type.
const Declared worldDeclared[] = {
    { "uRes", 1, 2, false }, { "uCam", 1, 3, false }, { "uF", 1, 3, false }, { "uR", 1, 3, false },
    { "uU", 1, 3, false }, { "uSun", 1, 3, false }, { "uEnv", 1, 4, false }, { "uSky", 1, 4, false },
    { "uT", 1, 1, false }, { "uCall", 1, 1, false }, { "uQ", 1, 1, false }, { "uI", 12, 4, false },
    { "uJ", 12, 4, false }, { "uN", 1, 1, true }, { "uPrec", 1, 2, false }, { "uSp", 3, 4, false },
    { "uBub", 1, 4, false }, { "uPf", 8, 4, false }, { "uCl", 6, 4, false }, { "uFgs", 3, 4, false },
    { "uC", 1, 3, false }, { "uCR", 1, 1, false }, { "uB", 1, 3, false }, { "uWx", 1, 4, false },
    { "uL", 16, 4, false }, { "uM", 16, 4, false }, { "uLn", 1, 1, true }, { "uG", 12, 4, false },
    { "uGn", 1, 1, true }, { "uGk", 1, 1, false },
};

// The three samplers count as integers, since a sampler's value is the number of its texture unit.
const Declared compositeDeclared[] = {
    { "uInk", 8, 3, false }, { "uScene", 1, 1, true }, { "uOv", 1, 1, true }, { "uOvD", 1, 1, true },
    { "uRes", 1, 2, false }, { "uOff", 1, 2, false }, { "uT", 1, 1, false }, { "uDot", 1, 1, false },
    { "uWarp", 1, 1, false }, { "uChr", 1, 1, false }, { "uWash", 1, 1, false }, { "uLife", 1, 1, false },
};

/** What a program holds for each declared uniform, read back entry by entry. */
std::map<std::string, std::vector<float>> readUniforms (GLuint program, const Declared* declared, size_t n)
{
    // Flattens each uniform into one row of floats, entry after entry, so that it can be compared
    // with the frame's own values. It must run where the context is active and the program still
    // exists.
    std::map<std::string, std::vector<float>> values;

    for (size_t d = 0; d < n; ++d)
    {
        const auto& u = declared[d];
        auto& v = values[u.name];

        for (int i = 0; i < u.count; ++i)
        {
            // GL returns one array entry per call, so each needs its own location, asked for by a
            // name such as uCl[2].
            const auto name = u.count == 1 ? juce::String (u.name) : juce::String (u.name) + "[" + juce::String (i) + "]";
            // The location is -1 when the linked program does not use the name, which also happens
            // when the shader declares it but its value has no effect.
            const GLint location = glGetUniformLocation (program, name.toRawUTF8());
            EXPECT_GE (location, 0) << name << " is not in use";

            if (location < 0)
            {
                // The NaNs keep the row at its full length, so later indexes still fit, and they
                // equal nothing, so the value check fails as well.
                v.insert (v.end(), (size_t) u.components, std::numeric_limits<float>::quiet_NaN());
                continue;
            }

            GLfloat f[4] {};
            GLint k[4] {};

            if (u.integer)
            {
                // Integers are read as integers and then turned into floats, so one map can hold
                // both kinds.
                glGetUniformiv (program, location, k);
                for (int c = 0; c < u.components; ++c)
                    v.push_back ((float) k[c]);
            }
            else
            {
                glGetUniformfv (program, location, f);
                v.insert (v.end(), f, f + u.components);
            }
        }
    }

    return values;
}

/** The values the frame meant to set, from its own slot list. */
std::map<std::string, std::vector<float>> intended (const skerrows::UniformSlot* slots, int n)
{
    std::map<std::string, std::vector<float>> values;

    for (int i = 0; i < n; ++i)
    {
        const auto& slot = slots[i];
        using T = skerrows::UniformSlot::Type;
        // The number of values per entry; single floats, integers and samplers all fall through to
        // 1.
        const int width = slot.type == T::vec2 ? 2 : slot.type == T::vec3 ? 3 : slot.type == T::vec4 ? 4 : 1;
        auto& v = values[slot.name];

        // The slot's data is untyped, so the type decides how to read it. Reading an integer's
        // bytes as a float would give a meaningless number.
        for (int k = 0; k < slot.count * width; ++k)
            v.push_back ((slot.type == T::intType || slot.type == T::sampler)
                             ? (float) static_cast<const std::int32_t*> (slot.data)[k]
                             : static_cast<const float*> (slot.data)[k]);
    }

    return values;
}

TEST (PictureGl, AFrameWithEveryFeatureSetsEveryUniformWithoutAGlError)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    const auto area = window.gameArea();
    const auto script = fullFeatureScript();

    // Declared outside the loop, so that the last frame of the script, with flash and surfacing,
    // is still there to check afterwards.
    GlWindow::Frame f;

    for (const auto& s : script)
    {
        f = window.frame (s);
        EXPECT_EQ (f.glError, 0u) << "at time " << s.time;
    }

    ASSERT_TRUE (f.drawn);
    f.screen.save ("every-feature-" + glPath());
    f.world.save ("every-feature-world-" + glPath());
    f.world.save ("every-feature-depth-" + glPath(), true);

    window.onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture& p)
    {
        // An ASSERT leaves just this lambda and not the whole test; it keeps the lines below from
        // using a null shader.
        ASSERT_NE (p.worldShader(), nullptr);
        ASSERT_NE (p.compositeShader(), nullptr);

        const auto world = readUniforms (p.worldShader()->getProgramID(), worldDeclared, std::size (worldDeclared));
        const auto composite = readUniforms (p.compositeShader()->getProgramID(), compositeDeclared, std::size (compositeDeclared));
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);

        skerrows::UniformSlot slots[skerrows::shaderInputs::numWorldSlots];
        // worldSlots fills the array and returns how many slots it used. It runs before the body
        // of intended, as it is one of its arguments, so the slots are ready when they are read.
        const auto meantWorld = intended (slots, skerrows::shaderInputs::worldSlots (p.worldUniforms(), slots, skerrows::shaderInputs::numWorldSlots));
        skerrows::UniformSlot cslots[skerrows::shaderInputs::numCompositeSlots];
        const auto meantComposite = intended (cslots, skerrows::shaderInputs::compositeSlots (p.compositeUniforms(), cslots, skerrows::shaderInputs::numCompositeSlots));

        // Compares the number of names. Together with the lookup of each name below, it means
        // neither side can hold a uniform the other lacks.
        EXPECT_EQ (meantWorld.size(), std::size (worldDeclared));
        EXPECT_EQ (meantComposite.size(), std::size (compositeDeclared));

        for (const auto* pair : { &world, &composite })
        {
            const auto& meantAll = pair == &world ? meantWorld : meantComposite;

            for (const auto& [name, values] : *pair)
            {
                ASSERT_EQ (meantAll.count (name), 1u) << name << " is never set";
                const auto& meant = meantAll.at (name);
                ASSERT_EQ (meant.size(), values.size()) << name;

                for (size_t i = 0; i < values.size(); ++i)
                    EXPECT_FLOAT_EQ (values[i], meant[i]) << name << " value " << i;
            }
        }

        // What the last frame of the script should have put there.
        const auto& s = script.back();
        const auto& cam = p.frameCamera();
        const auto& storm = s.clouds[0];
        // The index counts single floats: entry times components plus component. For uCl, with
        // four to an entry, 10 is component 2 of entry 2, the radius of the third cloud.
        auto at = [&world] (const char* name, size_t i) { return world.at (name)[i]; };

        EXPECT_EQ (at ("uRes", 0), (float) p.worldPassWidth());
        EXPECT_EQ (at ("uRes", 1), (float) p.worldPassHeight());
        EXPECT_FLOAT_EQ (at ("uSun", 2), s.sky[2]);
        EXPECT_FLOAT_EQ (at ("uEnv", 3), 0.5f);                       // max (0.7 x 0.6, 0.5)
        EXPECT_FLOAT_EQ (at ("uSky", 0), 2.4f);
        EXPECT_FLOAT_EQ (at ("uPrec", 0), 0.6f);
        EXPECT_FLOAT_EQ (at ("uPrec", 1), 1.0f);
        // Measured from the frame's camera, not from the player, and by the shorter way round the
        // wrapped world.
        EXPECT_NEAR (at ("uC", 0), skerrows::wrapDx (storm.x, cam.x), 1.0e-2);
        EXPECT_FLOAT_EQ (at ("uC", 1), 430.0f);
        EXPECT_FLOAT_EQ (at ("uCR", 0), 500.0f);
        EXPECT_FLOAT_EQ (at ("uWx", 0), 2.0f);
        EXPECT_FLOAT_EQ (at ("uWx", 1), 1.0f);
        // Clouds come nearest first by the distance in the snapshot: the storm at 600, then 1200,
        // then 1500. The fog cell at 300 is nearer than all of them but goes to its own array.
        EXPECT_FLOAT_EQ (at ("uCl", 2), 500.0f);                      // the storm first
        EXPECT_FLOAT_EQ (at ("uCl", 3), 2.0f);
        EXPECT_FLOAT_EQ (at ("uCl", 6), 900.0f);                      // 1200 held to 900
        EXPECT_FLOAT_EQ (at ("uCl", 7), 1.0f);
        EXPECT_FLOAT_EQ (at ("uCl", 10), 200.0f);
        EXPECT_FLOAT_EQ (at ("uCl", 12), 0.0f);                       // unused entries are zero
        EXPECT_FLOAT_EQ (at ("uFgs", 2), 60.0f);                      // 40 raised to 60
        EXPECT_FLOAT_EQ (at ("uFgs", 3), 1.0f);
        EXPECT_FLOAT_EQ (at ("uFgs", 6), 1.0f);                       // unused: (0, 0, 1, 0)
        EXPECT_FLOAT_EQ (at ("uFgs", 7), 0.0f);
        EXPECT_GT (at ("uN", 0), 0.0f);

        int liveSplashes = 0;
        // Component 2 of an entry is negative when its splash is not running.
        for (size_t i = 0; i < 3; ++i)
            liveSplashes += at ("uSp", 4 * i + 2) >= 0.0f ? 1 : 0;
        EXPECT_EQ (liveSplashes, 2);                                  // the dive and the surfacing
        EXPECT_FLOAT_EQ (at ("uBub", 3), 1.0f);                       // a second after the dive
        EXPECT_GE (at ("uPf", 3), 0.0f);

        // The three samplers must sit on different texture units, or two of them would show the
        // same picture.
        EXPECT_EQ (composite.at ("uScene")[0], 0.0f);
        EXPECT_EQ (composite.at ("uOv")[0], 1.0f);
        EXPECT_EQ (composite.at ("uOvD")[0], 2.0f);
        EXPECT_EQ (composite.at ("uOff")[0], (float) area.getX());
        EXPECT_EQ (composite.at ("uOff")[1], (float) area.getY());
        // The dot size follows the width of the area: 750 x 2 / 760 is about 1.97.
        EXPECT_FLOAT_EQ (composite.at ("uDot")[0], (float) area.getWidth() * 2.0f / 760.0f);
        // Entry 7, the last of the eight inks, starts at 7 x 3 = 21; the lines check its first and
        // third values.
        EXPECT_FLOAT_EQ (composite.at ("uInk")[21], 0.149f);
        EXPECT_FLOAT_EQ (composite.at ("uInk")[23], 0.173f);
        EXPECT_GT (composite.at ("uWarp")[0], 0.0f);                  // space 1 starts the melt
    });
}

TEST (PictureGl, AFlashWithoutAStormDrawsTheBoltOnTheOverlay)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    auto s = calmSnapshot();
    s.pickState = 1;        // no player's bird: only the bolt reaches the overlay
    firstDrawnFrame (window, s);

    s.time += 0.1;
    s.flash = 1.0f;
    // The overlay is looked at through the Picture right with this frame, before a later one can
    // replace it.
    const auto f = window.frame (s, {}, [] (skerrows::Picture& p)
    {
        const auto& overlay = p.overlayImage();
        int lit = 0;

        for (int y = 0; y < overlay.getHeight(); ++y)
            for (int x = 0; x < overlay.getWidth(); ++x)
                if (overlay.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++lit;
                    // The overlay's y counts from the top. The bolt ends after seven drops of 7%,
                    // 0.49 of the height, and 3 pixels are left for the width of its line.
                    EXPECT_LE (y, (int) std::ceil (0.49 * overlay.getHeight()) + 3) << "below the bolt's end";
                }

        // At least two pixels for each of the seven pieces on average, so a few stray pixels do
        // not pass for a bolt.
        EXPECT_GT (lit, 7 * 2);
        EXPECT_EQ (p.worldUniforms().uWx[1], 0.0f);   // not from the shader
    });
    f.screen.save ("bolt-on-the-overlay-" + glPath());

    // The bolt is paper over the sky: the top half of the game area holds paper-white pixels.
    const auto area = window.gameArea();
    int paper = 0;

    // Screen rows count from the bottom, so the upper half begins in the middle of the area. The
    // limits lie above the clear colour in each channel, so pixels left clear are not counted.
    for (int y = area.getY() + area.getHeight() / 2; y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (f.screen.at (x, y, 0) >= 0xf6 && f.screen.at (x, y, 1) >= 0xf5 && f.screen.at (x, y, 2) >= 0xf2)
                ++paper;

    EXPECT_GT (paper, 20);

    // With a storm in view the world shader draws it instead.
    s.time += 0.1;
    // Back to 0 for one frame, so that the next flash is a new rise and not a continued one.
    s.flash = 0.0f;
    window.frame (s);
    s.time += 0.1;
    s.flash = 1.0f;
    s.cloudCount = 1;
    // The same flash, now with a cell of kind 2, the storm, in the snapshot: exactly one of the
    // two ways may draw the bolt.
    s.clouds[0] = { (float) s.x, (float) s.z + 500.0f, 400.0f, 500.0f, 1.0f, 2 };
    window.frame (s, {}, [] (skerrows::Picture& p)
    {
        const auto& overlay = p.overlayImage();
        // Every third pixel in each direction is enough to notice a bolt, at a ninth of the reads.
        // The ASSERT stops at the first lit pixel instead of reporting hundreds.
        for (int y = 0; y < overlay.getHeight(); y += 3)
            for (int x = 0; x < overlay.getWidth(); x += 3)
                ASSERT_EQ (overlay.getPixelAt (x, y).getAlpha(), 0);

        EXPECT_EQ (p.worldUniforms().uWx[1], 1.0f);
    });
}

TEST (PictureGl, AResizeRebuildsTheFrameBufferAndItsFirstFrameHasNoTrails)
{
    // A small window: the melt takes hundreds of frames of the full world shader.
    GlWindow window (200, 200);
    ASSERT_TRUE (window.ready());

    // Melt the picture fully over a bright day, then switch to night: the trails keep most
    // of the day in the world pass.
    auto s = calmSnapshot();
    s.space = 1.0f;
    firstDrawnFrame (window, s);

    // The warp covers 4% of its gap per frame, so after 300 frames it is 1 but for a few
    // millionths, and each frame adds just 14% of new picture.
    for (int i = 0; i < 300; ++i)
    {
        s.time += 1.0 / 60.0;
        window.frame (s);
    }

    auto night = s;
    night.sky[3] = 0.0f;
    night.time += 1.0 / 60.0;
    // The first night frame: about 86% of what the world pass holds is still day.
    const auto mixed = window.frame (night);
    ASSERT_FALSE (mixed.world.empty());
    // The blue channel near the top row, where there is sky, which differs strongly between day
    // and night.
    const int mixedTop = mixed.world.at (mixed.world.width / 2, mixed.world.height - 3, 2);

    window.resize (260, 260);
    const auto area = window.gameArea();
    const auto expected = skerrows::frame::passSizeFor (1, area.getWidth(), area.getHeight());
    night.time += 1.0 / 60.0;
    // A rebuilt buffer has no old frame to mix in, so this frame must be drawn at full strength
    // even though the warp stays high.
    const auto fresh = window.frame (night);
    ASSERT_TRUE (fresh.drawn);
    EXPECT_EQ (fresh.world.width, expected.width);
    EXPECT_EQ (fresh.world.height, expected.height);

    window.onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture& p)
    {
        EXPECT_EQ (p.worldPassWidth(), expected.width);
        EXPECT_EQ (p.worldPassHeight(), expected.height);
        EXPECT_EQ (p.worldPass().getWidth(), expected.width);
        EXPECT_EQ (p.worldPass().getHeight(), expected.height);
        EXPECT_EQ (p.overlayImage().getWidth(), expected.width);
        EXPECT_EQ (p.overlayDepthImage().getHeight(), expected.height);
        // The resize must not reset the warp. If it did, the lack of trails would come from that
        // and not from the new buffer.
        EXPECT_GT (p.warpAmount(), 0.95f);
    });

    // The night as it is once the trails have gone.
    for (int i = 0; i < 80; ++i)
    {
        night.time += 1.0 / 60.0;
        window.frame (night);
    }

    const auto settled = window.frame (night);
    const int freshTop = fresh.world.at (fresh.world.width / 2, fresh.world.height - 3, 2);
    const int settledTop = settled.world.at (settled.world.width / 2, settled.world.height - 3, 2);
    EXPECT_NEAR (freshTop, settledTop, 3);
    // Shows that trails were there to lose; without it the comparison above would pass even if the
    // melt did nothing.
    EXPECT_GT (std::abs (mixedTop - settledTop), 20) << "the melted frame kept no trail";
    fresh.screen.save ("after-resize-" + glPath());
}

TEST (PictureGl, QualityAndAreaSetTheWorldPassSize)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    const auto s = calmSnapshot();
    firstDrawnFrame (window, s);

    const struct { int quality; juce::Rectangle<int> area; int width, height; } cases[] = {
        { 0, { 17, 53, 750, 672 }, 368, 330 },
        { 1, { 17, 53, 750, 672 }, 513, 460 },
        { 0, { 0, 0, 536, 300 }, 536, 300 },
        { 1, { 10, 10, 8, 8 }, 8, 8 },
    };

    for (const auto& c : cases)
    {
        // Changed on the render thread between frames; the next frame notices the new size and
        // rebuilds its buffers.
        window.onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture& p) { p.quality = c.quality; });
        const auto f = window.frame (s, c.area);
        EXPECT_TRUE (f.drawn);
        EXPECT_EQ (f.world.width, c.width) << c.quality << " " << c.area.toString();
        EXPECT_EQ (f.world.height, c.height) << c.quality << " " << c.area.toString();
    }

    // An area of 7 pixels or less draws nothing and keeps the frame buffer.
    window.onRenderThread ([] (juce::OpenGLContext&, skerrows::Picture& p) { p.drawn = false; });
    // One side that is too small is enough, whatever the other; the 8 by 8 case above is the
    // smallest area that still draws.
    const auto tiny = window.frame (s, { 10, 10, 7, 400 });
    EXPECT_FALSE (tiny.drawn);
    EXPECT_EQ (tiny.screen.countUnlike (clearRed, clearGreen, clearBlue), 0);
}

//==============================================================================
struct Hostile
{
    const char* name;
    // Two values are codes: 0 asks for each array's own maximum and 1 for one more than that. Any
    // other value is used as it stands for all counts.
    std::int32_t count;
    std::uint16_t isle;
};

TEST (PictureGl, HostileCountsAndIndexesRenderWithinBounds)
{
    const Hostile cases[] = {
        { "every count at its maximum", 0, 455 },
        { "one past each maximum", 1, 1007 },
        { "far past", 1000000, 0xffff },
        { "the largest count", std::numeric_limits<std::int32_t>::max(), 0xffff },
        { "negative counts", std::numeric_limits<std::int32_t>::min(), 1006 },
    };

    GlWindow window;
    ASSERT_TRUE (window.ready());
    firstDrawnFrame (window, calmSnapshot());

    for (const auto& c : cases)
    {
        auto s = gameSnapshot (7);
        s.time += 1.0;
        const bool max = c.count == 0;
        s.thingIsleCount = max ? 100 : (c.count == 1 ? 101 : c.count);
        s.birdCount = max ? Snapshot::maxBirds : (c.count == 1 ? Snapshot::maxBirds + 1 : c.count);
        s.creatureCount = max ? Snapshot::maxCreatures : (c.count == 1 ? Snapshot::maxCreatures + 1 : c.count);
        s.cloudCount = max ? Snapshot::maxClouds : (c.count == 1 ? Snapshot::maxClouds + 1 : c.count);
        // Takes the raw number without the two codes, so in the first two cases the pads are
        // simply 0 and 1.
        s.padCount = c.count;

        for (auto& t : s.thingIsles)
            t.isle = c.isle;

        // The distances fall from one cell to the next, so the nearest comes last and the picking
        // has to reorder them. Cells 3 and 7 carry the kind 0xff, which is none of the three known
        // ones.
        for (int i = 0; i < Snapshot::maxClouds; ++i)
            s.clouds[i] = { (float) s.x + 50.0f * (float) i, (float) s.z, 300.0f, (float) (10 - i), 0.0f,
                            (std::uint8_t) (i % 4 == 3 ? 0xff : i % 3) };

        // All whales, so that every slot goes through the leap code as well.
        for (auto& creature : s.creatures)
            creature.kind = 0;

        // Several frames per case in the same window, so the state left by one set of counts meets
        // the next.
        for (int k = 0; k < 3; ++k)
        {
            s.time += 1.0 / 60.0;
            const auto f = window.frame (s, {}, [&] (skerrows::Picture& p)
            {
                const auto& e = p.effectState();
                EXPECT_LE (e.cloudCount, 6) << c.name;
                EXPECT_LE (e.fogCount, 3) << c.name;
                // Just the upper limit is checked, as -1 is a valid value and means no storm.
                EXPECT_LT (e.storm, Snapshot::maxClouds) << c.name;
                EXPECT_GE (p.worldUniforms().uN, 0) << c.name;
                EXPECT_LE (p.worldUniforms().uN, 12) << c.name;
                // This is the picture's own copy after its counts were held; the snapshot passed
                // in keeps its wild numbers.
                EXPECT_LE (p.frameSnapshot().thingIsleCount, 100) << c.name;
            });
            EXPECT_TRUE (f.drawn) << c.name;
            EXPECT_EQ (f.glError, 0u) << c.name;
        }
    }
}

} // namespace

namespace
{

TEST (PictureGl, AFrameBufferTheContextCannotGiveStopsDrawingButSetsDrawn)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    const auto s = calmSnapshot();
    firstDrawnFrame (window, s);

    // Wider than any texture the context can make: the world pass cannot be built.
    window.onRenderThread ([] (juce::OpenGLContext&, skerrows::Picture& p) { p.drawn = false; });
    // At 8 high the area is below the height limit, so the pass is not scaled down and asks for
    // the full 100000 pixels of width.
    const auto failed = window.frame (s, { 0, 0, 100000, 8 });
    // As with a broken shader, drawn is set although nothing appears, so whoever waits for the
    // first frame does not wait for ever.
    EXPECT_TRUE (failed.drawn);
    EXPECT_EQ (failed.screen.countUnlike (clearRed, clearGreen, clearBlue), 0);

    window.onRenderThread ([] (juce::OpenGLContext&, skerrows::Picture& p)
    {
        EXPECT_TRUE (p.error.isNotEmpty());
        EXPECT_TRUE (p.error.endsWith ("\n"));
    });

    // Nothing more is drawn in this context, whatever the area.
    for (int i = 0; i < 3; ++i)
    {
        // A normal area this time, which would have worked before. The failure holds for as long
        // as this context lives.
        const auto f = window.frame (s);
        EXPECT_TRUE (f.drawn);
        EXPECT_EQ (f.screen.countUnlike (clearRed, clearGreen, clearBlue), 0) << "frame " << i;
        EXPECT_EQ (f.glError, 0u);
    }
}

} // namespace

namespace
{

TEST (PictureGl, ANewContextReleasesTheOldObjectsAndCompilesAgain)
{
    // Starts with a world shader that cannot compile, so the new context has both an error and old
    // objects to get rid of.
    GlWindow window (784, 784, [] (skerrows::Picture& p) { p.worldSource = "\nvoid main() { broken }\n"; });
    ASSERT_TRUE (window.ready());
    const auto s = calmSnapshot();
    EXPECT_TRUE (firstDrawnFrame (window, s).drawn);

    // The callback runs between the two contexts: the old one has closed and the new one has not
    // compiled yet, so a changed source still takes effect.
    window.reattach ([&] (skerrows::Picture& p)
    {
        // The closing context deleted everything it had made.
        EXPECT_EQ (p.fullScreenTriangle(), 0u);
        EXPECT_EQ (p.worldShader(), nullptr);
        EXPECT_EQ (p.compositeShader(), nullptr);
        EXPECT_FALSE (p.worldPass().isValid());
        // A new Picture carries the embedded sources, so a temporary one supplies the working
        // text.
        p.worldSource = skerrows::Picture().worldSource;
    });
    ASSERT_TRUE (window.ready());

    // create cleared the error and the count: three frames wait again, the fourth draws.
    for (int i = 0; i < 3; ++i)
    {
        const auto f = window.frame (s);
        EXPECT_FALSE (f.drawn) << "frame " << i + 1;
        EXPECT_EQ (f.screen.countUnlike (clearRed, clearGreen, clearBlue), 0) << "frame " << i + 1;
    }

    const auto f = window.frame (s);
    EXPECT_TRUE (f.drawn);
    // Some drawn pixels are enough here; the first test already checks that the whole area is
    // covered.
    EXPECT_GT (f.screen.countUnlike (clearRed, clearGreen, clearBlue), 0);
}

} // namespace

namespace
{

TEST (PictureGl, UploadKeepsTheChannelsRowsAndStrideOfAnImage)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());

    // A part of a larger image: its rows are longer than its width.
    juce::Image whole (juce::Image::ARGB, 64, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (whole);
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colour (0xffff0000));
        g.fillRect (8, 4, 10, 10);
        g.setColour (juce::Colour (0x8000ff00));
        g.fillRect (20, 6, 4, 3);
    }
    // The part shares the pixels of the whole, so stepping down a row skips 64 pixels and not 30.
    // An upload that took the rows as tightly packed would slant the picture.
    const auto part = whole.getClippedImage ({ 8, 4, 30, 12 });

    window.onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture&)
    {
        GLuint texture = 0;
        glGenTextures (1, &texture);
        skerrows::Picture::upload (texture, part);
        // An invalid image must leave the texture as it was; the comparison below would notice if
        // it had been cleared or resized.
        skerrows::Picture::upload (texture, juce::Image());   // ignored

        std::vector<std::uint8_t> texels ((size_t) part.getWidth() * (size_t) part.getHeight() * 4);
        glBindTexture (GL_TEXTURE_2D, texture);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glGetTexImage (GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);

        const juce::Image::BitmapData pixels (part, juce::Image::BitmapData::readOnly);
        int wrong = 0;

        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
            {
                // The order of the bytes in memory depends on the platform, so the channels are
                // read through PixelARGB and compared by name, not by position.
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                const auto* t = &texels[((size_t) y * (size_t) part.getWidth() + (size_t) x) * 4];

                if (t[0] != p->getRed() || t[1] != p->getGreen() || t[2] != p->getBlue() || t[3] != p->getAlpha())
                    ++wrong;
            }

        EXPECT_EQ (wrong, 0);

        // Row 0 of the texture is the image's top row: red in its corner, premultiplied green inside.
        EXPECT_EQ (texels[0], 255);
        EXPECT_EQ (texels[2], 0);
        // The green box starts at (20, 6) in the whole image, which is (12, 2) in the part that
        // begins at (8, 4).
        const auto* green = &texels[((size_t) 2 * (size_t) part.getWidth() + 12) * 4];
        // Half-transparent green over blue leaves about half the green, 0x80; blending may round
        // it by one.
        EXPECT_NEAR (green[1], 0x80, 1);
        EXPECT_EQ (green[3], 255);   // over opaque blue
        glDeleteTextures (1, &texture);
        glBindTexture (GL_TEXTURE_2D, 0);
    });
}

} // namespace

namespace
{

TEST (PictureGl, ARunningGameIsCopiedUnderItsLockAndDrawn)
{
    GlWindow window;
    ASSERT_TRUE (window.ready());
    auto game = std::make_unique<skerrows::Game>();
    game->seedRequest.store (11);
    // The game has to be prepared with a sample rate before it can process sound.
    ASSERT_TRUE (game->prepare (48000.0));
    std::vector<float> left (512), right (512);

    // 200 blocks of 512 samples at 48000 a second are 2.13 s of play, so the published time must
    // be past 1.0.
    for (int i = 0; i < 200; ++i)
        game->process (left.data(), right.data(), 512);

    const auto area = window.gameArea();
    window.onRenderThread ([&] (juce::OpenGLContext& c, skerrows::Picture& p)
    {
        // Three calls pass while the shaders wait and the fourth draws. This goes straight to the
        // render call that takes a game, not a snapshot made by hand.
        for (int i = 0; i < 4; ++i)
            p.render (c, *game, area);

        EXPECT_TRUE (p.drawn.load());
        EXPECT_EQ (game->snapshotLock.load(), 0);   // released after the copy
        skerrows::Snapshot published {};
        // Nothing processes the game any more, so this reads the same state the last render
        // copied, and the values can be compared exactly.
        game->readSnapshot (published);
        EXPECT_EQ (p.frameSnapshot().time, published.time);
        EXPECT_EQ (p.frameSnapshot().x, published.x);
        EXPECT_GT (published.time, 1.0);
    });
}

} // namespace
