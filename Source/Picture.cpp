/*
 * Turns a game snapshot into one OpenGL frame. A render call first passes a gate that delays and
 * then compiles the shaders, copies the snapshot, and does the CPU work on the copy: terrain,
 * camera, effects, sprites and overlay images. The world shader then draws into an off-screen
 * frame buffer, and the composite shader prints that texture with the two overlays into the
 * caller's target. The error text is the stop signal: once compile or resizePass writes to it,
 * later frames end at the gate until create clears it. A context needs create first and release
 * last.
 */
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Game.h"
#include "picture/frame/FrameGeometry.h"
#include "picture/frame/FrameInputs.h"
#include "picture/sprites/SpriteScene.h"
#include "world/Skerrows.h"

#if VELTRANE_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

namespace skerrows
{

using namespace juce::gl;

std::atomic<std::uint64_t> framesDrawn { 0 };

juce::String withVersion (const juce::String& source)
{
    if (source.trimStart().startsWith ("#version"))
        return source;

    return "#version 120\n" + source;
}

namespace
{
    juce::String embedded (const char* data, int size)
    {
        return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
    }

    // The textures get one level and no mipmaps. OpenGL's default minifying filter expects mipmaps
    // and would leave such a texture incomplete, so the linear filter set here is required, not
    // just a matter of looks.
    void makeTexture (GLuint& id)
    {
        glGenTextures (1, &id);
        glBindTexture (GL_TEXTURE_2D, id);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture (GL_TEXTURE_2D, 0);
    }

    void deleteTexture (GLuint& id)
    {
        if (id != 0)
            glDeleteTextures (1, &id);

        id = 0;
    }
}

// The glUniform calls act on the program in use, not on the one passed in, so the caller must have
// called use() on it. A slot's count is in array elements, not floats: a vec3 slot with count 2
// reads six floats.
void Picture::setUniforms (juce::OpenGLShaderProgram& program, const UniformSlot* slots, int n)
{
    const auto id = program.getProgramID();

    for (int i = 0; i < n; ++i)
    {
        const auto& slot = slots[i];
        const GLint location = glGetUniformLocation (id, slot.name);

        if (location < 0)
            continue;

        const auto* f = static_cast<const GLfloat*> (slot.data);

        switch (slot.type)
        {
            case UniformSlot::Type::floatType: glUniform1fv (location, slot.count, f); break;
            case UniformSlot::Type::vec2:      glUniform2fv (location, slot.count, f); break;
            case UniformSlot::Type::vec3:      glUniform3fv (location, slot.count, f); break;
            case UniformSlot::Type::vec4:      glUniform4fv (location, slot.count, f); break;
            case UniformSlot::Type::intType:
            case UniformSlot::Type::sampler:
                glUniform1iv (location, slot.count, static_cast<const GLint*> (slot.data));
                break;
        }
    }
}

Picture::Picture()
{
   #if VELTRANE_HAS_BINARY_DATA
    worldSource = embedded (BinaryData::worldshader_glsl, BinaryData::worldshader_glslSize);
    compositeSource = embedded (BinaryData::compositeshader_glsl, BinaryData::compositeshader_glslSize);
   #endif
}

// The texture and triangle buffer ids are not deleted here; release must have run before, with the
// context current.
Picture::~Picture()
{
    mapImage = {};
    mapDots = {};
    frameBuffer.release();
    worldProgram.reset();
    compositeProgram.reset();
    sprites.clear();
    overlay = {};
    overlayDepth = {};
    error.clear();
}

//==============================================================================
void Picture::create (juce::OpenGLContext&)
{
    // Clearing the error and the frame counter lets passesGate compile again, provided release has
    // dropped the programs of the previous context.
    error.clear();
    drawn.store (false, std::memory_order_release);
    waitFrames = 0;

    // One oversized triangle covers the whole clip square: its long edge runs from (3, -1) to (-1,
    // 3) and just touches the corner (1, 1). The parts outside are clipped.
    static const GLfloat tri[6] = { -1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f };
    glGenBuffers (1, &triangleBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, triangleBuffer);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) sizeof (tri), tri, GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);

    makeTexture (overlayTexture);
    makeTexture (overlayDepthTexture);
    makeTexture (mapTexture);
    makeTexture (mapDotTexture);

    passWidth = 0;
}

