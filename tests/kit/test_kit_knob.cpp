/*
 * Drives KnobView and SegView with synthetic mouse events and checks what reaches the parameters:
 * the values, and how many gestures were begun and ended and how many changes were sent. The
 * helpers knob and make set the parameter first, then build the control, then clear the counts, so
 * a test counts its own actions alone. Time stands still unless a test moves it: animations
 * advance by calling timerCallback, wheel spacing by adding to a fake clock, and deferred work by
 * delivering the queued calls.
 */
#include "test_kit_support.h"

#include "kit/KnobView.h"
#include "kit/SegView.h"
#include "kit/Theme.h"

#include <gtest/gtest.h>

using namespace ombry::ui;
using kittest::GestureProcessor;
using kittest::Mouse;
using kittest::ScopedReducedMotion;
using Counts = GestureProcessor::Counts;

namespace
{
    // Both points belong to a knob of 44 by 57. The first lies on the dial, the second in the
    // value text row at the bottom, where a double click opens the text field instead of
    // resetting.
    constexpr juce::Point<float> kCentre { 22.0f, 29.0f };
    constexpr juce::Point<float> kValueText { 22.0f, 51.0f };
    // The left button stays in the flags, so the event is still a drag with the button held.
    const auto kShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // Members outlive the controls, which are locals of the test bodies and keep using the theme
    // and the parameters. Motion is on by default here; tests that want it reduced create a second
    // ScopedReducedMotion in a narrower scope.
    class KitControl : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Theme::settingsFile().deleteFile();
            theme.initialise();
        }

        // Start is normalised from 0 to 1, whatever the parameter's own range: 0.35 on fx means
        // 35. The counts are cleared last so that setting the start value is not counted.
        std::unique_ptr<KnobView> knob (juce::RangedAudioParameter& p, float start)
        {
            p.setValueNotifyingHost (start);
            auto k = std::make_unique<KnobView> (theme, p, "level");
            k->setSize (44, 57);
            processor.resetCounts();
            return k;
        }

        // A copy of the counts in the order begins, ends, changes, so { 1, 0, 0 } is a gesture
        // that is open and has sent nothing.
        Counts counts (juce::AudioProcessorParameter* p) const { return processor.counts (p); }

        ScopedReducedMotion motion { false };
        Theme theme;
        GestureProcessor processor;
    };
}

TEST_F (KitControl, KnobHitBands)
{
    auto k = knob (*processor.plain, 0.5f);
    struct Row { int x, y; bool hit; };
    // Pairs of points sit on both sides of the edges: x 3 is in and 2 is out, x 40 is in and 41 is
    // out, y 10 is in and 9 is out. The last two rows show the full width starting at y 46 and
    // ending before x 44 and y 57.
    const Row rows[] = {
        { 22, 29, true }, { 3, 10, true }, { 40, 47, true }, { 2, 20, false }, { 41, 20, false },
        { 22, 9, false }, { 22, 0, false }, { 22, 5, false },            // the label row does not reach the knob
        { 0, 46, true }, { 43, 56, true }, { 1, 50, true },             // the value text row spans the width
        { 44, 50, false }, { 22, 57, false }, { 0, 45, false },
    };
    for (const auto& r : rows)
        EXPECT_EQ (k->hitTest (r.x, r.y), r.hit) << r.x << "," << r.y;
}

TEST_F (KitControl, ClickOpensAndClosesOneGesture)
{
    auto k = knob (*processor.plain, 0.5f);
    Mouse m { *k };
    m.down (kCentre);
    EXPECT_TRUE (k->isDragging());
    // A press opens the gesture before any movement, and a click without movement must still close
    // it.
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 0, 0 }));
    m.up (kCentre);
    EXPECT_FALSE (k->isDragging());
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 0 }));
}

