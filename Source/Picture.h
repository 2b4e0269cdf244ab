#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "engine/publish/Snapshot.h"
#include "picture/frame/EffectState.h"
#include "picture/frame/ShaderInputs.h"
#include "world/Camera.h"
#include "world/Island.h"
#include "world/Terrain.h"

namespace skerrows
{

class Game;

namespace sprites { struct Scene; }

/** Draws one frame of the world into an OpenGL context: copies the game's snapshot, picks
    the terrain and camera, keeps its own effect state, paints the sprite overlays, ray-marches
    the world into a reduced-size frame buffer and composites it onto the screen.

    GL render thread only: create, render and release are called from the owner's
    juce::OpenGLRenderer callbacks with the context current. It never writes to the game; it
    hands back only `drawn` and framesDrawn. */
class Picture
{
public:
    /** The painting target handed to each sprite painter: the colour pass, or the depth pass
        in which every fill and stroke uses depthColour. */
    struct Pass
    {
        juce::Graphics& g;
        bool depth;
        juce::Colour depthColour;

        /** Strokes a segment in the current colour (curved joints, rounded ends) under t;
            nothing when the clip is empty. */
        void line (float x1, float y1, float x2, float y2, float width, const juce::AffineTransform& t);

        /** Fills the closed polygon of the flat list (x0, y0, x1, y1, ...) under t; fewer
            than two values draw nothing. */
        void poly (std::initializer_list<float> xy, const juce::AffineTransform& t);
    };

    /** One depth-sorted thing on the overlay; depth -1 is drawn last, 20000 first. */
    struct Sprite
    {
        float depth = 0.0f;
        std::function<void (Pass&)> paint;
    };

    Picture();
    ~Picture();

    /** A new context: clears error, drawn and the frame count, makes the triangle buffer and
        the four textures, and forces the next render to rebuild the frame buffer. */
    void create (juce::OpenGLContext& context);

    /** One frame into the game area (GL pixels, bottom-left origin) of the current target,
        from the game's published snapshot. */
    void render (juce::OpenGLContext& context, Game& game, juce::Rectangle<int> area);

    /** The same frame from a given snapshot instead of a running game. */
    void render (juce::OpenGLContext& context, const Snapshot& source, juce::Rectangle<int> area);

    /** Deletes every GL object (the context is closing) and drops the map images. */
    void release();

    /** Uploads a premultiplied ARGB image (row 0 at the top) to a texture as RGBA; an invalid
        image or one of another format is ignored. */
    static void upload (GLuint texture, const juce::Image& image);

    /** Sets each slot on the program by name; a name the program does not use is skipped.
        GL render thread, context current, program in use. */
    static void setUniforms (juce::OpenGLShaderProgram& program, const UniformSlot* slots, int n);

    /** Shader and frame-buffer logs; not empty = nothing is drawn until the next create. */
    juce::String error;

    /** Set once a frame has been attempted (drawn, or failed); read by the editor's timer. */
    std::atomic<bool> drawn { false };

    /** round (the "quality" parameter), written by the owner before every render: 0 low, 1 high. */
    int quality = 1;

    /** The two fragment sources compiled on the fourth frame after create (the embedded
        ones by default). */
    juce::String worldSource, compositeSource;

    /** The bird seen from behind (the player, flying and walking birds, flock birds): the
        find dance, then the ground or the flying pose around (x, y) at the given size. */
    void drawBird (Pass& pass, float x, float y, float size, int species, bool onGround, bool walking,
                   float step, float flap, float wingPhase, float bank, float timeOffset,
                   float banner, float climb) const;

    //==============================================================================
    // Read-only views for the owner's map overlay, read-back and tests; render thread only.
    const Snapshot& frameSnapshot() const noexcept { return snapshot; }
    const CameraPose& frameCamera() const noexcept { return camera; }
    const EffectState& effectState() const noexcept { return effects; }
    const WorldUniforms& worldUniforms() const noexcept { return world; }
    const CompositeUniforms& compositeUniforms() const noexcept { return composite; }
    const IsleTable& isleTable() const noexcept { return isles; }
    const juce::Image& overlayImage() const noexcept { return overlay; }
    const juce::Image& overlayDepthImage() const noexcept { return overlayDepth; }
    const std::vector<Sprite>& spriteList() const noexcept { return sprites; }
    const juce::Image& mapPrint() const noexcept { return mapImage; }
    int mapFramesLeft() const noexcept { return mapCountdown; }
    juce::OpenGLShaderProgram* worldShader() const noexcept { return worldProgram.get(); }
    juce::OpenGLShaderProgram* compositeShader() const noexcept { return compositeProgram.get(); }
    juce::OpenGLFrameBuffer& worldPass() noexcept { return frameBuffer; }
    int worldPassWidth() const noexcept { return passWidth; }
    int worldPassHeight() const noexcept { return passHeight; }
    float warpAmount() const noexcept { return warp; }
    float lastAreaWidth() const noexcept { return lastWidth; }
    GLuint fullScreenTriangle() const noexcept { return triangleBuffer; }