void Picture::release()
{
    worldProgram.reset();
    compositeProgram.reset();
    frameBuffer.release();

    if (triangleBuffer != 0)
        glDeleteBuffers (1, &triangleBuffer);

    triangleBuffer = 0;
    deleteTexture (overlayTexture);
    deleteTexture (overlayDepthTexture);
    deleteTexture (mapTexture);
    deleteTexture (mapDotTexture);
    mapImage = {};
    mapDots = {};
}

void Picture::upload (GLuint texture, const juce::Image& image)
{
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The texture stays bound on return. drawComposite relies on this: it selects a texture unit,
    // then calls upload to fill the texture and leave it on that unit.
    glBindTexture (GL_TEXTURE_2D, texture);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels while JUCE gives strides in bytes: 1280 bytes at 4 per
    // pixel make 320. It is set back to 0 below because this state belongs to the context and
    // would skew later uploads.
    glPixelStorei (GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, image.getWidth(), image.getHeight(), 0,
                  GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data);
    glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
}

//==============================================================================
std::unique_ptr<juce::OpenGLShaderProgram> Picture::compile (juce::OpenGLContext& context, const juce::String& fragment)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (context);
    // GLSL wants the #version line first. Translation therefore runs before withVersion, which
    // leaves a version line that the translation has put there alone.
    const auto vertex = withVersion (juce::OpenGLHelpers::translateVertexShaderToV3 (vertexSource));
    const auto pixel = withVersion (juce::OpenGLHelpers::translateFragmentShaderToV3 (fragment));

    bool ok = program->addVertexShader (vertex) && program->addFragmentShader (pixel);

    if (ok)
    {
        // An attribute binding takes effect at link time, so it must come before link().
        // bindTriangle feeds the vertices to this same index 0.
        glBindAttribLocation (program->getProgramID(), 0, "a");
        ok = program->link();
    }

    if (! ok)
    {
        // The newline keeps error non-empty even when the log is empty, so a failed compile still
        // closes the gate and is not retried every frame.
        error << program->getLastError() << "\n";
        return {};
    }

    return program;
}

bool Picture::passesGate (juce::OpenGLContext& context, juce::Rectangle<int> area)
{
    if (worldProgram == nullptr && error.isEmpty())
    {
        if (waitFrames++ < 3)
            return false;

        // The first frames show the clear colour while the host settles; compile on the fourth.
        worldProgram = compile (context, worldSource);
        // Compiled even if the world program failed, so that error collects both logs.
        compositeProgram = compile (context, compositeSource);
    }

    if (! error.isEmpty())
    {
        drawn.store (true, std::memory_order_release);
        return false;
    }

    // A side of 7 pixels is refused and 8 passes. Too small an area sets neither error nor drawn,
    // so drawing starts by itself once the area grows.
    return worldProgram != nullptr && compositeProgram != nullptr
        && area.getWidth() > 7 && area.getHeight() > 7;
}

void Picture::render (juce::OpenGLContext& context, Game& game, juce::Rectangle<int> area)
{
    if (! passesGate (context, area))
        return;

    takeSnapshot (game);
    drawFrame (context, area);
}

void Picture::takeSnapshot (Game& game)
{
    game.readSnapshot (snapshot);
}

void Picture::takeSnapshot (const Snapshot& source)
{
    std::memcpy (&snapshot, &source, sizeof (Snapshot));
}

void Picture::render (juce::OpenGLContext& context, const Snapshot& source, juce::Rectangle<int> area)
{
    if (! passesGate (context, area))
        return;

    takeSnapshot (source);
    drawFrame (context, area);
}