TEST_F (KitControl, DragsSetTheValueInsideOneGesture)
{
    // One pixel is worth 0.006, or 0.0012 with Shift. So 100 pixels down from 0.7 give 0.7 − 0.6 =
    // 0.1, and with Shift 0.7 − 0.12 = 0.58.
    struct Row { float start; float dy; bool shift; float expected; };
    const Row rows[] = {
        { 0.7f, 100.0f, false, 0.1f },      // 100 pixels down
        { 0.7f, 100.0f, true, 0.58f },      // with Shift, five times finer
        { 0.2f, -50.0f, false, 0.5f },      // up raises
        { 0.5f, 400.0f, false, 0.0f },      // clamped below
        { 0.5f, -400.0f, false, 1.0f },     // clamped above
        { 0.3f, 0.4f, false, 0.3f },        // less than a pixel does nothing
    };
    for (const auto& r : rows)
    {
        auto k = knob (*processor.plain, r.start);
        Mouse m { *k };
        m.down (kCentre);
        const auto mods = r.shift ? kShift : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // Two moves show that the value follows the distance from the press. Adding both offsets
        // up would give 150 pixels instead of 100. The 3 pixels sideways in the second move must
        // not count.
        m.drag (kCentre + juce::Point<float> (0.0f, r.dy * 0.5f), mods);
        m.drag (kCentre + juce::Point<float> (3.0f, r.dy), mods);
        EXPECT_NEAR (processor.plain->get(), r.expected, 1e-5f) << r.start << " by " << r.dy;
        EXPECT_EQ (counts (processor.plain).begins, 1);
        EXPECT_EQ (counts (processor.plain).ends, 0) << "still inside the gesture";
        m.up (kCentre + juce::Point<float> (3.0f, r.dy));
        EXPECT_EQ (counts (processor.plain).ends, 1);
        // Changes are expected exactly when the value ends somewhere else, so the row with 0.4
        // pixels sends none.
        EXPECT_EQ (counts (processor.plain).changes > 0, r.start != r.expected) << r.start << " by " << r.dy;
    }
}

TEST_F (KitControl, PressDragOutReleaseEndsTheGesture)
{
    auto k = knob (*processor.plain, 0.5f);
    Mouse m { *k };
    m.down (kCentre);
    // 100 pixels down ask for 0.5 − 0.6, which is clamped to 0. The large sideways distance has no
    // effect, and a single move event gives a single change.
    m.drag ({ 300.0f, 129.0f });   // far outside the knob
    m.up ({ 300.0f, 129.0f });
    EXPECT_NEAR (processor.plain->get(), 0.0f, 1e-6f);
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 1 }));
    EXPECT_FALSE (k->isDragging());
}

TEST_F (KitControl, TheParametersOwnSnappingApplies)
{
    auto k = knob (*processor.fx, 0.35f);
    Mouse m { *k };
    m.down (kCentre);
    m.drag (kCentre + juce::Point<float> (0.0f, -1.0f));   // 35.6 snaps to 36
    EXPECT_EQ (processor.fx->get(), 36.0f);
    // The unsnapped value has to be kept during the drag: 35 + 1.2 = 36.2 stays at 36, while
    // counting on from the snapped 36 would give 36.6 and so 37.
    m.drag (kCentre + juce::Point<float> (0.0f, -2.0f));   // 36.2 snaps back to 36
    EXPECT_EQ (processor.fx->get(), 36.0f);
    EXPECT_EQ (counts (processor.fx).changes, 1) << "nothing is sent when the value does not change";
    m.drag (kCentre + juce::Point<float> (0.0f, -3.0f));   // 36.8 snaps to 37
    EXPECT_EQ (processor.fx->get(), 37.0f);
    // The release is back at the press point, yet the value stays 37: letting go does not act as
    // another move.
    m.up (kCentre);
    EXPECT_EQ (counts (processor.fx), (Counts { 1, 1, 2 }));
}

