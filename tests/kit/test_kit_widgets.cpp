/*
 * Exercises the kit's widgets and their helpers by driving them directly and inspecting callbacks,
 * state and rendered pixels. The fixture supplies a freshly initialised theme; widgets are painted
 * into an image, and column searches turn the pixels into edges that can be compared. Animation
 * ticks are called by hand where exact steps matter, while the menu fade runs on the real message
 * loop. Tests whose result depends on animation fix the reduce-motion answer first, so the
 * machine's own setting cannot change it.
 */
#include "test_kit_support.h"

#include "kit/KeepOnScreen.h"
#include "kit/Motion.h"
#include "kit/Panel.h"
#include "kit/SignatureView.h"
#include "kit/SmallButton.h"
#include "kit/TextEditorStyle.h"
#include "kit/Theme.h"
#include "kit/TitleView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ombry::ui;
using kittest::Mouse;
using kittest::ScopedReducedMotion;

namespace
{
    class KitWidget : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Removed before initialise(), so that settings left by an earlier test or run cannot
            // decide the palette.
            Theme::settingsFile().deleteFile();
            theme.initialise();
        }

        juce::Image paint (juce::Component& c)
        {
            // The image starts fully transparent and takes its size from the component, so set the
            // size first. Pixels the widget does not cover keep alpha 0, which the column searches
            // rely on to skip them.
            juce::Image img (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
            juce::Graphics g (img);
            c.paintEntireComponent (g, false);
            return img;
        }

        Theme theme;
    };

    int distance (juce::Colour a, juce::Colour b)
    {
        // Sum of the three channel differences, from 0 to 765. Alpha is not compared, which is why
        // callers check it separately.
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    /** Leftmost and rightmost columns holding opaque pixels near a colour, or -1. */
    std::pair<int, int> columnsOf (const juce::Image& img, juce::Colour c, int tolerance = 40, int minAlpha = 200)
    {
        int lo = -1, hi = -1;
        for (int x = 0; x < img.getWidth(); ++x)
            for (int y = 0; y < img.getHeight(); ++y)
            {
                const auto p = img.getPixelAt (x, y);
                // One match is enough for a column, so the break moves on to the next x. The first
                // hit fixes lo and each later one moves hi.
                if (distance (p, c) <= tolerance && p.getAlpha() > minAlpha)
                {
                    if (lo < 0) lo = x;
                    hi = x;
                    break;
                }
            }
        return { lo, hi };
    }

    /** Leftmost and rightmost columns where text marks a block of colour c, or -1. */
    std::pair<int, int> textColumns (const juce::Image& img, juce::Colour c, int rows0, int rows1)
    {
        // The reverse of columnsOf: it looks for opaque pixels far from c, more than 120 away.
        // rows0 is included and rows1 is not.
        int lo = -1, hi = -1;
        for (int x = 0; x < img.getWidth() - 3; ++x)   // short of the pink under-block's edge
            for (int y = rows0; y < rows1; ++y)
                if (distance (img.getPixelAt (x, y), c) > 120 && img.getPixelAt (x, y).getAlpha() > 200)
                {
                    if (lo < 0) lo = x;
                    hi = x;
                    break;
                }
        return { lo, hi };
    }
}