    /** The fixed vertex program of both shaders: a full-screen triangle from attribute "a". */
    static constexpr const char* vertexSource = "attribute vec2 a;void main(){gl_Position=vec4(a,0.,1.);}";

    /** Step 2 of a frame: copies the game's published snapshot (spinning on its lock only
        for the copy). */
    void takeSnapshot (Game& game);

    /** The same from a given snapshot (tests and tools). */
    void takeSnapshot (const Snapshot& source);

    /** Everything of a frame that runs on the CPU, between the snapshot copy and the first GL
        call: isle table, terrain, camera, effects, sprites, overlays, uniforms. The world-pass
        size must have been set. For the benchmark and render. */
    void prepareFrame (int areaWidth);

    /** Step 8 of a frame, inside prepareFrame: builds the sprite list (and the shader's
        landmark and light lists) from the snapshot, camera, terrain and effect state, sorted
        far to near; then paints it into the two overlay images. Public for the benchmark. */
    void buildSprites();
    void paintOverlays();

    /** Sets the world-pass size without a context (for prepareFrame outside a GL frame). */
    void setPassSize (int width, int height);

    /** Step 12 of a frame alone: uploads the two overlay images and prints the last world
        pass through the composite into area of the bound framebuffer. Render thread, after a
        drawn frame; render calls it, the benchmark times it. */
    void drawComposite (juce::Rectangle<int> area);

    /** The map overlay over the map panel's window, drawn by the owner's render callback
        after render while the map is open: repaints the map print every 20th frame and
        prints it through the composite program. s is the rendering scale times the editor's
        width / 560, editorHeight the editor's height in GL pixels. Nothing without the
        composite program. Render thread, context current. */
    void renderMap (double s, int editorHeight);

private:
    bool passesGate (juce::OpenGLContext& context, juce::Rectangle<int> area);
    void drawFrame (juce::OpenGLContext& context, juce::Rectangle<int> area);
    bool resizePass (juce::OpenGLContext& context, int width, int height);
    void addCreature (const sprites::Scene& scene, const Snapshot::Creature& c, int slot);
    void paintBolt();
    void bindTriangle();
    void startPrint (int x, int y, int width, int height);
    static void endPrint();
    std::unique_ptr<juce::OpenGLShaderProgram> compile (juce::OpenGLContext& context, const juce::String& fragment);

    Snapshot snapshot {};
    IsleState isleStates[numIsles] {};
    Terrain terrain;
    CameraPose camera;
    int passWidth = 0, passHeight = 0;
    juce::Image overlay, overlayDepth;
    std::vector<Sprite> sprites;
    std::uint32_t boltRandom = 0x1234abcdu;
    float warp = 0.0f;
    int waitFrames = 0;
    bool fresh = true;
    std::unique_ptr<juce::OpenGLShaderProgram> worldProgram, compositeProgram;
    juce::OpenGLFrameBuffer frameBuffer;
    GLuint overlayTexture = 0, overlayDepthTexture = 0;
    GLuint triangleBuffer = 0;
    GLuint mapTexture = 0, mapDotTexture = 0;
    IsleTable isles {};
    juce::Image mapImage, mapDots;
    int mapCountdown = 0;
    float lastWidth = 536.0f;
    EffectState effects;
    WorldUniforms world;
    CompositeUniforms composite;
};

/** The source with "#version 120\n" put in front, unless it already begins (after white
    space) with a #version line. */
juce::String withVersion (const juce::String& source);

/** Frames drawn in this process, for diagnostics. */
extern std::atomic<std::uint64_t> framesDrawn;

} // namespace skerrows