TEST_F (KitControl, WheelStepsAreCompleteGestures)
{
    auto k = knob (*processor.plain, 0.5f);
    Mouse m { *k };
    m.wheel (0.5f);
    // A full wheel unit is worth 0.08, so 0.5 adds 0.04 and −0.25 takes off 0.02.
    EXPECT_NEAR (processor.plain->get(), 0.54f, 1e-6f);
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 1 }));
    m.wheel (-0.25f);
    EXPECT_NEAR (processor.plain->get(), 0.52f, 1e-6f);
    EXPECT_EQ (counts (processor.plain), (Counts { 2, 2, 2 }));

    processor.plain->setValueNotifyingHost (1.0f);
    // Cleared again because the value was just set from the test, and the next check is about the
    // wheel alone.
    processor.resetCounts();
    m.wheel (0.5f);
    EXPECT_EQ (counts (processor.plain), (Counts {})) << "at the top nothing changes and nothing is sent";

    // A wheel step during a drag would nest gestures: it is ignored.
    processor.plain->setValueNotifyingHost (0.5f);
    processor.resetCounts();
    m.down (kCentre);
    m.wheel (0.5f);
    m.up (kCentre);
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 0 }));
}

TEST_F (KitControl, DoubleClickResetEasesToTheDefaultIn17Ticks)
{
    auto k = knob (*processor.plain, 0.9f);   // default 0.25
    Mouse m { *k };
    m.doubleClick (kCentre);
    ASSERT_TRUE (k->isResetting());
    // The two presses each made an empty gesture; the reset holds a third one open.
    EXPECT_EQ (counts (processor.plain), (Counts { 3, 2, 0 }));

    float last = processor.plain->get();
    // After sixteen ticks the reset is still running, since it lasts 16.25 ticks. The seventeenth
    // passes the end and finishes it.
    for (int tick = 1; tick <= 16; ++tick)
    {
        k->timerCallback();
        const float v = processor.plain->get();
        ASSERT_TRUE (k->isResetting()) << tick;
        EXPECT_LT (v, last) << tick;
        // The expected curve slows down towards its end. At tick 1, t is about 0.062 and r cubed
        // about 0.827, so the value has gone from 0.9 to about 0.787.
        const float t = tick / 16.25f;
        const float r = 1.0f - t;
        EXPECT_NEAR (v, 0.9f + (0.25f - 0.9f) * (1.0f - r * r * r), 1e-5f) << tick;
        last = v;
    }
    // At tick 16 the remainder is a few millionths, still above the default. The last tick must
    // therefore set the default itself, which is why the next comparison can be exact.
    EXPECT_GT (processor.plain->get(), 0.25f);
    k->timerCallback();
    EXPECT_FALSE (k->isResetting());
    EXPECT_EQ (processor.plain->get(), 0.25f);
    EXPECT_EQ (counts (processor.plain).begins, 3);
    EXPECT_EQ (counts (processor.plain).ends, 3);
    // One change per tick, the final one included.
    EXPECT_EQ (counts (processor.plain).changes, 17);
    EXPECT_TRUE (k->animating()) << "the timer keeps running for the hover fade";
}

TEST_F (KitControl, ResetAtTheDefaultOrUnderReducedMotionIsImmediate)
{
    {
        auto k = knob (*processor.plain, 0.25f);
        k->resetToDefault();
        EXPECT_FALSE (k->isResetting());
        EXPECT_EQ (counts (processor.plain), (Counts {})) << "already there: no gesture at all";
    }
    {
        // Lives until the end of this block, so the case after it runs with motion again.
        ScopedReducedMotion reduced (true);
        auto k = knob (*processor.plain, 0.8f);
        k->resetToDefault();
        EXPECT_FALSE (k->isResetting());
        EXPECT_EQ (processor.plain->get(), 0.25f);
        // The jump is still wrapped in a gesture of its own, with one change inside.
        EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 1 }));
    }
    {
        // A reset asked for during a drag does nothing.
        auto k = knob (*processor.plain, 0.8f);
        Mouse m { *k };
        // The drag already holds a gesture open, and a reset would begin a second one within it.
        m.down (kCentre);
        k->resetToDefault();
        EXPECT_FALSE (k->isResetting());
        m.up (kCentre);
        EXPECT_EQ (processor.plain->get(), 0.8f);
    }
}

