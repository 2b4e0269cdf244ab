/*
 * Puts the picture on screen in a real OpenGL window and hands its pixels back to the tests. Three
 * threads take part: the tests run on their own, window calls are passed to the message thread,
 * and GL calls to the context's render thread. Both hand-overs block until the work is done, which
 * is why their lambdas may capture locals by reference. A frame is cleared, rendered, read back
 * from the screen and from the world pass, and returned as plain bytes. The JUCE application at
 * the end keeps the message loop running while the tests use it.
 */
#include "PictureHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <dlfcn.h>
#include <unistd.h>

#include "engine/Game.h"
#include "picture/frame/FrameGeometry.h"

namespace picturetest
{

using namespace juce::gl;

// Four bytes per pixel, rows without padding and from the bottom up as GL delivers them, so y = 0
// is the lowest row. With a width of 10, (3, 2) and channel 1 is byte (2 * 10 + 3) * 4 + 1 = 93.
// The caller keeps x, y and c in range.
int Pixels::at (int x, int y, int c) const
{
    return rgba[((size_t) y * (size_t) width + (size_t) x) * 4 + (size_t) c];
}

// A pixel counts once if any of red, green or blue is off by more than the tolerance; alpha is not
// looked at. Empty pixels give 0.
int Pixels::countUnlike (int r, int g, int b, int tolerance) const
{
    int n = 0;

    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (std::abs (rgba[i] - r) > tolerance || std::abs (rgba[i + 1] - g) > tolerance
            || std::abs (rgba[i + 2] - b) > tolerance)
            ++n;

    return n;
}

juce::Image Pixels::toImage (bool alphaAsGrey) const
{
    // Empty pixels still give an image, a black one of 1 by 1.
    juce::Image image (juce::Image::RGB, std::max (width, 1), std::max (height, 1), true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto colour = alphaAsGrey
                ? juce::Colour ((std::uint8_t) at (x, y, 3), (std::uint8_t) at (x, y, 3), (std::uint8_t) at (x, y, 3))
                : juce::Colour ((std::uint8_t) at (x, y, 0), (std::uint8_t) at (x, y, 1), (std::uint8_t) at (x, y, 2));
            // Turns GL's bottom-up rows into the image's top-down ones: with a height of 4, row 0
            // lands in row 3.
            image.setPixelAt (x, height - 1 - y, colour);
        }

    return image;
}

juce::File Pixels::save (const juce::String& name, bool alphaAsGrey) const
{
    const auto folder = juce::File (VELTRANE_BINARY_DIR).getChildFile ("picture-shots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (toImage (alphaAsGrey), out);
    return file;
}

// A fixed scene that needs no running game: what is not set here keeps its initial value, so each
// call gives the same snapshot.
skerrows::Snapshot calmSnapshot()
{
    skerrows::Snapshot s {};
    s.x = 31000.0;
    s.y = 30.0;
    s.z = 20000.0;
    s.time = 100.0;
    s.sky[0] = 0.3f;
    s.sky[1] = 0.5f;
    s.sky[2] = 0.81f;
    s.sky[3] = 1.0f;
    s.seasonBlend = 1.0f;
    s.creatureCount = 0;

    for (auto& state : s.isleStates)
        state.fade = 1.0f;

    return s;
}

skerrows::Snapshot gameSnapshot (std::int32_t seed)
{
    auto game = std::make_unique<skerrows::Game>();
    // The seed has to be in place before the game is prepared, and the snapshot is read only after
    // that.
    game->seedRequest.store (seed);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE (game->prepare (48000.0));
    skerrows::Snapshot s {};
    game->readSnapshot (s);
    return s;
}

juce::String glPath()
{
    const char* v = std::getenv ("MESA_GL_VERSION_OVERRIDE");
    // Only the exact text "2.1" selects the old path; unset or any other value counts as default.
    return (v != nullptr && juce::String (v) == "2.1") ? "gl21" : "default";
}

// Runs fn on the message thread and returns when it has finished. A caller already on that thread
// runs it directly, since waiting there for a posted call would block the very loop that has to
// deliver it.
void onMessageThread (std::function<void()> fn)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        fn();
        return;
    }

    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { fn(); done.signal(); });
    done.wait();
}

