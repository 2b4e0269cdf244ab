#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "WorldPass.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"

/*  The shader's ground is the twin of the engine's: a probe pass evaluates terr over a grid
    of world points and packs each answer into a pixel; the test compares it with
    Terrain::height and Terrain::treeAt on the same points.

    How closely they can agree: both sides run the same single-precision operations, but the
    GPU's atan, sin and sqrt are not the C library's, the shader forms world positions as
    float (camera + offset) where the engine wraps in double first, and the noise hashes
    multiply world-scale coordinates by 123.34 and 456.21, where a float keeps only about
    0.01 of the fraction it hashes. The value noise is continuous in its input, so these
    differences stay small on the relief (a few hundredths of a unit); a tree cell's yes or
    no can flip on the border of the forest band, where the shader tests the point and the
    engine the tree's foot. Measured on llvmpipe: the sea floor and the smooth isles agree to
    the packing (4e-4); rocks and volcanoes, the roughest relief, to 0.018 at the 99th
    percentile and 0.06 at worst; 91% of the points under a tree crown on either side are
    under one on both. The bounds below are those figures with some margin. */

namespace
{

using namespace juce::gl;
using namespace worldtest;

constexpr int probeSize = 96;

// A probe main after the world shader's functions: pixel (i, j) asks terr at
// uProbe0 + (i, j) * uProbeStep. RGB hold (height + 1100) / 4096 in 24 bits; alpha holds the
// kind of the ground with trees folded in (255 under a tree crown, else 20 (kind + 1)).
const char* probeMain = R"(
uniform vec2 uProbe0;
uniform vec2 uProbeStep;
void main()
{
    vec2 q = uProbe0 + floor(gl_FragCoord.xy) * uProbeStep;
    gPy = -1e9;
    gNear = 0.0;
    gBare = true;
    float k, f, r;
    float h = terr(q, k, f, r);
    gBare = false;
    float kt, ft, rt;
    terr(q, kt, ft, rt);
    float v = floor(clamp((h + 1100.0) / 4096.0, 0.0, 1.0) * 16777215.0);
    float hi = floor(v / 65536.0);
    float mid = floor((v - hi * 65536.0) / 256.0);
    float lo = v - hi * 65536.0 - mid * 256.0;
    float a = kt > 6.5 && kt < 7.5 ? 255.0 : 20.0 * (k + 1.0);
    gl_FragColor = vec4(hi, mid, lo, a) / 255.0;
}
)";

struct Probe
{
    const char* name;
    double camX, camZ;  // camera (whole numbers, so that the float uniform is exact)
    float q0, step;     // first offset and spacing of the grid, exact binary fractions
};

struct Agreement
{
    int points = 0, land = 0;
    float worstLand = 0.0f, worstSea = 0.0f;
    std::vector<float> landErrors;
    int treesEither = 0, treesBoth = 0;
};

Probe overIsle (const char* name, int row)
{
    const auto& isle = skerrows::baseSkerrows()[(size_t) row];
    const float half = std::ceil (1.5f * isle.radius / 8.0f) * 8.0f;
    return { name, std::round (isle.x), std::round (isle.z), -half, 2.0f * half / probeSize };
}

// The isle nearest to the x seam, with the camera on the seam itself.
Probe acrossTheSeam()
{
    const auto& table = skerrows::baseSkerrows();
    int best = 0;
    float bestGap = 1e9f;

    for (int i = 0; i < skerrows::numIsles; ++i)
    {
        const auto& isle = table[(size_t) i];
        const float gap = std::min (isle.x, 63000.0f - isle.x) - isle.radius;

        if (isle.radius > 0.0f && gap < bestGap)
        {
            bestGap = gap;
            best = i;
        }
    }

    const auto& isle = table[(size_t) best];
    const float half = std::ceil ((std::abs (isle.x < 31500.0f ? isle.x : isle.x - 63000.0f) + 1.5f * isle.radius) / 8.0f) * 8.0f;
    return { "isle by the x seam", 0.0, std::round (isle.z), -half, 2.0f * half / probeSize };
}