TEST_F (KitControl, APressDuringAResetEndsIt)
{
    auto k = knob (*processor.plain, 0.9f);
    k->resetToDefault();
    // Five ticks move the value well away from both 0.9 and 0.25, so a jump to either end would
    // show.
    for (int i = 0; i < 5; ++i)
        k->timerCallback();
    const float midway = processor.plain->get();
    ASSERT_TRUE (k->isResetting());
    EXPECT_EQ (counts (processor.plain).begins, 1);

    Mouse m { *k };
    m.down (kCentre);
    EXPECT_FALSE (k->isResetting());
    EXPECT_EQ (counts (processor.plain).ends, 1) << "the reset's gesture ended";
    EXPECT_EQ (counts (processor.plain).begins, 2) << "and the drag's began";
    // A tick after the press must not move the value, which shows that the easing has stopped and
    // is not merely hidden by the drag.
    k->timerCallback();
    EXPECT_EQ (processor.plain->get(), midway);
    m.up (kCentre);
    EXPECT_TRUE (processor.noOpenGesture());

    // A wheel step during a reset ends it too, then steps from where it stood.
    k->resetToDefault();
    k->timerCallback();
    // Read after the tick, because the wheel has to add its 0.04 to the value reached so far, not
    // to where the reset began or was heading.
    const float before = processor.plain->get();
    m.wheel (0.5f);
    EXPECT_FALSE (k->isResetting());
    EXPECT_NEAR (processor.plain->get(), before + 0.04f, 1e-6f);
    EXPECT_TRUE (processor.noOpenGesture());
}

TEST_F (KitControl, TypedEntry)
{
    // The parameter is named by a pointer to member and looked up in the fixture's processor.
    // Start is normalised, while expected is in the parameter's own units.
    struct Row { juce::AudioParameterFloat* GestureProcessor::* param; float start; const char* typed; bool escape; float expected; };
    const Row rows[] = {
        { &GestureProcessor::level, 0.5f, "-12", false, -12.0f },
        { &GestureProcessor::level, 0.5f, "  3.5 db ", false, 3.5f },
        { &GestureProcessor::level, 0.5f, "-99", false, -36.0f },        // clamped into the range
        { &GestureProcessor::fx, 0.35f, "60", false, 60.0f },
        { &GestureProcessor::fx, 0.35f, "60", true, 35.0f },             // Escape never changes the value
        { &GestureProcessor::fx, 0.35f, "", false, 35.0f },              // empty
        { &GestureProcessor::fx, 0.35f, "   ", false, 35.0f },           // blank
        { &GestureProcessor::fx, 0.35f, "abc", false, 35.0f },           // not a value
        { &GestureProcessor::fx, 0.35f, "db", false, 35.0f },
        { &GestureProcessor::fx, 0.35f, "-", false, 35.0f },
    };
    for (const auto& r : rows)
    {
        auto* p = processor.*(r.param);
        auto k = knob (*p, r.start);
        const float before = p->get();
        Mouse m { *k };
        m.doubleClick (kValueText);
        ASSERT_NE (k->textField(), nullptr) << "a double click on the value text opens the field";
        EXPECT_FALSE (k->isResetting());
        EXPECT_TRUE (k->isActive());
        EXPECT_EQ (k->textField()->getText(), p->getCurrentValueAsText());
        // The field covers the bottom 13 of the knob's 57 units, so it starts at 44.
        EXPECT_EQ (k->textField()->getBounds(), juce::Rectangle<int> (0, 44, 44, 13));
        // The double click that opened the field made gestures of its own. Clearing here leaves
        // just those of the commit.
        processor.resetCounts();

        k->textField()->setText (juce::String::fromUTF8 (r.typed));
        // The callbacks are called directly, as no key events are sent in this test.
        if (r.escape)
            k->textField()->onEscapeKey();
        else
            k->textField()->onReturnKey();
        // The condition is read as (escape or expected equals before), and in those cases the
        // value is held against what it was at the start.
        EXPECT_NEAR (p->get(), r.escape || r.expected == before ? before : r.expected, 1e-4f) << r.typed;
        const bool changed = p->get() != before;
        // Rejected or cancelled text must not even open a gesture, while accepted text sends one
        // change inside one.
        EXPECT_EQ (counts (p), changed ? (Counts { 1, 1, 1 }) : (Counts {})) << r.typed;

        // A second close (focus loss right after Return) does nothing more.
        k->textField()->onFocusLost();
        EXPECT_EQ (counts (p).begins, changed ? 1 : 0);

        ASSERT_NE (k->textField(), nullptr) << "the field is deleted later, not inside its own callback";
        kittest::deliverAsyncCalls();
        EXPECT_EQ (k->textField(), nullptr);
    }
}

