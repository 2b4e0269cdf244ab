#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "Picture.h"
#include "engine/publish/Snapshot.h"

namespace picturetest
{

/** Pixels read back from GL: RGBA bytes, row 0 at the bottom as GL reads them. */
struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const noexcept { return rgba.empty(); }

    /** Channel c (0 red .. 3 alpha) at (x, y) from the bottom-left corner. */
    int at (int x, int y, int c) const;

    /** Pixels that differ from the colour (r, g, b) by more than tolerance in any channel. */
    int countUnlike (int r, int g, int b, int tolerance = 2) const;

    /** An opaque image of the colour channels (top row first), or of the alpha as grey. */
    juce::Image toImage (bool alphaAsGrey = false) const;

    /** Writes toImage as a PNG under the build folder's "picture-shots"; returns the file. */
    juce::File save (const juce::String& name, bool alphaAsGrey = false) const;
};

/** A snapshot of a calm day over open sea: sun up, daylight 1, the player flying at 30 over
    (31000, 20000) facing +z, no counts in use. */
skerrows::Snapshot calmSnapshot();

/** The snapshot a freshly prepared game of the given seed publishes. */
skerrows::Snapshot gameSnapshot (std::int32_t seed);

/** A real window on the desktop with an OpenGL context attached whose renderer creates and
    releases a skerrows::Picture as the editor does. Frames are drawn on the context's render
    thread on request, with the editor's steps: clear to clearColour, then render into the
    game area. Construct and use it from the test thread (never the message thread). */
class GlWindow
{
public:
    /** Opens a width x height window; configure runs on the picture before the context is
        attached (to swap shader sources, say). Fails the test when no context comes up. */
    explicit GlWindow (int width = 784, int height = 784,
                       std::function<void (skerrows::Picture&)> configure = {});
    ~GlWindow();

    struct Frame
    {
        Pixels screen;        // the whole window after the frame
        Pixels world;         // the world pass (depth in alpha), empty until a frame buffer exists
        bool drawn = false;   // the picture's flag after the frame
        unsigned glError = 0; // first GL error seen after the frame, 0 none
    };

    /** One frame of the given snapshot into the editor's game area of this window (or into
        area when it is not empty). inspect runs on the render thread after the frame, with
        the context current. */
    Frame frame (const skerrows::Snapshot& snapshot, juce::Rectangle<int> area = {},
                 std::function<void (skerrows::Picture&)> inspect = {});

    /** Runs fn on the render thread with the context current, and waits for it. */
    void onRenderThread (std::function<void (juce::OpenGLContext&, skerrows::Picture&)> fn);

    /** Detaches the context (the picture releases its objects), runs between on the message
        thread with the picture, then attaches a new context and waits for it. */
    void reattach (std::function<void (skerrows::Picture&)> between = {});

    /** Resizes the window and waits until the context has taken the new size. */
    void resize (int width, int height);

    /** The game area in GL pixels for the current window size. */
    juce::Rectangle<int> gameArea() const;

    bool ready() const noexcept;

    juce::Colour clearColour { 0xffe9e8e4 };

    struct Host;

private:
    void waitForContext();

    std::unique_ptr<Host> host;
};

/** "gl21" on the GLSL 1.20 path (MESA_GL_VERSION_OVERRIDE=2.1), "default" otherwise:
    screenshot names keep both. */
juce::String glPath();

/** Runs fn on the message thread and waits for it. */
void onMessageThread (std::function<void()> fn);

} // namespace picturetest
