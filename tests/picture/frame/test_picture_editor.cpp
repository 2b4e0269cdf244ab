#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "PictureHarness.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "picture/frame/FrameGeometry.h"

namespace
{

using namespace picturetest;

// A processor and its editor on the desktop at 784 pixels, made and freed on the message
// thread; beforeShowing runs there just before the editor is shown.
struct ShownEditor
{
    std::unique_ptr<SkerrowsProcessor> processor;
    std::unique_ptr<SkerrowsEditor> editor;

    explicit ShownEditor (const std::function<void()>& beforeShowing = {})
    {
        onMessageThread ([&]
        {
            processor = std::make_unique<SkerrowsProcessor>();
            editor.reset (dynamic_cast<SkerrowsEditor*> (processor->createEditor()));

            if (beforeShowing)
                beforeShowing();

            if (editor != nullptr)
            {
                editor->setSize (784, 784);
                editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
                editor->setVisible (true);
            }
        });
    }

    ~ShownEditor()
    {
        onMessageThread ([&]
        {
            editor.reset();
            processor.reset();
        });
    }

    /** Whether the picture has drawn within the limit. */
    bool pictureWithin (std::chrono::seconds limit) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;

        while (! editor->pictureDrawn() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        return editor->pictureDrawn();
    }
};

// The editor's own renderer callbacks drive the picture: after its first frames the picture
// has drawn into the editor's game area, in GL pixels, at the quality parameter's pass size.
TEST (PictureGl, TheEditorDrawsThePictureIntoItsGameArea)
{
    ShownEditor shown;
    const auto& editor = shown.editor;
    ASSERT_NE (editor, nullptr);

    EXPECT_TRUE (shown.pictureWithin (std::chrono::seconds (30)));

    const auto expected = skerrows::frame::gameAreaFor (1.0, 784 / 560.0, 784);
    editor->context.executeOnGLThread ([&] (juce::OpenGLContext&)
    {
        const auto& picture = editor->picture;
        EXPECT_TRUE (picture.error.isEmpty()) << picture.error;
        EXPECT_EQ (picture.lastAreaWidth(), (float) expected.width);
        EXPECT_EQ (picture.quality, 1);   // the parameter's default, high
        EXPECT_EQ (picture.worldPassWidth(), 513);
        EXPECT_EQ (picture.worldPassHeight(), 460);
        EXPECT_EQ (picture.compositeUniforms().uOff[0], (float) expected.x);
        EXPECT_EQ (picture.compositeUniforms().uOff[1], (float) expected.y);
    }, true);
}

// The message thread's longest wait between two beats of a 5 ms timer.
struct Heartbeat : juce::Timer
{
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    double longest = 0.0;

    void timerCallback() override
    {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max (longest, std::chrono::duration<double> (now - last).count());
        last = now;
    }
};

// The picture's first frame compiles its shaders, seconds on the software renderer without a
// shader cache; JUCE holds the message thread in every frame that paints the components, so
// that frame must not be one of them: the host's message thread keeps running meanwhile.
TEST (PictureGl, TheMessageThreadRunsWhileTheFirstPictureCompiles)
{
    // Read by the driver as the process's first context starts; each test runs in its own process.
    ::setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);

    std::unique_ptr<Heartbeat> beat;
    std::chrono::steady_clock::time_point opened;
    ShownEditor shown ([&]
    {
        beat = std::make_unique<Heartbeat>();
        beat->startTimer (5);
        opened = std::chrono::steady_clock::now();
    });
    const auto& editor = shown.editor;
    ASSERT_NE (editor, nullptr);

    const bool drawn = shown.pictureWithin (std::chrono::seconds (120));
    const double firstPicture = std::chrono::duration<double> (std::chrono::steady_clock::now() - opened).count();

    double longest = 0.0;
    onMessageThread ([&]
    {
        beat->timerCallback();
        beat->stopTimer();
        longest = beat->longest;
        beat.reset();
    });
    ASSERT_TRUE (drawn);
    std::printf ("first picture after %.2f s, the message thread's longest wait %.2f s\n", firstPicture, longest);
    EXPECT_TRUE (editor->picture.error.isEmpty()) << editor->picture.error;
    EXPECT_LT (longest, 0.5 * firstPicture);
}

} // namespace