TEST_F (KitControl, TypedEntryOfAChoice)
{
    auto k = knob (*processor.density, processor.density->convertTo0to1 (3.0f));
    // The entries run in turn on the same knob, so the expected index depends on the one before:
    // "6x" chooses index 5, "banana" and "9x" match no choice and leave it at 5, and "1x" moves it
    // to 0.
    for (auto [typed, expected] : { std::pair<const char*, int> { "6x", 5 }, { "banana", 5 }, { "9x", 5 }, { "1x", 0 } })
    {
        k->beginTyping();
        k->textField()->setText (typed);
        k->textField()->onReturnKey();
        EXPECT_EQ (processor.density->getIndex(), expected) << typed;
        // Clears the closed field away before the next round opens a new one.
        kittest::deliverAsyncCalls();
    }
}

TEST_F (KitControl, DestroyingAKnobWithItsFieldOpenIsSafe)
{
    auto k = knob (*processor.fx, 0.35f);
    k->beginTyping();
    k->textField()->setText ("80");
    k.reset();
    // A queued call that still pointed to the destroyed knob would run here.
    kittest::deliverAsyncCalls();
    EXPECT_EQ (processor.fx->get(), 35.0f) << "closing the window does not commit";

    // Closed by Return, then destroyed before the field's deletion runs.
    k = knob (*processor.fx, 0.35f);
    k->beginTyping();
    k->textField()->setText ("80");
    // Return commits 80 at once and leaves the field's deletion queued, so the knob then goes away
    // with that call still waiting.
    k->textField()->onReturnKey();
    k.reset();
    kittest::deliverAsyncCalls();
    EXPECT_EQ (processor.fx->get(), 80.0f);

    // Destroyed in the middle of a drag or a reset: no gesture is left open.
    k = knob (*processor.fx, 0.35f);
    Mouse m { *k };
    m.down (kCentre);
    // The drag gets no release, so destroying the knob has to end the gesture itself. A host would
    // otherwise keep treating the parameter as being held.
    k.reset();
    EXPECT_TRUE (processor.noOpenGesture());
    k = knob (*processor.fx, 0.9f);
    k->resetToDefault();
    k->timerCallback();
    k.reset();
    EXPECT_TRUE (processor.noOpenGesture());
}

TEST_F (KitControl, ReopeningTheFieldBeforeTheOldOneIsGoneKeepsTheNewOne)
{
    auto k = knob (*processor.fx, 0.35f);
    k->beginTyping();
    // Escape leaves the first field waiting for deletion. The second is opened before that runs,
    // and the deferred call has to remove the first without touching the second.
    k->textField()->onEscapeKey();
    k->beginTyping();
    auto* second = k->textField();
    kittest::deliverAsyncCalls();
    EXPECT_EQ (k->textField(), second);
}