TEST_F (KitWidget, ButtonPressDraggedOffDoesNotClick)
{
    ScopedReducedMotion motion (false);
    SmallButton b (theme, "map");
    b.setSize (40, 16);
    std::vector<std::string> calls;
    // Each callback appends its name, so the comparisons check order as well as which ones ran.
    b.onPress = [&] { calls.push_back ("press"); };
    b.onRelease = [&] { calls.push_back ("release"); };
    b.onClick = [&] { calls.push_back ("click"); };

    Mouse m { b };
    m.down ({ 10.0f, 8.0f });
    EXPECT_TRUE (b.pressed);
    // x = 60 lies beyond the width of 40. The release must still reach onRelease, or whatever
    // onPress started would not be ended, but onClick must stay silent.
    m.drag ({ 60.0f, 8.0f });
    m.up ({ 60.0f, 8.0f });
    EXPECT_FALSE (b.pressed);
    EXPECT_EQ (calls, (std::vector<std::string> { "press", "release" }));

    calls.clear();
    // The last whole pixel inside a 40 by 16 button, the counterpart of the outside points below.
    m.click ({ 39.0f, 15.0f });
    EXPECT_EQ (calls, (std::vector<std::string> { "press", "release", "click" }));

    // The edges: x = width or y = height are outside.
    for (juce::Point<float> outside : { juce::Point<float> (40.0f, 5.0f), { 5.0f, 16.0f }, { -1.0f, 5.0f }, { 5.0f, -1.0f } })
    {
        calls.clear();
        m.down ({ 5.0f, 5.0f });
        m.up (outside);
        EXPECT_EQ (calls, (std::vector<std::string> { "press", "release" })) << outside.toString();
    }
}

TEST_F (KitWidget, ButtonCallbacksMayDeleteTheButton)
{
    auto b = std::make_unique<SmallButton> (theme, "close");
    b->setSize (40, 16);
    bool clicked = false;
    // Destroys the button from within its own mouseUp. After onRelease returns, mouseUp must
    // notice this and neither touch members nor call onClick; the clicked flag proves the latter.
    b->onRelease = [&] { b.reset(); };
    b->onClick = [&] { clicked = true; };
    Mouse m { *b };
    m.down ({ 5.0f, 5.0f });
    // Taken beforehand, because b becomes empty while the handler is still running.
    auto* raw = b.get();
    raw->mouseUp (m.event ({ 5.0f, 5.0f }));
    EXPECT_EQ (b, nullptr);
    EXPECT_FALSE (clicked);
}

TEST_F (KitWidget, PressAnimationTakesFourTicks)
{
    ScopedReducedMotion motion (false);
    SmallButton b (theme, "menu");
    b.setSize (40, 16);
    Mouse m { b };
    m.down ({ 5.0f, 5.0f });
    ASSERT_TRUE (b.animating());

    // Each tick adds 4/15. The fourth would reach 16/15 and is held at 1, which also stops the
    // timer.
    const float expected[] = { 4.0f / 15.0f, 8.0f / 15.0f, 12.0f / 15.0f, 1.0f };
    for (float e : expected)
    {
        EXPECT_TRUE (b.animating());
        b.timerCallback();
        EXPECT_NEAR (b.press, e, 1e-6f);
    }
    EXPECT_FALSE (b.animating());

    m.up ({ 5.0f, 5.0f });
    // The way back takes the same four ticks and must end at exactly 0, not at a rounding
    // remainder.
    for (int i = 0; i < 4; ++i)
        b.timerCallback();
    EXPECT_EQ (b.press, 0.0f);
    EXPECT_FALSE (b.animating());
}

TEST_F (KitWidget, ReducedMotionPressesAtOnce)
{
    ScopedReducedMotion motion (true);
    SmallButton b (theme, "menu");
    b.setSize (100, 40);
    // Selected, so the button draws the teal block whose edges are measured here.
    b.selected = true;
    const auto rest = paint (b);

    Mouse m { b };
    m.down ({ 5.0f, 5.0f });
    // A single tick goes the whole way, where the animated press needs four.
    b.timerCallback();
    EXPECT_EQ (b.press, 1.0f);
    EXPECT_FALSE (b.animating()) << "the timer stops after one tick";

    // Scaled to 0.96 about the centre: the teal block pulls in by about 2 units on each side.
    const auto pressed = paint (b);
    const auto restCols = columnsOf (rest, theme.palette.teal, 20);
    // A pressed block is teal with onAccent laid over it at alpha 0x38 (56 of 255, about 22 %), so
    // a search for plain teal would look for the wrong colour.
    const auto tinted = theme.palette.teal.overlaidWith (theme.palette.onAccent.withAlpha ((juce::uint8) 0x38));
    const auto pressedCols = columnsOf (pressed, tinted, 20);
    EXPECT_EQ (restCols.first, 0);
    // A width of 100 scaled to 0.96 loses 4 units, 2 on each side. The spare column allows for a
    // blended edge.
    EXPECT_GE (pressedCols.first, 2);
    EXPECT_LE (pressedCols.first, 3);
    EXPECT_NEAR (pressedCols.second, restCols.second - 2, 1);
}

