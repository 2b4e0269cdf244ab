/*
 * Compiles the world shader, draws it into an off-screen buffer and reads the pixels back. The
 * constructor leaves either a linked program with its vertex buffer or a log and no program; draw
 * then works from a full set of uniforms, which calmDay supplies as a starting point for callers
 * to alter. average boils a block of the result down to one colour.
 */
#include "WorldPass.h"

#include <cmath>

#include "Picture.h"
#include "world/Skerrows.h"
#include "world/Terrain.h"

namespace worldtest
{

using namespace juce::gl;

juce::String worldSource()
{
    return skerrows::Picture().worldSource;
}

WorldPass::WorldPass (juce::OpenGLContext& c, const juce::String& fragment, GlslPath path)
    : context (c)
{
    // Held locally until it links, so program is non-null exactly when it can be used. On failure
    // ready() is false and draw returns empty pixels.
    auto p = std::make_unique<juce::OpenGLShaderProgram> (context);
    const bool translate = path == GlslPath::translated;
    const auto vertex = skerrows::withVersion (translate ? juce::OpenGLHelpers::translateVertexShaderToV3 (skerrows::Picture::vertexSource)
                                                         : juce::String (skerrows::Picture::vertexSource));
    const auto pixel = skerrows::withVersion (translate ? juce::OpenGLHelpers::translateFragmentShaderToV3 (fragment) : fragment);

    bool ok = p->addVertexShader (vertex) && p->addFragmentShader (pixel);

    if (ok)
    {
        // An attribute binding takes effect at the next link, so it has to come before link().
        // draw feeds its vertices to index 0 on the strength of it.
        glBindAttribLocation (p->getProgramID(), 0, "a");
        ok = p->link();
    }

    if (! ok)
    {
        log = p->getLastError();
        return;
    }

    program = std::move (p);
    // The corner square from -1 to 1 lies wholly inside this one triangle, whose long side passes
    // through (1, 1). Every pixel is therefore shaded once, with no inner edge.
    const GLfloat tri[] = { -1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f };
    glGenBuffers (1, &triangle);
    glBindBuffer (GL_ARRAY_BUFFER, triangle);
    glBufferData (GL_ARRAY_BUFFER, sizeof (tri), tri, GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

WorldPass::~WorldPass()
{
    if (triangle != 0)
        glDeleteBuffers (1, &triangle);
}

picturetest::Pixels WorldPass::draw (const skerrows::WorldUniforms& uniforms, int width, int height,
                                     const std::function<void (GLuint)>& extra)
{
    picturetest::Pixels out;

    if (program == nullptr)
        return out;

    juce::OpenGLFrameBuffer target;

    if (! target.initialise (context, width, height))
        return out;

    // A copy, so setting uRes leaves the caller's uniforms as they were.
    auto u = uniforms;
    u.uRes[0] = (float) width;
    u.uRes[1] = (float) height;

    target.makeCurrentRenderingTarget();
    glViewport (0, 0, width, height);
    // The shader's alpha carries depth, so blending would corrupt the colours. Depth and scissor
    // tests left on by earlier drawing could drop pixels.
    glDisable (GL_BLEND);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_SCISSOR_TEST);
    program->use();

    // Uniforms go to the program in use, so use() comes first. extra runs after the full set and
    // can override any of it.
    skerrows::UniformSlot slots[skerrows::shaderInputs::numWorldSlots];
    skerrows::Picture::setUniforms (*program, slots,
                                    skerrows::shaderInputs::worldSlots (u, slots, skerrows::shaderInputs::numWorldSlots));
    if (extra)
        extra (program->getProgramID());

    glBindBuffer (GL_ARRAY_BUFFER, triangle);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays (GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);

    out.width = width;
    out.height = height;
    out.rgba.resize ((size_t) width * (size_t) height * 4);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    // Reads from the bound frame buffer, so this has to happen before the target is released.
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    target.releaseAsRenderingTarget();
    glUseProgram (0);
    return out;
}

skerrows::WorldUniforms calmDay (double x, double y, double z, float heading, float pitch)
{
    skerrows::WorldUniforms u;
    u.uCam[0] = (float) x;
    u.uCam[1] = (float) y;
    u.uCam[2] = (float) z;

    // Forward, right and up are unit vectors at right angles, with up as forward x right. Heading
    // 0 and pitch 0 give (0, 0, 1), (1, 0, 0) and (0, 1, 0). A pitch straight up or down is not
    // allowed: h shrinks to nothing and right is divided by it.
    const float c = std::cos (pitch);
    const float f[3] = { std::sin (heading) * c, std::sin (pitch), std::cos (heading) * c };
    const float h = std::hypot (f[0], f[2]);
    const float r[3] = { f[2] / h, 0.0f, -f[0] / h };
    const float up[3] = { f[1] * r[2], f[2] * r[0] - f[0] * r[2], -f[1] * r[0] };

    for (int i = 0; i < 3; ++i)
    {
        u.uF[i] = f[i];
        u.uR[i] = r[i];
        u.uU[i] = up[i];
    }

    const float sl = std::sqrt (0.3f * 0.3f + 0.5f * 0.5f + 0.81f * 0.81f);
    u.uSun[0] = 0.3f / sl;
    u.uSun[1] = 0.5f / sl;
    u.uSun[2] = 0.81f / sl;
    u.uEnv[0] = 1.0f;
    u.uSky[0] = 1.5f;
    u.uSky[3] = 1.0f;
    u.uT = 100.0f;
    u.uQ = 1.0f;

    for (auto& s : u.uSp)
        s[2] = -1.0f;

    u.uBub[3] = -1.0f;

    for (auto& p : u.uPf)
        p[3] = -1.0f;

    for (auto& fg : u.uFgs)
        fg[2] = 1.0f;

    u.uC[1] = 430.0f;
    u.uCR = 400.0f;

    skerrows::Terrain terrain;
    terrain.pick (x, y, z);
    skerrows::Snapshot s {};

    // The snapshot starts zeroed, which would hand fillIsles a fade of 0 for the isles.
    for (auto& state : s.isleStates)
        state.fade = 1.0f;

    skerrows::shaderInputs::fillIsles (u, terrain, skerrows::baseSkerrows(), s);
    return u;
}

Rgb average (const picturetest::Pixels& p, int x0, int y0, int x1, int y1)
{
    // x1 and y1 are excluded, so 0, 0, width, height covers a whole frame. The block must lie
    // inside the image; an empty one gives black instead of a division by zero.
    double sum[3] {};
    int n = 0;

    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c)
                sum[c] += p.at (x, y, c);

    if (n == 0)
        return { 0.0f, 0.0f, 0.0f };

    return { (float) (sum[0] / n / 255.0), (float) (sum[1] / n / 255.0), (float) (sum[2] / n / 255.0) };
}

} // namespace worldtest