Agreement measure (WorldPass& pass, const Probe& probe)
{
    skerrows::Terrain terrain;
    terrain.pick (probe.camX, 60.0, probe.camZ);
    auto u = calmDay (probe.camX, 60.0, probe.camZ, 0.0f, 0.0f);

    const auto pixels = pass.draw (u, probeSize, probeSize, [&] (GLuint id)
    {
        glUniform2f (glGetUniformLocation (id, "uProbe0"), probe.q0, probe.q0);
        glUniform2f (glGetUniformLocation (id, "uProbeStep"), probe.step, probe.step);
    });

    Agreement a;

    for (int j = 0; j < probeSize; ++j)
        for (int i = 0; i < probeSize; ++i)
        {
            const float qx = probe.q0 + (float) i * probe.step;
            const float qz = probe.q0 + (float) j * probe.step;
            const double x = probe.camX + qx, z = probe.camZ + qz;
            const float engine = terrain.height (x, z);
            const double v = pixels.at (i, j, 0) * 65536.0 + pixels.at (i, j, 1) * 256.0 + pixels.at (i, j, 2);
            const auto shader = (float) (v / 16777215.0 * 4096.0 - 1100.0);
            const float error = std::abs (shader - engine);
            const bool land = engine > -30.0f;

            ++a.points;
            if (land)
            {
                ++a.land;
                a.landErrors.push_back (error);
                a.worstLand = std::max (a.worstLand, error);
            }
            else
                a.worstSea = std::max (a.worstSea, error);

            const auto tree = terrain.treeAt (x, z);
            const bool engineCrown = tree.found && std::hypot (x - tree.x, z - tree.z) / 1.25 < tree.radius;
            const bool shaderCrown = pixels.at (i, j, 3) == 255;

            if (engineCrown || shaderCrown)
            {
                ++a.treesEither;
                a.treesBoth += engineCrown == shaderCrown ? 1 : 0;
            }
        }

    return a;
}

TEST (PictureGlWorld, TheShaderGroundIsTheTwinOfTheEngineTerrain)
{
    picturetest::GlWindow window (64, 64);
    ASSERT_TRUE (window.ready());

    const Probe probes[] = {
        overIsle ("ice field", 0),
        overIsle ("sandbar", 65),
        overIsle ("forest", 76),
        overIsle ("rocks", 90),
        overIsle ("volcano", 135),
        overIsle ("reef", 194),
        overIsle ("village", 456),
        overIsle ("islet", 700),
        acrossTheSeam(),
        { "corner of both seams", 0.0, 0.0, -768.0f, 16.0f },
    };

    window.onRenderThread ([&] (juce::OpenGLContext& context, skerrows::Picture&)
    {
        WorldPass pass (context, "#define WORLD_PROBE\n" + worldSource() + probeMain, GlslPath::translated);
        ASSERT_TRUE (pass.ready()) << pass.log;

        int treesEither = 0, treesBoth = 0, land = 0;

        for (const auto& probe : probes)
        {
            auto a = measure (pass, probe);
            std::sort (a.landErrors.begin(), a.landErrors.end());
            const float p99 = a.landErrors.empty() ? 0.0f : a.landErrors[a.landErrors.size() * 99 / 100];
            land += a.land;
            treesEither += a.treesEither;
            treesBoth += a.treesBoth;

            std::printf ("%-22s land %5d  worst land %.4f  p99 %.4f  worst sea %.4f  trees %d of %d agree\n",
                         probe.name, a.land, a.worstLand, p99, a.worstSea, a.treesBoth, a.treesEither);

            // The sea floor is exact up to the 24-bit packing; land within a few hundredths.
            EXPECT_LT (a.worstSea, 0.01f) << probe.name;
            EXPECT_LT (p99, 0.05f) << probe.name;
            EXPECT_LT (a.worstLand, 0.15f) << probe.name;
        }

        EXPECT_GT (land, 20000) << "the probes must cover land";
        ASSERT_GT (treesEither, 100) << "the forest probes must meet trees";
        const double match = (double) treesBoth / treesEither;
        std::printf ("tree crowns: %d of %d points agree (%.3f)\n", treesBoth, treesEither, match);
        EXPECT_GT (match, 0.85);
    });
}

} // namespace