TEST_F (KitWidget, ButtonTextMargins)
{
    // A text a little wider than the 78 units a justified label may use.
    juce::String text ("l");
    // Grows the text until it is at least 82 units wide. That is more than the 78 left by margins
    // of 6 on each side of a 90 wide button, yet it still fits the full width.
    while (theme.font (12.0f).getStringWidthFloat (text) < 82.0f)
        text << "l";
    SmallButton b (theme, text);
    b.selected = true;   // white text on teal, easy to find
    // Has to equal the size the text was measured at above.
    b.fontSize = 12.0f;
    b.setSize (90, 20);

    const auto teal = theme.palette.teal;
    // Rows 3 to 15 of 20 keep the block's upper and lower edges out of the search.
    const auto centred = textColumns (paint (b), teal, 3, 16);
    b.justification = juce::Justification::centredLeft;
    const auto left = textColumns (paint (b), teal, 3, 16);
    b.justification = juce::Justification::centredRight;
    const auto right = textColumns (paint (b), teal, 3, 16);

    // Without this, a search that found nothing would return -1 and pass the next check.
    ASSERT_GE (centred.first, 0);
    // Text 82 wide centred in 90 starts near 4 and ends near 86, outside both margins. Justified
    // left or right, it has to stay between 6 and 84.
    EXPECT_LT (centred.first, 6) << "centred text uses the whole width";
    EXPECT_GE (left.first, 6);
    EXPECT_LT (right.second, 84);
    EXPECT_GT (centred.second, 84);
}

