#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "Picture.h"
#include "engine/Game.h"
#include "picture/frame/FrameGeometry.h"
#include "world/Skerrows.h"

#include "../../tests/support/BlockTimes.h"

// One picture frame at the default 784-pixel window (game area 750 x 672, world pass
// 513 x 460 on high quality) from a game that has run for ten seconds.
//   PictureFrameCpu:      snapshot copy, isle table, terrain pick, camera, effect state,
//                         overlays and shader inputs; no GL.
//   PictureFrameUploads:  the two overlay uploads (glTexImage2D) on a real context.
//   PictureFrameWhole:    the whole render, GL included (Mesa's software renderer here).
//   BusySprites:          buildSprites and the two overlay paints over a busy scene: the
//                         village, 24 birds, the whale and its pod, encounters, a flock,
//                         rings, things and a comet (with the painters that exist).
//   CompositePass:        the composite pass alone (uploads and print) over a drawn world
//                         pass; median and p95 per frame in the counters.
//   EditorFrame:          a whole frame as the editor's renderer draws it (clear, world pass,
//                         sprites, composite, glFinish) over the busy scene, per quality (0
//                         low, 1 high) at the default 784-pixel window and at 1120 (twice the
//                         560-unit design); median and p95 in the counters.
//   AudioWhileDrawing:    the game played at real-time pace in blocks of 512 on a thread of its
//                         own while the picture draws the default window at high quality
//                         (arg 1) or while nothing draws (arg 0); the audio thread's worst,
//                         p99 and median block and the blocks over a quarter of 10667 us (and
//                         of them those in which the thread waited).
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

/** The running game's snapshot moved into a busy scene beside the village. */
Snapshot busyScene()
{
    Snapshot s {};
    game().readSnapshot (s);
    const auto& village = baseSkerrows()[(size_t) villageIsle];
    s.x = village.x;
    s.z = village.z - 1.1 * village.radius;
    s.y = 18.0;
    s.heading = 0.0f;
    s.onLand = 0;
    s.pickState = 0;
    s.zoom = 0.0f;
    s.villageExists = 1;
    s.sky[3] = 0.2f;   // dusk: the hovering figures come out

    s.birdCount = Snapshot::maxBirds;
    for (int j = 0; j < s.birdCount; ++j)
        s.birds[j] = { (float) s.x + 6.0f * (float) (j % 6) - 15.0f, 4.0f + (float) (j % 4) * 6.0f,
                       (float) s.z + 30.0f + 9.0f * (float) j, 0.3f * (float) j, 0.6f, 0.2f * (float) j, 0.1f,
                       (std::uint8_t) (j % 3 == 0), (std::uint8_t) (j % 6 == 0), (std::uint8_t) (j % 7) };

    s.creatureCount = 5;
    s.creatures[0] = { (float) s.x + 40.0f, -45.0f, (float) s.z + 120.0f, 0.0f, 0.2f, 0, 1 };
    s.creatures[1] = { (float) s.x - 60.0f, -3.0f, (float) s.z + 200.0f, 0.5f, 0.3f, 0, 5 };
    s.creatures[2] = { (float) s.x + 30.0f, -3.0f, (float) s.z + 90.0f, 0.5f, 0.3f, 1, 1 };
    s.creatures[3] = { (float) s.x - 20.0f, -3.0f, (float) s.z + 70.0f, 0.5f, 0.3f, 3, 1 };
    s.creatures[4] = { (float) s.x, 60.0f, (float) s.z + 300.0f, 0.2f, 0.0f, 5, 1 };

    for (int i = 0; i < Snapshot::numRings; ++i)
        s.rings[i] = { (float) s.x + 3.0f * (float) i, 20.0f, (float) s.z + 40.0f + 5.0f * (float) i, 0.8f, 2.0f };

    for (int i = 0; i < 40; ++i)
        s.things[i] = { (float) s.x + 10.0f * (float) (i % 8) - 35.0f, (float) s.z + 20.0f + 12.0f * (float) i, 3.0f, 0, 1, 0 };

    s.comet = { (float) s.x - 300.0f, 400.0f, (float) s.z + 900.0f, (float) s.x + 300.0f, 350.0f, (float) s.z + 1000.0f, 0.6f, 1 };
    return s;
}

void BusySprites (benchmark::State& state)
{
    auto picture = std::make_unique<Picture>();
    const auto size = frame::passSizeFor (1, areaWidth, areaHeight);
    picture->setPassSize (size.width, size.height);
    picture->takeSnapshot (busyScene());

    // Dusk settles the figures' fade; the frames also pick terrain and camera.
    for (int i = 0; i < 200; ++i)
        picture->prepareFrame (areaWidth);

    const SkerrowsBinding binding (picture->isleTable());

    for (auto _ : state)
    {
        picture->buildSprites();
        picture->paintOverlays();
        benchmark::DoNotOptimize (picture->spriteList().data());
    }

    state.counters["sprites"] = (double) picture->spriteList().size();
}

