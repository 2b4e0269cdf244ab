#pragma once

#include <functional>

#include <juce_opengl/juce_opengl.h>

#include "PictureHarness.h"
#include "picture/frame/ShaderInputs.h"

namespace worldtest
{

/** The two ways a fragment text reaches the driver: through JUCE's translation to GLSL 1.50
    (what a 3.2+ context gets), or as written, with only "#version 120" in front. */
enum class GlslPath { translated, asWritten };

/** The embedded world-shader text. */
juce::String worldSource();

/** A world-shader program compiled on the current context, drawn into frame buffers of its
    own: the world pass without the rest of the frame, from uniforms a test sets itself.
    GL render thread only, with the context current, from construction to destruction. */
class WorldPass
{
public:
    WorldPass (juce::OpenGLContext& context, const juce::String& fragment, GlslPath path);
    ~WorldPass();

    bool ready() const noexcept { return program != nullptr; }

    /** Compile and link logs, empty when ready. */
    juce::String log;

    /** One full-screen triangle at width x height with the uniforms (uRes is set to the size);
        extra sets further uniforms on the program in use. Row 0 of the result is the bottom. */
    picturetest::Pixels draw (const skerrows::WorldUniforms& uniforms, int width, int height,
                              const std::function<void (GLuint program)>& extra = {});

private:
    juce::OpenGLContext& context;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    GLuint triangle = 0;
};

/** A world pass's uniforms for a camera at (x, y, z) (world units) looking along heading
    (radians, facing (sin h, cos h) in x, z) and pitch (radians, up positive), on a calm day
    with the isles picked around the camera in the base table. */
skerrows::WorldUniforms calmDay (double x, double y, double z, float heading, float pitch);

/** Decodes the average colour of a pixel block as 0..1 floats. */
struct Rgb { float r, g, b; };
Rgb average (const picturetest::Pixels& p, int x0, int y0, int x1, int y1);

} // namespace worldtest