TEST_F (KitWidget, PanelTitleAndSignature)
{
    Panel panel (&theme, "sound palette");
    panel.setSize (120, 80);
    const auto card = paint (panel);
    EXPECT_EQ (card.getPixelAt (60, 60), theme.palette.panel);
    EXPECT_LT (card.getPixelAt (0, 0).getAlpha(), 40) << "rounded corner";

    int clicks = 0;
    TitleView title ([&] { ++clicks; }, &theme, "veltrane");
    title.setSize (120, 24);
    EXPECT_EQ (title.getTitle(), "veltrane, switch light or dark");
    EXPECT_EQ (title.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    Mouse tm { title };
    tm.click ({ 10.0f, 10.0f });
    // Pressed inside but released at x = 130, past the width of 120, so the count stays at 1.
    tm.down ({ 10.0f, 10.0f });
    tm.up ({ 130.0f, 10.0f });
    EXPECT_EQ (clicks, 1);

    const auto lightTitle = paint (title);
    EXPECT_GE (columnsOf (lightTitle, theme.palette.ink, 30).first, 0);

    // Adds 10 to the same counter, so the 11 expected below means one title click and one
    // signature click; a stray call of either would show.
    SignatureView signature ([&] { clicks += 10; }, &theme);
    signature.setSize (60, 16);
    EXPECT_EQ (signature.getTitle(), "ombry, open the palette");
    EXPECT_EQ (signature.getTooltip(), "click to edit the colours");
    Mouse sm { signature };
    sm.click ({ 50.0f, 8.0f });
    EXPECT_EQ (clicks, 11);
    // The serif's hairlines at 11.7 units cover no pixel whole.
    const auto sig = columnsOf (paint (signature), theme.palette.muted, 30, 100);
    // Rules out the -1 of an empty search before the position is judged.
    ASSERT_GE (sig.first, 0);
    EXPECT_GT (sig.first, 20) << "right-aligned";
}

TEST (KitMotion, ReducedIsCachedForThreeSeconds)
{
    int reads = 0;
    bool answer = true;
    auto reader = [&] { ++reads; return answer; };
    Motion::Cache cache;

    struct Step { juce::uint32 now; bool expected; int reads; };
    // The steps share one cache and depend on their order: the third column is the running total
    // of calls to the reader.
    const Step steps[] = {
        { 5000, true, 1 },
        { 5001, true, 1 },
        { 8000, true, 1 },      // 3000 ms later still cached
        { 8001, false, 2 },     // then read again (the answer has changed meanwhile)
        { 9000, false, 2 },
        { 4000, false, 3 },     // the counter went back: a huge unsigned gap reads again
    };
    for (const auto& s : steps)
    {
        // Changed just before the first read that is due, so the steps up to 8000 show the cached
        // answer and this one the new.
        if (s.now == 8001)
            answer = false;
        // The age is an unsigned difference. For the last step, 4000 - 8001 wraps to 4294963295,
        // far above 3000, hence a new read.
        EXPECT_EQ (cache.get (s.now, reader), s.expected) << s.now;
        EXPECT_EQ (reads, s.reads) << s.now;
    }

    // A read at counter 0 is stored as 1, so it still counts as made.
    Motion::Cache zero;
    zero.get (0, reader);
    EXPECT_EQ (zero.lastRead, 1u);
    // 2500 - 1 is 2499 ms, still within the three seconds, so the total rises only by the read at
    // 0, from 3 to 4.
    zero.get (2500, reader);
    EXPECT_EQ (reads, 4);

    Motion::Cache none;
    // With no reader to ask, the answer is false: motion is not reduced.
    EXPECT_FALSE (none.get (100, nullptr));
}

TEST (KitMotion, SourceCanBeReplaced)
{
    {
        ScopedReducedMotion on (true);
        EXPECT_TRUE (Motion::reduced());
    }
    {
        // Follows the first scope within moments, so an answer kept from the earlier source would
        // fail here.
        ScopedReducedMotion off (false);
        EXPECT_FALSE (Motion::reduced());
    }
}

TEST (KitMotion, MenuFadeHonoursReducedMotion)
{
    juce::Component window;
    window.setBounds (0, 0, 50, 50);
    {
        ScopedReducedMotion on (true);
        // With reduced motion the window must be opaque as soon as the call returns, with no
        // message loop run.
        Motion::fadeInMenu (window);
        EXPECT_EQ (window.getAlpha(), 1.0f);
    }
    {
        ScopedReducedMotion off (false);
        Motion::fadeInMenu (window);
        // The window is hidden at once and the fade itself needs the message loop, which has not
        // run yet.
        EXPECT_EQ (window.getAlpha(), 0.0f);
        // A deadline of two seconds, so a fade that never finishes fails the test instead of
        // hanging it.
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (window.getAlpha() < 1.0f && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (window.getAlpha(), 1.0f);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 50, 50));
    }

    // A window gone before the fade starts is left alone.
    ScopedReducedMotion off (false);
    auto gone = std::make_unique<juce::Component>();
    Motion::fadeInMenu (*gone);
    // Must come before the loop is pumped, so that the posted fade finds its window gone. There is
    // nothing to compare; the test passes by getting through.
    gone.reset();
    kittest::deliverAsyncCalls();
}