//==============================================================================
struct GlWindow::Host : public juce::Component, public juce::OpenGLRenderer
{
    // Frames come only on request and JUCE paints no component content into them, so nothing but
    // the tests draws. The renderer is set here because that must happen before the context is
    // attached.
    Host()
    {
        setOpaque (true);
        context.setRenderer (this);
        context.setComponentPaintingEnabled (false);
        context.setContinuousRepainting (false);
    }

    void newOpenGLContextCreated() override
    {
        picture.create (context);
        // Set after the picture is built, so a thread that sees true can rely on the picture being
        // ready.
        created.store (true);
    }

    void renderOpenGL() override {}

    // Called while the context is still active, the last moment at which GL objects can be
    // deleted.
    void openGLContextClosing() override { picture.release(); }

    void paint (juce::Graphics&) override {}

    juce::OpenGLContext context;
    skerrows::Picture picture;
    std::atomic<bool> created { false };
};

GlWindow::GlWindow (int width, int height, std::function<void (skerrows::Picture&)> configure)
{
    onMessageThread ([&]
    {
        host = std::make_unique<Host>();

        // Runs before the context is attached, so the settings are in place when the picture
        // creates its GL objects.
        if (configure)
            configure (host->picture);

        host->setBounds (40, 40, width, height);
        host->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        host->setVisible (true);
        host->context.attachTo (*host);
    });

    // Waits outside the lambda, which leaves the message thread free while the context comes up.
    waitForContext();
}

