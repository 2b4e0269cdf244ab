// The chord handle: its drag threshold and look, and a real drag under X onto a drop target
// in another process that reads the dropped file.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

#include "editor/midi/ChordHandle.h"
#include "editor/midi/DragFiles.h"
#include "editor/midi/MidiFile.h"
#include "kit/Theme.h"

// Xlib's error handler, declared here to keep Xlib's macros out of JUCE's way.
extern "C" {
// Both pointer parameters stand in for Xlib's own types. The C linkage lets the declaration bind
// to the library's function.
typedef int (*XErrorHandlerFunction) (void* display, void* event);
XErrorHandlerFunction XSetErrorHandler (XErrorHandlerFunction);
}

namespace
{

// Builds mouse events by hand, so a component's handlers can be called directly without a window
// or a real pointer.
struct Mouse
{
    explicit Mouse (juce::Component& c) : target (c) {}

    // Each event reports downAt as the place of the press, so the drag distance a handler sees is
    // the distance from at to downAt. The times are fixed, which keeps the events the same in each
    // run.
    juce::MouseEvent event (juce::Point<float> at, bool dragged) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time (1000000), downAt,
                                 juce::Time (1000000), 1, dragged);
    }

    juce::Component& target;
    juce::Point<float> downAt { 10.0f, 9.0f };
};

// Runs the message loop for the given time. Waiting this way, not by sleeping, lets JUCE handle
// paints and X events meanwhile.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// True when the shell reports success; a missing xdotool therefore gives false.
bool xdotool (const juce::String& args)
{
    return std::system (("xdotool " + args + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

// Starts from a transparent image, so alpha shows where the component has drawn.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

class ChordHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme is set up before the handle that is built on it. The handle is also declared
        // last below, so it is destroyed before the theme and the text.
        theme.initialise();
        chordText = "D maj7";
        handle = std::make_unique<ChordHandle> (theme, chordText);
        handle->setBounds (0, 0, 120, 18);
    }

    ombry::ui::Theme theme;
    juce::String chordText;
    std::unique_ptr<ChordHandle> handle;
};

} // namespace

TEST_F (ChordHandleTest, AsksForTheFileOnlyPastThreePixels)
{
    int asked = 0;
    handle->file = [&] { ++asked; return juce::File(); };
    Mouse mouse (*handle);

    struct Step { float dx, dy; int asked; };
    // The third value is the running total of requests, not a yes or no. (2, 2) is only 2.83
    // pixels away and asks nothing; the limit lies between 3.4 and 3.6. The last step asks again
    // because the empty file before it started no drag.
    const Step steps[] = { { 0, 0, 0 }, { 3, 0, 0 }, { 2, 2, 0 }, { 3.4f, 0, 0 }, { 3.6f, 0, 1 }, { 0, -4, 2 } };
    for (const auto& s : steps)
    {
        handle->mouseDrag (mouse.event (mouse.downAt + juce::Point<float> (s.dx, s.dy), true));
        EXPECT_EQ (asked, s.asked) << s.dx << ", " << s.dy;
        EXPECT_FALSE (handle->isDragging()) << "a missing file starts no drag";
    }

    // A folder is not a file to drag.
    handle->file = [] { return juce::File::getSpecialLocation (juce::File::tempDirectory); };
    handle->mouseDrag (mouse.event ({ 40, 9 }, true));
    EXPECT_FALSE (handle->isDragging());

    // An unset callback has to be tolerated as well.
    handle->file = nullptr;
    handle->mouseDrag (mouse.event ({ 40, 9 }, true));
    EXPECT_FALSE (handle->isDragging());
}

TEST_F (ChordHandleTest, HoverUnderlinesTheChord)
{
    Mouse mouse (*handle);
    // Counts clearly inked pixels in row 16, over 114 of the 120 columns. More than 100 means a
    // line across nearly the full width, while the limit of 20 at rest leaves room for stray ink
    // that is no line.
    const auto underline = [&] {
        const auto image = paintOf (*handle);
        int inked = 0;
        for (int x = 0; x < 114; ++x)
            inked += image.getPixelAt (x, 16).getAlpha() > 40 ? 1 : 0;
        return inked;
    };
    EXPECT_LT (underline(), 20);
    handle->mouseEnter (mouse.event ({ 5, 5 }, false));
    EXPECT_TRUE (handle->isHovered());
    EXPECT_GT (underline(), 100);
    handle->mouseExit (mouse.event ({ 5, 5 }, false));
    EXPECT_FALSE (handle->isHovered());
    EXPECT_LT (underline(), 20);
    EXPECT_EQ (handle->getTooltip(), "drag to a midi track for this chord");
}

TEST_F (ChordHandleTest, ContactSheet)
{
    // Light and dark, each at rest and hovered, four times their size: for a person to look at.
    Mouse mouse (*handle);
    // A cell of 130 by 26 is the 120 by 18 handle with margins of 5 and 4. At scale 4 the reduced
    // cell is 480 by 72, exactly four times the handle, so the picture is not distorted.
    constexpr int scale = 4;
    juce::Image sheet (juce::Image::RGB, 2 * 130 * scale, 2 * 26 * scale, true);
    juce::Graphics g (sheet);
    for (int dark = 0; dark < 2; ++dark)
    {
        // Set before painting, since the paper colour and the handle are both drawn from the
        // current theme.
        theme.setLight (dark == 0);
        for (int hovered = 0; hovered < 2; ++hovered)
        {
            if (hovered == 1)
                handle->mouseEnter (mouse.event ({ 5, 5 }, false));
            else
                handle->mouseExit (mouse.event ({ 5, 5 }, false));
            const auto cell = juce::Rectangle<int> (hovered * 130, dark * 26, 130, 26) * scale;
            g.setColour (theme.palette.paper);
            g.fillRect (cell);
            g.drawImage (paintOf (*handle), cell.reduced (5 * scale, 4 * scale).toFloat(), juce::RectanglePlacement::stretchToFit);
        }
    }
    const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile ("screenshots/chord-handle.png");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // A FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
}