TEST (KitScreen, FitToDisplay)
{
    struct Row
    {
        // The first four are the inputs. The new maximum and size matter only where fits is true,
        // and an empty newSize means the editor already fits and keeps its size.
        juce::Point<int> minimum, maximum, display, editor;
        bool fits;
        juce::Point<int> newMaximum;
        std::optional<juce::Point<int>> newSize;
    };
    // The usable height is the display's less 30, so 900 gives 870 and 30 gives nothing. In the
    // narrow row the width decides: 600 / 1200 halves the maximum, and the 800 by 600 editor is
    // scaled by 600 / 800 to 600 by 450.
    const Row rows[] = {
        // 900 high, maximum 1400 high: 870 (and the width in proportion); the larger editor shrinks.
        { { 280, 280 }, { 1400, 1400 }, { 1600, 900 }, { 1000, 1000 }, true, { 870, 870 }, juce::Point<int> (870, 870) },
        { { 280, 280 }, { 1400, 1400 }, { 1600, 900 }, { 560, 560 }, true, { 870, 870 }, std::nullopt },
        // A narrow display limits by width; the aspect of the editor is kept.
        { { 100, 100 }, { 1200, 1200 }, { 600, 2000 }, { 800, 600 }, true, { 600, 600 }, juce::Point<int> (600, 450) },
        // A big display never raises the limits.
        { { 280, 280 }, { 1400, 1400 }, { 4000, 3000 }, { 560, 560 }, true, { 1400, 1400 }, std::nullopt },
        // Never below the minimum.
        { { 500, 500 }, { 1400, 1400 }, { 1600, 330 }, { 560, 560 }, true, { 500, 500 }, juce::Point<int> (500, 500) },
        // Nothing without positive sizes.
        { { 0, 0 }, { 0, 1400 }, { 1600, 900 }, { 560, 560 }, false, {}, std::nullopt },
        { { 0, 0 }, { 1400, 1400 }, { 0, 900 }, { 560, 560 }, false, {}, std::nullopt },
        { { 0, 0 }, { 1400, 1400 }, { 1600, 30 }, { 560, 560 }, false, {}, std::nullopt },
    };
    for (const auto& r : rows)
    {
        const auto fit = fitToDisplay (r.minimum, r.maximum, r.display, r.editor);
        // An assertion, because fit is dereferenced below and must hold a value by then.
        ASSERT_EQ (fit.has_value(), r.fits) << r.display.toString();
        if (! fit)
            continue;
        EXPECT_EQ (fit->maximum, r.newMaximum) << r.display.toString();
        EXPECT_EQ (fit->size, r.newSize) << r.display.toString();
    }
}

TEST (KitScreen, KeepOnScreenFitsTheEditorToTheDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || display->userArea.isEmpty())
        GTEST_SKIP() << "no display to fit the editor to (run under a display server, e.g. xvfb-run)";

    kittest::GestureProcessor processor;
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
        void paint (juce::Graphics&) override {}
    } editor (processor);

    const int H = display->userArea.getHeight();
    const int W = display->userArea.getWidth();

    // Limits far larger than the display shrink to it, and so does the editor.
    editor.setResizeLimits (280, 280, 20 * H, 20 * H);
    editor.setSize (10 * H, 10 * H);
    editor.setTopLeftPosition (3, 4);
    keepOnScreen (editor);
    // The limits are square, so the tighter direction sets both sides: a 1600 by 900 area gives
    // 870. This presumes an area at least 310 high and 280 wide, as the minimum of 280 would win
    // otherwise.
    const int side = std::min (H - 30, W);
    EXPECT_NEAR (editor.getConstrainer()->getMaximumHeight(), side, 1);
    EXPECT_NEAR (editor.getWidth(), side, 1);
    EXPECT_EQ (editor.getWidth(), editor.getHeight());
    // Only the size may change; the editor stays where it was put.
    EXPECT_EQ (editor.getPosition(), juce::Point<int> (3, 4));
}

TEST_F (KitWidget, StyleTextEditor)
{
    // Picks the dark palette explicitly, so the colours compared below come from a known mode.
    theme.setLight (false);
    juce::TextEditor field;
    field.setText ("0.0 db");
    styleTextEditor (field, theme, 8.47f);
    const auto& p = theme.palette;
    EXPECT_EQ (field.getFont().getTypefacePtr(), theme.sans);
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 8.47f);
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), p.controlFill);
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), p.controlText);
    EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), p.controlOutline);
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), p.focusOutline);
    // The selection is the focus colour at alpha 0x59, 89 of 255 or about 35 %.
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), p.focusOutline.withAlpha ((juce::uint8) 0x59));
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightedTextColourId), p.controlText);
    // The ID belongs to CaretComponent, but the colour is set on the field itself.
    EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), p.controlText);
    // Leaves no stored light or dark choice behind for tests outside this fixture, which may not
    // clear the file themselves.
    Theme::settingsFile().deleteFile();
}