TEST_F (KitControl, HoverFadesInAndOut)
{
    auto k = knob (*processor.plain, 0.5f);
    std::vector<bool> told;
    // Records each notification, so the final comparison also shows that the fade ticks send none
    // of their own.
    k->onActive = [&] (bool a) { told.push_back (a); };
    Mouse m { *k };
    m.enter();
    EXPECT_TRUE (k->isActive());
    ASSERT_TRUE (k->animating());
    for (int tick = 1; tick <= 6; ++tick)
    {
        k->timerCallback();
        // One tick adds about 0.178. Five ticks give 0.889, and the sixth would give 1.067, which
        // is capped at 1.
        EXPECT_NEAR (k->getHoverAmount(), std::min (1.0f, tick * 8.0f / 45.0f), 1e-5f) << tick;
    }
    EXPECT_EQ (k->getHoverAmount(), 1.0f);
    EXPECT_FALSE (k->animating());
    m.exit();
    EXPECT_FALSE (k->isActive());
    for (int tick = 0; tick < 6; ++tick)
        k->timerCallback();
    EXPECT_EQ (k->getHoverAmount(), 0.0f);
    EXPECT_EQ (told, (std::vector<bool> { true, false }));

    ScopedReducedMotion reduced (true);
    m.enter();
    k->timerCallback();
    EXPECT_EQ (k->getHoverAmount(), 1.0f) << "snaps under reduced motion";
}

TEST_F (KitControl, InterceptedPressesDoNotDrag)
{
    auto k = knob (*processor.plain, 0.5f);
    int intercepted = 0;
    // Returning true claims the press, and the knob then opens no gesture. The single press and
    // the two of the double click make the 3 expected below.
    k->interceptPress = [&] (const juce::MouseEvent&) { ++intercepted; return true; };
    Mouse m { *k };
    m.down (kCentre);
    m.drag (kCentre + juce::Point<float> (0.0f, 50.0f));
    m.up (kCentre);
    m.doubleClick (kCentre);
    EXPECT_EQ (processor.plain->get(), 0.5f);
    EXPECT_EQ (counts (processor.plain), (Counts {}));
    EXPECT_FALSE (k->isResetting());

    // A press on the value text is never offered to the interceptor.
    m.down (kValueText);
    m.up (kValueText);
    EXPECT_EQ (intercepted, 3);
    // The click on the value text is handled by the knob itself and gives an ordinary empty
    // gesture.
    EXPECT_EQ (counts (processor.plain), (Counts { 1, 1, 0 }));
}

TEST_F (KitControl, AccentIndexIsClamped)
{
    auto k = knob (*processor.plain, 0.6f);
    struct Row { int given, used; };
    // Usable accents run from 0 to 4: 5 and 99 come down to 4, and −3 goes up to 0.
    for (const auto& r : { Row { 0, 0 }, Row { 1, 1 }, Row { 4, 4 }, Row { 5, 4 }, Row { 99, 4 }, Row { -3, 0 } })
    {
        // Copied into the function because the knob keeps it, while r refers to a row that is gone
        // once the loop ends.
        k->accentIndex = [g = r.given] { return g; };
        k->modulation = [] { return 0.9f; };
        EXPECT_EQ (k->currentAccent(), r.used) << r.given;
        juce::Image img (juce::Image::ARGB, 44, 57, true);
        juce::Graphics g (img);
        k->paintEntireComponent (g, false);   // must not read past the accent tables
    }
    // With no function set, the knob falls back to accent 0.
    k->accentIndex = nullptr;
    EXPECT_EQ (k->currentAccent(), 0);
}

