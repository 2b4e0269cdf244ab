/*
 * Checks how the window's size is read from the host state, limited, written back and turned into
 * a drawing scale. The layout is made for a 560 by 560 surface, and one transform on the root
 * component scales it to the window. The size is kept in the processor, so it outlives the editor
 * and travels with the saved state. It has to be set before an editor is opened, since the editor
 * takes it when it is built.
 */
#include "test_editor_support.h"

using editortest::EditorFixture;

namespace
{
    /** The processor's host state with its "editorSize" replaced by a text, or removed. */
    juce::MemoryBlock stateWithSize (SkerrowsProcessor& p, const char* size)
    {
        // Starts from a real state and changes one attribute, so everything else the processor
        // stores stays as it would be in a host.
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (size == nullptr)
            xml->removeAttribute ("editorSize");
        else
            xml->setAttribute ("editorSize", size);
        juce::MemoryBlock out;
        // Packed again because setStateInformation expects the binary wrapping and not plain XML
        // text.
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }

    // The window is square, so one number is checked against both width and height.
    struct SizeCase
    {
        const char* stored;  // nullptr: no editorSize in the state
        int window;
    };
}

class EditorSize : public EditorFixture {};

// A saved size opens that window, clamped to 420..1400; a size that is not a number or is
// missing still opens a window within the limits.
TEST_F (EditorSize, HostStateOpensTheWindowItNames)
{
    // Text that is not a number reads as 0 and is then raised to 420, as "abc" shows; "913.7"
    // loses its fraction. A missing attribute gives the default size instead of the lower limit,
    // even though the row before it left 913 in the processor.
    const SizeCase cases[] = {
        { "784", 784 }, { "420", 420 }, { "1400", 1400 }, { "300", 420 }, { "2000", 1400 },
        { "-5", 420 }, { "0", 420 }, { "abc", 420 }, { "", 420 }, { "913.7", 913 },
        { nullptr, SkerrowsProcessor::defaultEditorSize },
    };

    for (const auto& c : cases)
    {
        // Names the row in any failure below; a null pointer cannot be used as the text, hence the
        // substitute.
        SCOPED_TRACE (c.stored == nullptr ? "(missing)" : c.stored);
        const auto state = stateWithSize (processor, c.stored);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        open();
        EXPECT_EQ (editor->getWidth(), c.window);
        EXPECT_EQ (editor->getHeight(), c.window);
        // The scale is the window's size over the design size: 784 / 560 = 1.4, and 420 / 560 =
        // 0.75.
        EXPECT_FLOAT_EQ (editor->glScale.load(), (float) c.window / 560.0f);
        EXPECT_EQ (editor->glHeight.load(), c.window);
        EXPECT_EQ (processor.editorSize.load(), c.window);
        editor.reset();
    }
}

// Writes the atomic directly and so skips the state reading. The editor therefore has to apply the
// limits itself when it opens.
TEST_F (EditorSize, AnUnclampedAtomicIsClampedByTheEditor)
{
    for (auto [stored, window] : { std::pair { 100, 420 }, { 5000, 1400 }, { -1, 420 } })
    {
        processor.editorSize.store (stored);
        open();
        EXPECT_EQ (editor->getWidth(), window) << stored;
        editor.reset();
    }
}

TEST_F (EditorSize, ResizingScalesTheSurfaceAndTravelsWithTheHostState)
{
    processor.editorSize.store (784);
    open();
    EXPECT_FLOAT_EQ (editor->glScale.load(), 1.4f);

    // 700 / 560 = 1.25. The new size must reach the processor at once, because the host may ask
    // for the state at any time.
    editor->setSize (700, 700);
    EXPECT_EQ (processor.editorSize.load(), 700);
    EXPECT_FLOAT_EQ (editor->glScale.load(), 1.25f);

    // Children keep their design bounds; the one transform on the root scales them.
    EXPECT_EQ (editor->mapButton->getBounds(), juce::Rectangle<int> (291, 15, 40, 16));
    const auto at = editor->getLocalPoint (editor->mapButton.get(), juce::Point<float> (0.0f, 0.0f));
    // The button's design position (291, 15) times 1.25 gives (363.75, 18.75).
    EXPECT_FLOAT_EQ (at.x, 363.75f);
    EXPECT_FLOAT_EQ (at.y, 18.75f);

    // A non-square request is made square by the constrainer.
    editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, 900, 600 }, false, false, false, true);
    // Only squareness is checked; which side gives way is left to the constrainer.
    EXPECT_EQ (editor->getWidth(), editor->getHeight());

    // Returns to a known size, so the saved state has a definite number to carry.
    editor->setSize (700, 700);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    editor.reset();

    // A separate processor shares nothing with the first except the state block, so the 700 must
    // have travelled inside it. It is declared before its editor and is therefore destroyed after
    // it.
    SkerrowsProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other.editorSize.load(), 700);
    SkerrowsEditor reopened (other);
    EXPECT_EQ (reopened.getWidth(), 700);
}

// Bounds are in design units relative to the root, so they hold at any window size.
TEST_F (EditorSize, LayoutPlacesEveryChildAtItsDesignBounds)
{
    open();
    using R = juce::Rectangle<int>;
    EXPECT_EQ (editor->root->getBounds(), R (0, 0, 560, 560));
    EXPECT_EQ (editor->gameArea->getBounds(), R (12, 42, 536, 480));
    EXPECT_EQ (editor->tonicMenu->getBounds(), R (337, 15, 44, 16));
    EXPECT_EQ (editor->modeMenu->getBounds(), R (387, 15, 50, 16));
    EXPECT_EQ (editor->pauseButton->getBounds(), R (443, 15, 40, 16));
    EXPECT_EQ (editor->menuMenu->getBounds(), R (489, 15, 59, 16));
    EXPECT_EQ (editor->signature->getBounds(), R (440, 535, 100, 16));
    EXPECT_EQ (editor->menuPanel->getBounds(), R (342, 48, 200, 188));
    EXPECT_EQ (editor->foundPanel->getBounds(), R (130, 151, 300, 262));
    EXPECT_EQ (editor->exportPanel->getBounds(), R (120, 159, 320, 246));
    EXPECT_EQ (editor->mapPanel->getBounds(), R (20, 84, 520, 396));
    EXPECT_EQ (editor->confirmPanel->getBounds(), R (140, 223, 280, 118));
    EXPECT_EQ (editor->soundPanel->getBounds(), R (12, 42, 536, 138));
    EXPECT_EQ (editor->titleView->getY(), 10);
    // The title's width comes from measuring text, which varies with the font, so just a lower
    // bound is checked.
    EXPECT_GT (editor->titleView->getWidth(), 4);

    // The list's type is spelled out because the panels are different classes and no common
    // pointer type could be deduced.
    for (auto* hidden : std::initializer_list<juce::Component*> { editor->menuPanel.get(), editor->foundPanel.get(),
                                                                  editor->exportPanel.get(), editor->mapPanel.get(),
                                                                  editor->confirmPanel.get(), editor->soundPanel.get() })
        EXPECT_FALSE (hidden->isVisible());

    // Later children lie above earlier ones: the sound palette above the play surface and
    // the panels. The tooltip window is the editor's own child.
    auto& r = *editor->root;
    EXPECT_LT (r.getIndexOfChildComponent (editor->gameArea.get()), r.getIndexOfChildComponent (editor->mapPanel.get()));
    EXPECT_LT (r.getIndexOfChildComponent (editor->confirmPanel.get()), r.getIndexOfChildComponent (editor->soundPanel.get()));
    EXPECT_EQ (editor->tooltipWindow.getParentComponent(), editor.get());
}