//==============================================================================
void Picture::setPassSize (int width, int height)
{
    passWidth = width;
    passHeight = height;
    overlay = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    overlayDepth = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

bool Picture::resizePass (juce::OpenGLContext& context, int width, int height)
{
    if (width == passWidth && height == passHeight)
        return true;

    // The new size is recorded before the frame buffer exists. If making it fails, the size check
    // above would let the next call through, but the error text stops that frame in passesGate.
    // The new buffer holds no earlier picture, hence fresh.
    setPassSize (width, height);
    frameBuffer.release();
    fresh = true;

    // JUCE reports success once the objects exist; the frame buffer must also be complete
    // (a texture larger than the context allows leaves it without storage).
    bool made = frameBuffer.initialise (context, width, height);

    if (made)
    {
        GLint previous = 0;
        glGetIntegerv (GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer.getFrameBufferID());
        made = glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) previous);
    }

    if (! made)
    {
        frameBuffer.release();

        while (glGetError() != GL_NO_ERROR) {}

        error << "The world pass's frame buffer (" << width << " x " << height << ") could not be made.\n";
        drawn.store (true, std::memory_order_release);
        return false;
    }

    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture (GL_TEXTURE_2D, 0);
    return true;
}

void Picture::prepareFrame (int areaWidth)
{
    frame::holdCounts (snapshot);

    // Isle table and this thread's binding to it, for every terrain question of the frame.
    frame::buildIsleTable (snapshot, isles);
    const SkerrowsBinding binding (isles);

    lastWidth = (float) areaWidth;
    static_assert (sizeof (isleStates) == sizeof (snapshot.isleStates), "isle states share their layout");
    std::memcpy (isleStates, snapshot.isleStates, sizeof (isleStates));
    terrain.states = isleStates;
    terrain.tide = snapshot.tide;
    terrain.pick (snapshot.x, snapshot.y, snapshot.z);

    camera = cameraFor (snapshot.x + snapshot.camOffsetX, snapshot.y, snapshot.z + snapshot.camOffsetZ,
                        snapshot.heading, snapshot.climb, snapshot.bank, snapshot.onLand != 0,
                        snapshot.zoom, terrain);
    camera.y = effects::smoothCameraHeight (effects, camera.y);

    // The order matters from here on: the sprites read the camera and the stepped effect state,
    // and buildSprites also fills the shader's landmark and light lists before the world uniforms
    // are completed below.
    effects::step (effects, snapshot, boltRandom);

    buildSprites();
    paintOverlays();

    // Painted after the sprites, so the bolt lies over them in the colour overlay; the depth
    // overlay gets no trace of it.
    if (snapshot.flash > 0.05f && effects.storm < 0)
        paintBolt();

    // The shader needs the terrain picked around the camera. Working on a copy leaves the member
    // terrain picked for the snapshot's own position.
    Terrain around = terrain;
    around.pick (camera.x, camera.y, camera.z);
    shaderInputs::fillIsles (world, around, isles, snapshot);
    shaderInputs::fillWorld (world, snapshot, camera, effects, passWidth, passHeight, quality);
}

void Picture::drawComposite (juce::Rectangle<int> area)
{
    if (compositeProgram == nullptr)
        return;

    startPrint (area.getX(), area.getY(), area.getWidth(), area.getHeight());

    // Unit 0 carries the world pass, unit 1 the colour overlay and unit 2 the depth overlay. Unit
    // 0 comes last so that it is the active one afterwards.
    glActiveTexture (GL_TEXTURE1);
    upload (overlayTexture, overlay);
    glActiveTexture (GL_TEXTURE2);
    upload (overlayDepthTexture, overlayDepth);
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());

    shaderInputs::fillComposite (composite, snapshot.time, warp,
                                 area.getX(), area.getY(), area.getWidth(), area.getHeight());
    UniformSlot slots[shaderInputs::numCompositeSlots];
    setUniforms (*compositeProgram, slots, shaderInputs::compositeSlots (composite, slots, shaderInputs::numCompositeSlots));
    glDrawArrays (GL_TRIANGLES, 0, 3);
    endPrint();
}

// Sets all the state a full-screen draw needs, because endPrint switches the vertex attribute off
// again and other drawing in the context may have left tests or blending on.
void Picture::bindTriangle()
{
    glDisable (GL_BLEND);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_SCISSOR_TEST);
    glBindBuffer (GL_ARRAY_BUFFER, triangleBuffer);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void Picture::startPrint (int x, int y, int width, int height)
{
    bindTriangle();
    // The viewport alone confines the print to the area: the triangle is clipped to it, so no
    // scissor is needed.
    glViewport (x, y, width, height);
    compositeProgram->use();
}