TEST_F (KitControl, TextReadsAsValue)
{
    struct Row { const char* text; bool reads; };
    // The text has to begin with a number, and whatever follows is accepted. A sign or a point
    // needs a digit after it, so "-.5" reads and "+." does not.
    for (const auto& r : { Row { "12", true }, Row { "-3.5 db", true }, Row { "+6 drive", true }, Row { ".5", true },
                           Row { "-.5", true }, Row { "abc", false }, Row { "", false }, Row { "-", false },
                           Row { "db 3", false }, Row { "nan", false }, Row { "+.", false } })
        EXPECT_EQ (KnobView::textReadsAsValue (*processor.level, r.text), r.reads) << r.text;
    // A choice is read by the text of its options: "low" is one, whereas the index "0" is not.
    EXPECT_TRUE (KnobView::textReadsAsValue (*processor.quality, "low"));
    EXPECT_FALSE (KnobView::textReadsAsValue (*processor.quality, "0"));
}

// Adds a SegView builder and a clock under the test's control to the knob fixture, and inherits
// its theme, processor and counts.
class KitSeg : public KitControl
{
protected:
    std::unique_ptr<SegView> make (juce::AudioParameterChoice& p, int index, juce::String label = "quality")
    {
        p.setValueNotifyingHost (p.convertTo0to1 ((float) index));
        auto s = std::make_unique<SegView> (theme, p, label, p.choices);
        // The caption row takes 14 units, so the bar is 30 high with a label or without.
        s->setSize (80, label.isEmpty() ? 30 : 44);
        s->millisecondCounter = [this] { return now; };
        processor.resetCounts();
        return s;
    }

