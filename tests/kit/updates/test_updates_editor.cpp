/*
 * Opens the whole plug-in editor on a cached version document and checks that the update link sits
 * in the footer, stays hidden when nothing is newer, and is backed by one checker however many
 * editors exist. The fixture sets the site and writes the cache before it builds the editor,
 * because a checker takes both as it finds them. A cache dated today keeps the network out of
 * these tests.
 */
#include "test_updates_support.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "editor/shell/Root.h"

using namespace ombry;

namespace
{
    class EditorLink : public updatestest::UpdatesTest
    {
    protected:
        void openWithCachedVersion (const juce::String& version)
        {
            useSite ("localhost:9");
            writeCache (Updates::today(), "{\"skerrows\": \"" + version + "\"}");
            editor = std::make_unique<SkerrowsEditor> (processor);
        }

        void TearDown() override
        {
            // The editor goes first, so that its checker has ended before the base class puts the
            // real site back.
            editor.reset();
            UpdatesTest::TearDown();
        }

        SkerrowsProcessor processor;
        std::unique_ptr<SkerrowsEditor> editor;
    };
}

TEST_F (EditorLink, SitsInTheFooterLeftOfTheSignatureWhenANewerVersionIsKnown)
{
    openWithCachedVersion ("1.1.0");
    auto& link = *editor->updateLink;
    EXPECT_EQ (link.getParentComponent(), editor->root.get());
    EXPECT_TRUE (link.isVisible());

    const int tw = juce::roundToInt (editor->theme.font (8.47f).getStringWidthFloat (link.text));
    // The text width cancels out of the right edge: (560 - tw - 90) + (tw + 8) = 478.
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (560 - tw - 90, 535, tw + 8, 16));
    EXPECT_EQ (link.getRight(), 478);

    // The footer as drawn, for a person to look at.
    juce::Image footer (juce::Image::ARGB, 560 * 2, 40 * 2, true);
    {
        juce::Graphics g (footer);
        g.addTransform (juce::AffineTransform::translation (0.0f, -520.0f).scaled (2.0f));
        editor->root->paintEntireComponent (g, true);
    }
    const auto out = juce::File (VELTRANE_BINARY_DIR).getChildFile ("update-link-footer.png");
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (footer, stream));
}

TEST_F (EditorLink, StaysHiddenWithNothingNewerAndEditorsShareOneChecker)
{
    openWithCachedVersion ("1.0.0");
    EXPECT_FALSE (editor->updateLink->isVisible());

    SkerrowsEditor second (processor);
    EXPECT_EQ (&second.updateLink->updates.get(), &editor->updateLink->updates.get());
}