juce::OpenGLContext* glContext = nullptr;

bool needsContext (benchmark::State& state)
{
    if (glContext == nullptr)
        state.SkipWithError ("no GL context (run under xvfb-run)");

    return glContext != nullptr;
}

const juce::Rectangle<int> wholeArea (17, 53, areaWidth, areaHeight);

/** A picture on the bench's context, past its compile gate. */
std::unique_ptr<Picture> compiledPicture()
{
    auto picture = std::make_unique<Picture>();
    picture->create (*glContext);

    for (int i = 0; i < 4; ++i)
        picture->render (*glContext, game(), wholeArea);

    return picture;
}

void PictureFrameUploads (benchmark::State& state)
{
    if (! needsContext (state))
        return;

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
    if (! needsContext (state))
        return;

    auto picture = compiledPicture();

    for (auto _ : state)
    {
        picture->render (*glContext, game(), wholeArea);
        glFinish();
    }

    picture->release();
}

/** Times each iteration's frame on a steady clock; median and p95 into the counters. */
void timeFrames (benchmark::State& state, const std::function<void()>& frame)
{
    std::vector<double> times;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        glFinish();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());

    if (! times.empty())
    {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[std::min (times.size() - 1, (times.size() * 95) / 100)];
    }
}

void CompositePass (benchmark::State& state)
{
    if (! needsContext (state))
        return;

    auto picture = compiledPicture();
    picture->render (*glContext, busyScene(), wholeArea);
    timeFrames (state, [&] { picture->drawComposite (wholeArea); });
    picture->release();
}

/** The game area of a square editor of the given width, as the editor's renderer finds it. */
juce::Rectangle<int> editorArea (int editorWidth)
{
    const auto a = frame::gameAreaFor (1.0, editorWidth / 560.0, editorWidth);
    return { a.x, a.y, a.width, a.height };
}

/** One frame as the editor's renderOpenGL draws it, without the map. */
void editorFrame (Picture& picture, const Snapshot& scene, int quality, juce::Rectangle<int> area)
{
    glClearColor (0.9f, 0.9f, 0.85f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    picture.quality = quality;
    picture.render (*glContext, scene, area);
}

void EditorFrame (benchmark::State& state)
{
    if (! needsContext (state))
        return;

    const int quality = (int) state.range (0);
    const auto area = editorArea ((int) state.range (1));
    const auto scene = busyScene();
    auto picture = compiledPicture();

    // The pass is rebuilt at this size and quality, and the figures' fades settle.
    for (int i = 0; i < 3; ++i)
        editorFrame (*picture, scene, quality, area);

    timeFrames (state, [&] { editorFrame (*picture, scene, quality, area); });
    state.counters["pass_w"] = picture->worldPassWidth();
    state.counters["pass_h"] = picture->worldPassHeight();
    picture->release();
}

void AudioWhileDrawing (benchmark::State& state)
{
    if (! needsContext (state))
        return;

    const bool drawing = state.range (0) != 0;
    auto picture = compiledPicture();
    const auto area = editorArea (784);
    std::vector<float> left (512), right (512);

    blocktimes::TimedAudioThread audio ([&] { game().process (left.data(), right.data(), 512); },
                                        48000.0, 512, 100000);

    for (auto _ : state)
    {
        if (drawing)
        {
            glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            picture->quality = 1;
            picture->render (*glContext, game(), area);
            glFinish();
        }
        else
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        }
    }

    audio.stop();
    const auto f = audio.figures (0, audio.count());
    state.counters["blocks"] = (double) f.blocks;
    state.counters["median_us"] = f.median;
    state.counters["p99_us"] = f.p99;
    state.counters["worst_us"] = f.worst;
    state.counters["over_quarter"] = (double) f.overQuarter;
    state.counters["waited_over_quarter"] = (double) f.waitedOverQuarter;
    state.counters["real_time"] = audio.realTime() ? 1.0 : 0.0;
    picture->release();
}

BENCHMARK (PictureFrameCpu)->Unit (benchmark::kMicrosecond);
BENCHMARK (BusySprites)->Unit (benchmark::kMicrosecond);
BENCHMARK (CompositePass)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (PictureFrameUploads)->Unit (benchmark::kMicrosecond);
BENCHMARK (PictureFrameWhole)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorFrame)->Unit (benchmark::kMillisecond)->Iterations (12)->ArgNames ({ "quality", "window" })
    ->ArgsProduct ({ { 0, 1 }, { 784, 1120 } });
BENCHMARK (AudioWhileDrawing)->Unit (benchmark::kMillisecond)->Iterations (16)->Arg (0)->Arg (1);

struct Window : public juce::Component, public juce::OpenGLRenderer
{
    Window()
    {
        context.setRenderer (this);
        context.setComponentPaintingEnabled (false);
        setBounds (0, 0, 1120, 1120);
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