    // The picture is thrown away. Painting matters because it is when the view takes notice of a
    // changed parameter.
    void paint (SegView& s)
    {
        juce::Image img (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (img);
        s.paintEntireComponent (g, false);
    }

    // In milliseconds. It moves when a test adds to it, so wheel spacing does not depend on how
    // fast the test runs.
    juce::uint32 now = 50000;
};

TEST_F (KitSeg, ClicksChooseASegment)
{
    auto s = make (*processor.quality, 1);
    Mouse m { *s };
    // Two segments share the 80 units, so x 10 falls in the first and x 79, the last unit, in the
    // second.
    m.click ({ 10.0f, 30.0f });
    EXPECT_EQ (processor.quality->getIndex(), 0);
    EXPECT_EQ (counts (processor.quality), (Counts { 1, 1, 1 }));
    m.click ({ 15.0f, 30.0f });
    EXPECT_EQ (counts (processor.quality), (Counts { 1, 1, 1 })) << "the chosen segment again sends nothing";
    m.click ({ 79.0f, 43.0f });
    EXPECT_EQ (processor.quality->getIndex(), 1);

    // Outside the bar: the caption row, below it, beside it.
    processor.resetCounts();
    // The bar's edges are tested closely: y 13.9 is still caption, while y 44 and x 80 are just
    // past the end.
    for (juce::Point<float> p : { juce::Point<float> (10.0f, 5.0f), { 10.0f, 13.9f }, { 10.0f, 44.0f }, { -1.0f, 30.0f }, { 80.0f, 30.0f } })
    {
        m.click (p);
        EXPECT_EQ (processor.quality->getIndex(), 1) << p.toString();
    }
    EXPECT_EQ (counts (processor.quality), (Counts {}));

    // Without a label the bar fills the view.
    auto bare = make (*processor.quality, 1, {});
    Mouse b { *bare };
    // With a label, y 2 would be in the caption row and choose nothing.
    b.click ({ 10.0f, 2.0f });
    EXPECT_EQ (processor.quality->getIndex(), 0);
}

TEST_F (KitSeg, BlockedSegmentsAreSkipped)
{
    auto s = make (*processor.density, 3, {});
    s->isBlocked = [] (int k) { return k == 4 || k == 5 || k == 0; };
    Mouse m { *s };
    // Eight segments of 10 units each, so x 45 is in the one with index 4, which is blocked.
    m.click ({ 45.0f, 15.0f });   // segment 4
    EXPECT_EQ (processor.density->getIndex(), 3);
    EXPECT_EQ (counts (processor.density), (Counts {}));

    m.wheel (1.0f);
    EXPECT_EQ (processor.density->getIndex(), 6) << "4 and 5 are stepped over";
    // More than the 180 ms the view wants between wheel steps. Without it the next step would be
    // ignored for being too early, not because of blocking.
    now += 200;
    m.wheel (-1.0f);
    EXPECT_EQ (processor.density->getIndex(), 3);
    now += 200;
    m.wheel (-1.0f);
    now += 200;
    m.wheel (-1.0f);
    EXPECT_EQ (processor.density->getIndex(), 1);
    now += 200;
    m.wheel (-1.0f);
    EXPECT_EQ (processor.density->getIndex(), 1) << "0 is blocked and there is nothing below it";
    EXPECT_TRUE (processor.noOpenGesture());
}

TEST_F (KitSeg, WheelStepsAreSpacedBy180Ms)
{
    // The limit is inclusive: a gap of 179 gives one step and 180 gives two.
    struct Row { juce::uint32 gap; int steps; };
    for (const auto& r : { Row { 100, 1 }, Row { 179, 1 }, Row { 180, 2 }, Row { 200, 2 } })
    {
        auto s = make (*processor.density, 2, {});
        Mouse m { *s };
        m.wheel (0.5f);
        now += r.gap;
        m.wheel (0.5f);
        EXPECT_EQ (processor.density->getIndex(), 2 + r.steps) << r.gap;
        // An ignored step leaves no trace, so begins, ends and changes all equal the number of
        // steps taken.
        EXPECT_EQ (counts (processor.density), (Counts { r.steps, r.steps, r.steps })) << r.gap;
        now += 1000;
    }

    auto s = make (*processor.density, 7, {});
    Mouse m { *s };
    m.wheel (0.01f);
    // This is the telling movement: the one before it points past the last segment and could not
    // move anything, but an accepted downward step would give 6.
    m.wheel (-0.019f);
    EXPECT_EQ (processor.density->getIndex(), 7) << "tiny wheel movements are ignored";
    m.wheel (1.0f);
    EXPECT_EQ (processor.density->getIndex(), 7) << "nothing above the last";
    now += 200;
    m.wheel (-1.0f);
    EXPECT_EQ (processor.density->getIndex(), 6);
}

TEST_F (KitSeg, TheBlockSlidesToTheChoice)
{
    auto s = make (*processor.density, 2, {});
    // The first paint places the block on the choice straight away, with no slide.
    paint (*s);
    EXPECT_EQ (s->getHighlight(), 2.0f);
    EXPECT_FALSE (s->animating());

    processor.density->setValueNotifyingHost (processor.density->convertTo0to1 (3.0f));   // as host automation would
    paint (*s);
    ASSERT_TRUE (s->animating());
    int ticks = 0;
    // The bound of 100 makes an animation that never ends fail the test instead of hanging it.
    while (s->animating() && ticks < 100)
    {
        s->timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 9) << "one segment in about 140 ms";
    EXPECT_EQ (s->getHighlight(), 3.0f);

    ScopedReducedMotion reduced (true);
    processor.density->setValueNotifyingHost (processor.density->convertTo0to1 (7.0f));
    paint (*s);
    // Under reduced motion one tick covers all four segments from 3 to 7.
    s->timerCallback();
    EXPECT_EQ (s->getHighlight(), 7.0f);
    EXPECT_FALSE (s->animating());
}

TEST_F (KitSeg, IndexOverrideIsShownAndSteppedFrom)
{
    auto s = make (*processor.density, 2, {});
    int shown = 6;
    // The override shows 6 while the parameter is at 2. The wheel has to step from what is shown,
    // giving 7; stepping from the parameter would give 3.
    s->indexOverride = [&] { return shown; };
    EXPECT_EQ (s->currentIndex(), 6);
    Mouse m { *s };
    m.wheel (1.0f);
    EXPECT_EQ (processor.density->getIndex(), 7);
    // A negative override means there is none, so the index comes from the parameter again, now 7.
    shown = -1;
    EXPECT_EQ (s->currentIndex(), 7);
}
