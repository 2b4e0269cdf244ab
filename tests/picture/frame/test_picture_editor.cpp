#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PictureHarness.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "picture/frame/FrameGeometry.h"

namespace
{

using namespace picturetest;

// The editor's own renderer callbacks drive the picture: after its first frames the picture
// has drawn into the editor's game area, in GL pixels, at the quality parameter's pass size.
TEST (PictureGl, TheEditorDrawsThePictureIntoItsGameArea)
{
    std::unique_ptr<SkerrowsProcessor> processor;
    std::unique_ptr<SkerrowsEditor> editor;

    onMessageThread ([&]
    {
        processor = std::make_unique<SkerrowsProcessor>();
        editor.reset (dynamic_cast<SkerrowsEditor*> (processor->createEditor()));

        if (editor != nullptr)
        {
            editor->setSize (784, 784);
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
        }
    });
    ASSERT_NE (editor, nullptr);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! editor->pictureDrawn() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    EXPECT_TRUE (editor->pictureDrawn());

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

    onMessageThread ([&]
    {
        editor.reset();
        processor.reset();
    });
}

} // namespace
