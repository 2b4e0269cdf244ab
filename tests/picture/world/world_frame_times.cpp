// The world pass's GPU-side frame time per scene and quality at the default window, and what
// each feature costs: a tool, run as world_frame_times under Xvfb (LP_NUM_THREADS=8 on
// llvmpipe). Prints median and 95th percentile in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "WorldPass.h"
#include "ReferenceScenes.h"

namespace
{

using namespace worldtest;
using namespace juce::gl;

struct Timing { double median, p95; };

Timing timeFrames (WorldPass& pass, const skerrows::WorldUniforms& u, int w, int h, int frames)
{
    std::vector<double> ms;
    pass.draw (u, w, h); // warm-up

    for (int i = 0; i < frames; ++i)
    {
        auto v = u;
        v.uT += 0.016f * (float) i;
        const auto start = std::chrono::steady_clock::now();
        pass.draw (v, w, h);
        glFinish();
        ms.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[std::min (ms.size() - 1, ms.size() * 95 / 100)] };
}

TEST (WorldFrameTimes, PerSceneAndQuality)
{
    const int frames = std::getenv ("WORLD_FRAMES") != nullptr ? std::atoi (std::getenv ("WORLD_FRAMES")) : 15;
    picturetest::GlWindow window (64, 64);
    ASSERT_TRUE (window.ready());

    window.onRenderThread ([&] (juce::OpenGLContext& context, skerrows::Picture&)
    {
        auto start = std::chrono::steady_clock::now();
        WorldPass pass (context, worldSource(), GlslPath::translated);
        ASSERT_TRUE (pass.ready()) << pass.log;
        pass.draw (referenceScenes().front().uniforms, 1, 1);
        glFinish();
        std::printf ("compile and first 1 x 1 draw: %.0f ms\n\n",
                     std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        if (std::getenv ("WORLD_COMPILE_ONLY") != nullptr)
            return;

        // The default window (784) has a 750 x 672 game area: the world pass at 330 or 460 high.
        const struct { int quality, w, h; } sizes[] = { { 0, 368, 330 }, { 1, 513, 460 } };

        std::printf ("%-12s %-5s %10s %10s\n", "scene", "q", "median ms", "p95 ms");
        for (const auto& scene : referenceScenes())
            for (const auto& size : sizes)
            {
                auto u = scene.uniforms;
                u.uQ = (float) size.quality;
                const auto t = timeFrames (pass, u, size.w, size.h, frames);
                std::printf ("%-12s %-5s %10.1f %10.1f\n", scene.name, size.quality ? "high" : "low", t.median, t.p95);
            }

        // What each feature costs on the day scene at high quality: the frame without it.
        const auto day = referenceScenes().front().uniforms;
        const struct { const char* name; void (*strip) (skerrows::WorldUniforms&); } features[] = {
            { "everything", [] (skerrows::WorldUniforms&) {} },
            { "no isles", [] (skerrows::WorldUniforms& u) { u.uN = 0; } },
            { "no landmarks", [] (skerrows::WorldUniforms& u) { u.uLn = 0; } },
            { "no weather", [] (skerrows::WorldUniforms& u) { for (auto& c : u.uCl) c[3] = 0.0f; u.uFgs[0][3] = 0.0f; } },
            { "low quality", [] (skerrows::WorldUniforms& u) { u.uQ = 0.0f; } },
        };

        std::printf ("\nday scene, high quality, 513 x 460:\n%-14s %10s %10s\n", "feature", "median ms", "p95 ms");
        for (const auto& f : features)
        {
            auto u = day;
            f.strip (u);
            const auto t = timeFrames (pass, u, 513, 460, frames);
            std::printf ("%-14s %10.1f %10.1f\n", f.name, t.median, t.p95);
        }

        // The two backgrounds alone: the sky with its clouds, and the open sea (waves,
        // ripples, reflected sky, foam) filling the frame.
        const struct { const char* name; float pitch; } views[] = { { "sky only", 0.9f }, { "sea only", -0.9f } };
        for (const auto& v : views)
        {
            auto u = calmDay (31000.0, 30.0, 20000.0, 0.3f, v.pitch);
            u.uN = 0;
            const auto t = timeFrames (pass, u, 513, 460, frames);
            std::printf ("%-14s %10.1f %10.1f\n", v.name, t.median, t.p95);
        }
    });
}

} // namespace
