#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "Picture.h"
#include "engine/Game.h"
#include "picture/frame/FrameGeometry.h"

// One picture frame at the default 784-pixel window (game area 750 x 672, world pass
// 513 x 460 on high quality) from a game that has run for ten seconds.
//   PictureFrameCpu:      snapshot copy, isle table, terrain pick, camera, effect state,
//                         overlays and shader inputs; no GL.
//   PictureFrameUploads:  the two overlay uploads (glTexImage2D) on a real context.
//   PictureFrameWhole:    the whole render, GL included (Mesa's software renderer here).
// The GL rows run on the render thread of a window and need a display (xvfb-run).

using namespace skerrows;
using namespace juce::gl;

namespace
{

constexpr int areaWidth = 750, areaHeight = 672;

std::unique_ptr<Game> runningGame()
{
    auto game = std::make_unique<Game>();
    game->seedRequest.store (2024);
    game->prepare (48000.0);
    std::vector<float> left (512), right (512);

    for (int i = 0; i < 48000 * 10 / 512; ++i)
        game->process (left.data(), right.data(), 512);

    return game;
}

Game& game()
{
    static auto g = runningGame();
    return *g;
}

void PictureFrameCpu (benchmark::State& state)
{
    auto picture = std::make_unique<Picture>();
    const auto size = frame::passSizeFor (1, areaWidth, areaHeight);
    picture->setPassSize (size.width, size.height);

    for (auto _ : state)
    {
        picture->takeSnapshot (game());
        picture->prepareFrame (areaWidth);
        benchmark::DoNotOptimize (picture->worldUniforms().uN);
    }
}

juce::OpenGLContext* glContext = nullptr;

void PictureFrameUploads (benchmark::State& state)
{
    if (glContext == nullptr)
    {
        state.SkipWithError ("no GL context (run under xvfb-run)");
        return;
    }

    const auto size = frame::passSizeFor (1, areaWidth, areaHeight);
    const juce::Image overlay (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());
    const juce::Image depth (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());
    GLuint textures[2] {};
    glGenTextures (2, textures);

    for (auto _ : state)
    {
        Picture::upload (textures[0], overlay);
        Picture::upload (textures[1], depth);
        glFinish();
    }

    glDeleteTextures (2, textures);
}

void PictureFrameWhole (benchmark::State& state)
{
    if (glContext == nullptr)
    {
        state.SkipWithError ("no GL context (run under xvfb-run)");
        return;
    }

    auto picture = std::make_unique<Picture>();
    picture->create (*glContext);
    const juce::Rectangle<int> area (17, 53, areaWidth, areaHeight);

    for (int i = 0; i < 4; ++i)
        picture->render (*glContext, game(), area);

    for (auto _ : state)
    {
        picture->render (*glContext, game(), area);
        glFinish();
    }

    picture->release();
}

BENCHMARK (PictureFrameCpu)->Unit (benchmark::kMicrosecond);
BENCHMARK (PictureFrameUploads)->Unit (benchmark::kMicrosecond);
BENCHMARK (PictureFrameWhole)->Unit (benchmark::kMillisecond);

struct Window : public juce::Component, public juce::OpenGLRenderer
{
    Window()
    {
        context.setRenderer (this);
        context.setComponentPaintingEnabled (false);
        setBounds (0, 0, 784, 784);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        context.attachTo (*this);
    }

    ~Window() override { context.detach(); }

    void newOpenGLContextCreated() override { created = true; }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::OpenGLContext context;
    std::atomic<bool> created { false };
};

} // namespace

namespace
{

// A JUCE application, so that JUCE installs its X error handler for the window; the rows run
// on their own thread, on the window's render thread once its context is up.
class BenchApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "picture_bench"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window>();

        runner = std::thread ([this]
        {
            for (int i = 0; i < 1000 && ! window->created; ++i)
            {
                juce::MessageManager::callAsync ([this] { window->context.triggerRepaint(); });
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            if (window->created)
                window->context.executeOnGLThread ([] (juce::OpenGLContext& c)
                {
                    glContext = &c;
                    benchmark::RunSpecifiedBenchmarks();
                    glContext = nullptr;
                }, true);
            else
                benchmark::RunSpecifiedBenchmarks();

            juce::MessageManager::callAsync ([] { quit(); });
        });
    }

    void shutdown() override
    {
        if (runner.joinable())
            runner.join();

        window.reset();
    }

private:
    std::unique_ptr<Window> window;
    std::thread runner;
};

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    game();
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new BenchApplication(); };
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    benchmark::Shutdown();
    return result;
}