void Picture::endPrint()
{
    // Leave the context as the owner's other drawing expects it.
    glDisableVertexAttribArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glActiveTexture (GL_TEXTURE2);
    glBindTexture (GL_TEXTURE_2D, 0);
    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, 0);
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
}

void Picture::Pass::line (float x1, float y1, float x2, float y2, float width, const juce::AffineTransform& t)
{
    if (g.getClipBounds().isEmpty())
        return;

    juce::Path path;
    path.startNewSubPath (x1, y1);
    path.lineTo (x2, y2);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), t);
}

void Picture::Pass::poly (std::initializer_list<float> xy, const juce::AffineTransform& t)
{
    if (xy.size() < 2)
        return;

    juce::Path path;
    auto v = xy.begin();
    path.startNewSubPath (v[0], v[1]);

    // Stops at the last complete pair: with seven values it takes three points and leaves the
    // seventh value out.
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2)
        path.lineTo (v[i], v[i + 1]);

    path.closeSubPath();
    g.fillPath (path, t);
}

void Picture::paintOverlays()
{
    sprites::paintAll (sprites, overlay, overlayDepth);
}

void Picture::paintBolt()
{
    const auto points = frame::boltPath (snapshot.time, passWidth, passHeight);
    juce::Path path;
    path.startNewSubPath (points[0][0], points[0][1]);

    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i][0], points[i][1]);

    // A flash of 0.4 gives alpha 102. The clamp keeps values above 1 from wrapping round in the
    // 8-bit cast.
    const auto alpha = (std::uint8_t) frame::roundPixels (255.0 * std::clamp (snapshot.flash, 0.0f, 1.0f));
    juce::Graphics g (overlay);
    g.setColour (juce::Colour (0xfaf9f6u).withAlpha (alpha));
    // The width follows the pass height, with a floor of 2 pixels: a height of 500 gives 3, while
    // 200 would give 1.2 and is raised to 2.
    g.strokePath (path, juce::PathStrokeType (std::max (0.006f * (float) passHeight, 2.0f),
                                              juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
void Picture::drawFrame (juce::OpenGLContext& context, juce::Rectangle<int> area)
{
    const auto size = frame::passSizeFor (quality, area.getWidth(), area.getHeight());

    if (! resizePass (context, size.width, size.height))
        return;

    prepareFrame (area.getWidth());

    // World pass into the reduced-size frame buffer.
    bindTriangle();

    // The caller's target need not be frame buffer 0, so its binding is saved here and restored
    // for the composite.
    GLint previousFrameBuffer = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer.getFrameBufferID());
    glViewport (0, 0, passWidth, passHeight);

    worldProgram->use();
    UniformSlot slots[shaderInputs::numWorldSlots];
    setUniforms (*worldProgram, slots, shaderInputs::worldSlots (world, slots, shaderInputs::numWorldSlots));

    // Stepped once per drawn frame, before its first use, so the trail blending and the composite
    // see the same value.
    warp = frame::stepWarp (warp, snapshot.pausedTick != 0, snapshot.space);

    // The new frame is mixed over the old one, which leaves trails while the picture melts.
    glEnable (GL_BLEND);
    // The constant alpha is the new frame's share: 0.25 would keep three quarters of the old
    // picture. That old picture is whatever the buffer still holds, which is why it is not cleared
    // between frames and why a fresh buffer is reported to trailAlpha.
    glBlendColor (0.0f, 0.0f, 0.0f, frame::trailAlpha (warp, fresh));
    glBlendFunc (GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glDrawArrays (GL_TRIANGLES, 0, 3);
    glDisable (GL_BLEND);
    // Puts back the blend function for premultiplied alpha, so later drawing does not inherit the
    // constant-alpha mix.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    fresh = false;

    // Composite onto the caller's target.
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) previousFrameBuffer);
    drawComposite (area);

    drawn.store (true, std::memory_order_release);
    framesDrawn.fetch_add (1, std::memory_order_relaxed);
}

} // namespace skerrows