// Asks for a repaint every 10 ms until the render thread reports the context, for at most 20
// seconds. On a timeout the test is marked as failed but goes on; ready() then stays false and
// render work is skipped.
void GlWindow::waitForContext()
{
    // The context comes up on its render thread once the window is on screen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (! host->created.load() && std::chrono::steady_clock::now() < until)
    {
        onMessageThread ([this] { host->context.triggerRepaint(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    EXPECT_TRUE (host->created.load()) << "no OpenGL context came up";
}

void GlWindow::reattach (std::function<void (skerrows::Picture&)> between)
{
    onMessageThread ([&]
    {
        host->context.detach();
        // Cleared between detaching and attaching. If the old value stayed, the wait below would
        // end at once, before the new context had built the picture again.
        host->created.store (false);

        if (between)
            between (host->picture);

        host->context.attachTo (*host);
    });

    waitForContext();
}

GlWindow::~GlWindow()
{
    onMessageThread ([this]
    {
        // Detaching first lets the render thread release the picture's GL objects while the host
        // still exists.
        host->context.detach();
        host.reset();
    });
}

bool GlWindow::ready() const noexcept
{
    return host != nullptr && host->created.load();
}

// Runs fn with the context current and blocks until it is done, so the reference to fn stays
// valid. Without a context fn is not called, and whatever it would have filled in is left as it
// was.
void GlWindow::onRenderThread (std::function<void (juce::OpenGLContext&, skerrows::Picture&)> fn)
{
    if (! ready())
        return;

    auto* h = host.get();
    h->context.executeOnGLThread ([h, &fn] (juce::OpenGLContext& c) { fn (c, h->picture); }, true);
}

juce::Rectangle<int> GlWindow::gameArea() const
{
    int width = 0, height = 0;
    onMessageThread ([&] { width = host->getWidth(); height = host->getHeight(); });
    // The window's width is measured against 560 units, so one 1120 pixels wide passes a scale of
    // 2.
    const auto a = skerrows::frame::gameAreaFor (1.0, width / 560.0, height);
    return { a.x, a.y, a.width, a.height };
}

void GlWindow::resize (int width, int height)
{
    onMessageThread ([&] { host->setSize (width, height); });

    // One empty frame lets the context pick up the new size.
    onRenderThread ([] (juce::OpenGLContext&, skerrows::Picture&) {});
}

namespace
{
    // Copies a rectangle, counted from the lower left, out of the framebuffer bound at the moment.
    // Must run on the render thread; the pack alignment of 1 keeps the rows free of the padding
    // that at() does not allow for.
    Pixels readBack (int x, int y, int width, int height)
    {
        Pixels p;
        p.width = width;
        p.height = height;
        p.rgba.resize ((size_t) width * (size_t) height * 4);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        return p;
    }
}

GlWindow::Frame GlWindow::frame (const skerrows::Snapshot& snapshot, juce::Rectangle<int> area,
                                 std::function<void (skerrows::Picture&)> inspect)
{
    Frame result;

    if (area.isEmpty())
        area = gameArea();

    int width = 0, height = 0;
    // The size is fetched before the render thread is entered, so that the drawing code never has
    // to wait for the message thread.
    onMessageThread ([&] { width = host->getWidth(); height = host->getHeight(); });
    const auto clear = clearColour;

    onRenderThread ([&] (juce::OpenGLContext&, skerrows::Picture& picture)
    {
        // Errors left from earlier work are drained one by one, so that the one recorded below
        // belongs to this frame.
        while (glGetError() != GL_NO_ERROR) {}

        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        glViewport (0, 0, width, height);
        glClearColor (clear.getFloatRed(), clear.getFloatGreen(), clear.getFloatBlue(), 1.0f);
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        picture.render (host->context, snapshot, area);
        // Taken straight after rendering, before the harness makes GL calls of its own.
        result.glError = glGetError();

        glFinish();
        result.screen = readBack (0, 0, width, height);

        // Without a valid world pass result.world stays as constructed. Otherwise it is read at
        // the pass's own size, which need not be the window's.
        if (picture.worldPass().isValid())
        {
            glBindFramebuffer (GL_FRAMEBUFFER, picture.worldPass().getFrameBufferID());
            result.world = readBack (0, 0, picture.worldPassWidth(), picture.worldPassHeight());
            glBindFramebuffer (GL_FRAMEBUFFER, 0);
        }

        result.drawn = picture.drawn.load();

        if (inspect)
            inspect (picture);

        // Keeps the first error: one from reading back or from inspect is recorded only if
        // rendering had none.
        if (result.glError == GL_NO_ERROR)
            result.glError = glGetError();
    });

    return result;
}

//==============================================================================
class TestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "picture_tests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // Lets several test processes run side by side.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override {}

    // The tests run on their own thread so that the message loop stays free for the windows.
    void initialise (const juce::String&) override
    {
        runner = std::thread ([this]
        {
            result = RUN_ALL_TESTS();
            // Quitting is left to the message thread, with the return value set before it.
            juce::MessageManager::callAsync ([this]
            {
                setApplicationReturnValue (result);
                quit();
            });
        });
    }

    void shutdown() override
    {
        // A std::thread that is still joinable when destroyed ends the process, so it is joined
        // here.
        if (runner.joinable())
            runner.join();
    }

private:
    std::thread runner;
    int result = 1;
};

} // namespace picturetest

// Under LeakSanitizer: what JUCE's GL context and Mesa's driver keep for the whole process
// is theirs, not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\n"
           "leak:swrast_dri.so\n";
}

// Each test process gets its own HOME; the tests run inside a JUCE application, which
// installs JUCE's X error handler for the windows.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/veltrane-picture-home-XXXXXX";

    // mkdtemp writes the real name into pattern, so the same array names the folder to delete at
    // the end. HOME is changed before JUCE starts or any test looks up the home folder.
    if (const char* dir = ::mkdtemp (pattern))
        ::setenv ("HOME", dir, 1);

    // Mesa keeps its compiled shaders under HOME, which is new for every process: share one
    // cache in the build folder instead, so that the world shader's long first compile is
    // paid once per shader text and GL path, not once per test.
    ::setenv ("MESA_SHADER_CACHE_DIR", VELTRANE_BINARY_DIR "/mesa-shader-cache", 0);

    // Keeps Mesa's software driver mapped after the last context closes, so that a leak
    // report can still name it.
    const char* driver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

    if (::access (driver, R_OK) == 0)
        ::dlopen (driver, RTLD_NOW | RTLD_NODELETE);

    ::testing::InitGoogleTest (&argc, argv);
    // JUCE's main calls this function to make the application, so it has to be set first.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new picturetest::TestApplication(); };
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    // Deleted only after main has returned, when the test thread has been joined and no longer
    // uses the folder.
    juce::File (pattern).deleteRecursively();
    return result;
}