/** The handle on a window of its own at a known place on the screen. */
class RealDragTest : public ChordHandleTest
{
protected:
    void SetUp() override
    {
        ChordHandleTest::SetUp();
        // The skip leaves SetUp here, but TearDown still runs, which is why it tests window for
        // null.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";

        // The drag file goes under the test's own HOME.
        ::unsetenv ("XDG_RUNTIME_DIR");
        ::unsetenv ("XDG_CACHE_HOME");

        // A host keeps X errors (JUCE asking for window-manager state that Xvfb has no
        // manager for) from ending the process; so does this stand-in.
        XSetErrorHandler ([] (void*, void*) { return 0; });

        window = std::make_unique<juce::Component>();
        window->setOpaque (true);
        // The window only shows the handle; the fixture keeps ownership.
        window->addAndMakeVisible (*handle);
        // With the window at (100, 100), the handle covers x 110 to 230 and y 120 to 138 on the
        // screen. The pointer positions in the test depend on this.
        handle->setBounds (10, 20, 120, 18);
        window->setBounds (100, 100, 200, 60);
        // No style flags means no title bar or border, so the component's bounds are its screen
        // position.
        window->addToDesktop (0);
        window->setVisible (true);
        // Gives the X server time to map the window before the pointer is sent to it.
        pump (400);
    }

    void TearDown() override
    {
        // Releases the button even when an assertion ended the test halfway, so that a press does
        // not carry over into the next test.
        xdotool ("mouseup 1");
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
        pump (100);
    }

    std::unique_ptr<juce::Component> window;
};

TEST_F (RealDragTest, ChordFileDroppedOnAnotherProcess)
{
    const std::uint8_t pad[] = { 50, 57, 62, 66 };
    // Built once: the same bytes are written for the drag and compared at the end.
    const auto want = skerrows::buildChordFile (pad, 4, 88, 90.0);
    handle->file = [&] { return skerrows::writeDragFile (chordText + ".mid", want.bytes); };

    const auto out = juce::File::createTempFile ("dropped");
    // The target creates this file when its window is up; a drop sent earlier would have nowhere
    // to land.
    const auto ready = juce::File (out.getFullPathName() + ".ready");
    juce::ChildProcess target;
    ASSERT_TRUE (target.start (juce::StringArray { XDND_DROP_TARGET, "500", "100", "200", "200",
                                                   out.getFullPathName(), "30" }));
    // At most 100 waits of 50 ms, about 5 s.
    for (int i = 0; i < 100 && ! ready.existsAsFile(); ++i)
        pump (50);
    ASSERT_TRUE (ready.existsAsFile()) << "the drop target never showed its window";

    // Press on the chord, move past the threshold, carry it over the target and let go.
    ASSERT_TRUE (xdotool ("mousemove 130 129"));
    pump (200);
    ASSERT_TRUE (xdotool ("mousedown 1"));
    pump (200);
    // Ten pixels right and one down, well past the three-pixel threshold but still on the handle.
    ASSERT_TRUE (xdotool ("mousemove 140 130"));
    pump (300);
    EXPECT_TRUE (handle->isDragging());
    {
        // The inner block closes the stream, so the picture is complete before the drag goes on.
        const auto shot = paintOf (*handle).rescaled (120 * 4, 18 * 4);
        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile ("screenshots/chord-handle-dragging.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (shot, stream);
    }
    // Moves in stages with the loop running between them, so the drag can follow the pointer:
    // first the gap between the windows, then inside the target, then its centre at (600, 200).
    for (const char* step : { "mousemove 400 150", "mousemove 560 170", "mousemove 600 200" })
    {
        ASSERT_TRUE (xdotool (step));
        pump (200);
    }
    ASSERT_TRUE (xdotool ("mouseup 1"));

    // The loop has to run here too: this process is the drag's source and must answer the target's
    // requests before the target can finish.
    for (int i = 0; i < 100 && target.isRunning(); ++i)
        pump (50);
    ASSERT_FALSE (target.isRunning()) << "the drop never reached the target";
    const auto said = target.readAllProcessOutput().trim();
    EXPECT_EQ (target.getExitCode(), 0u) << said;

    const auto dropped = skerrows::dragFolder().getChildFile ("D maj7.mid");
    // The target prints the path it was given and copies the file's contents to out, so the name
    // and the bytes are checked separately.
    EXPECT_EQ (said, dropped.getFullPathName());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (out.loadFileAsData (bytes));
    EXPECT_EQ (std::vector<std::uint8_t> ((const std::uint8_t*) bytes.getData(),
                                          (const std::uint8_t*) bytes.getData() + bytes.getSize()), want.bytes);

    // The drag ends with the drop: the handle is ready for the next one.
    for (int i = 0; i < 40 && handle->isDragging(); ++i)
        pump (50);
    EXPECT_FALSE (handle->isDragging());

    out.deleteFile();
    ready.deleteFile();
}
