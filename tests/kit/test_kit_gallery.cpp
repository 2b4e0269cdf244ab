/*
 * Paints the kit's drawing functions, look-and-feel elements and widgets into one image, light
 * palette on the left and dark on the right, saves it as a PNG, then counts pixels near known
 * palette colours. For each column the test switches the shared theme, refreshes the look-and-feel
 * and moves the origin, then paintColumn fills the upper part and paintWidgets the lower. Both
 * columns share one theme and one parameter processor, so paintWidgets sets the parameter values
 * anew. Widgets are painted straight into the context without a window, and their timer callbacks
 * are called by hand.
 */
#include "test_kit_support.h"

#include "kit/KitLookAndFeel.h"
#include "kit/KnobView.h"
#include "kit/Panel.h"
#include "kit/Riso.h"
#include "kit/SegView.h"
#include "kit/SignatureView.h"
#include "kit/SmallButton.h"
#include "kit/Theme.h"
#include "kit/TitleView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ombry::ui;

namespace
{
    // Sizes are in drawing units for one column. With the scale of 2, the two columns make an
    // image of 1200 by 1340 pixels.
    constexpr int kColumnWidth = 300;
    constexpr int kHeight = 670;
    constexpr float kScale = 2.0f;

    // Leaves its own colour and font set on the context, so callers set theirs again before
    // drawing more text. The final false means that text wider than 140 units is cut without an
    // ellipsis.
    void caption (juce::Graphics& g, const Theme& t, const juce::String& text, float x, float y)
    {
        g.setColour (t.palette.muted);
        g.setFont (t.font (7.0f));
        g.drawText (text, juce::Rectangle<float> (x, y, 140.0f, 9.0f), juce::Justification::centredLeft, false);
    }

    // Draws in column coordinates, with x from 0 to 300. The theme must already hold the wanted
    // palette and the look-and-feel must have been refreshed for it, as neither is done here.
    void paintColumn (juce::Graphics& g, Theme& theme, KitLookAndFeel& laf)
    {
        const auto& p = theme.palette;

        // Paper, grain and dot screen, as the editor's background uses them.
        g.setColour (p.paper);
        g.fillRect (0, 0, kColumnWidth, kHeight);
        riso::fillDots (g, { 0.0f, 0.0f, (float) kColumnWidth, (float) kHeight }, p.dots, 2.4f, 0.5f);
        {
            juce::Graphics::ScopedSaveState s (g);
            // The tile is scaled by 0.5 and the context by 2, so one tile pixel lands on one image
            // pixel.
            g.setFillType (juce::FillType (riso::grainTile (p.light), juce::AffineTransform::scale (0.5f)));
            g.fillRect (0, 0, kColumnWidth, kHeight);
        }

        // Title and body text in both fonts.
        g.setColour (p.shadow.withAlpha ((juce::uint8) (p.light ? 0xBF : 0x99)));
        g.setFont (theme.titleFont (20.8f));
        g.drawText ("veltrane", juce::Rectangle<float> (10.9f, 6.7f, 150.0f, 24.0f), juce::Justification::centredLeft, false);
        g.setColour (p.ink);
        g.drawText ("veltrane", juce::Rectangle<float> (10.0f, 6.0f, 150.0f, 24.0f), juce::Justification::centredLeft, false);
        g.setColour (p.muted);
        g.setFont (theme.titleFont (11.7f));
        g.drawText ("ombry", juce::Rectangle<float> (180.0f, 6.0f, 110.0f, 24.0f), juce::Justification::centredRight, false);

        g.setColour (p.text);
        g.setFont (theme.font (10.89f));
        // The literal is split before the 5 because a hex escape takes in all hex digits that
        // follow it, and 5 is one. fromUTF8 is needed because the bytes are not plain ASCII.
        g.drawText (juce::String::fromUTF8 ("c\xe2\x99\xaf e\xe2\x99\xad f\xe2\x99\xaf a\xe2\x99\xad b\xe2\x99\xad  minor 7 \xe2\x99\xad" "5  0123456789"),
                    juce::Rectangle<float> (10.0f, 30.0f, 280.0f, 12.0f), juce::Justification::centredLeft, false);
        g.setColour (p.label);
        g.setFont (theme.font (8.47f));
        g.drawText ("level  density  fx  quality  low  high  update available", juce::Rectangle<float> (10.0f, 42.0f, 280.0f, 10.0f),
                    juce::Justification::centredLeft, false);

        // Rough strokes.
        caption (g, theme, "strokeRough", 10, 54);
        // One path holds a rounded rectangle, an ellipse and an open curve, so a single call
        // strokes closed and open outlines together.
        juce::Path shapes;
        shapes.addRoundedRectangle (10.5f, 64.5f, 60.0f, 30.0f, 3.0f);
        shapes.addEllipse (80.5f, 64.5f, 30.0f, 30.0f);
        shapes.startNewSubPath (120.0f, 94.0f);
        shapes.cubicTo (140.0f, 50.0f, 160.0f, 110.0f, 190.0f, 64.0f);
        riso::strokeRough (g, shapes, p.keyInk, 1.0f);
        juce::Path thick;
        thick.startNewSubPath (200.0f, 70.0f);
        thick.lineTo (290.0f, 90.0f);
        riso::strokeRough (g, thick, p.teal, 2.4f);

        // Boxes.
        caption (g, theme, "box: plain, selected", 10, 100);
        riso::box (g, { 10.0f, 110.0f, 60.0f, 18.0f }, p, false, 1.5f);
        riso::box (g, { 80.0f, 110.0f, 60.0f, 18.0f }, p, true, 1.5f);
        riso::box (g, { 150.0f, 110.0f, 18.0f, 18.0f }, p, true, 9.0f);

        // Look-and-feel text buttons: idle, hovered, pressed, toggled.
        caption (g, theme, "text buttons", 10, 132);
        const char* names[] = { "idle", "over", "down", "on" };
        for (int i = 0; i < 4; ++i)
        {
            // The button is never shown. Hover and press are passed to the look-and-feel as
            // arguments, while the toggled state is read from the button, so it has to be set
            // here.
            juce::TextButton b (names[i]);
            b.setSize (56, 20);
            b.setToggleState (i == 3, juce::dontSendNotification);
            juce::Graphics::ScopedSaveState s (g);
            // A button is 56 wide and the step is 64, leaving gaps of 8. The last one starts at 10
            // + 3 × 64 = 202 and ends at 258.
            g.setOrigin (10 + i * 64, 142);
            laf.drawButtonBackground (g, b, p.controlFill, i == 1, i == 2);
            laf.drawButtonText (g, b, i == 1, i == 2);
        }

        // Text fields: enabled, disabled.
        caption (g, theme, "text fields: enabled, disabled", 10, 166);
        for (int i = 0; i < 2; ++i)
        {
            // The editor itself is not painted. It is there to give the outline code its enabled
            // state, so the fill and the text are drawn by hand around that call.
            juce::TextEditor field;
            field.setSize (80, 16);
            field.setEnabled (i == 0);
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (10 + i * 90, 176);
            g.setColour (p.controlFill);
            g.fillRect (0, 0, 80, 16);
            laf.drawTextEditorOutline (g, 80, 16, field);
            g.setColour (p.controlText);
            g.setFont (theme.font (8.47f));
            g.drawText (i == 0 ? "0.0 db" : "disabled", juce::Rectangle<int> (0, 0, 80, 16), juce::Justification::centred, false);
        }

        // Tooltip and corner resizer.
        caption (g, theme, "tooltip, resizer", 190, 166);
        {
            juce::Graphics::ScopedSaveState s (g);
            // Look-and-feel methods draw from (0, 0), so the origin moves to the target and the
            // saved state brings it back.
            g.setOrigin (190, 176);
            laf.drawTooltip (g, "click to sing", 80, 20);
        }
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (276, 176);
            laf.drawCornerResizer (g, 16, 16, false, false);
        }

        // A popup menu: background, section header, rows, separator.
        caption (g, theme, "menu", 10, 198);
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (10, 208);
            const int w = 150;
            // Rows are stacked by hand: the header ends at 20, three rows reach 80, the separator
            // takes 8, and three more rows end at 148, inside the height of 150.
            laf.drawPopupMenuBackground (g, w, 150);
            laf.drawPopupMenuSectionHeader (g, { 0, 4, w, 16 }, "tonic");
            // The five flags are separator, active, highlighted, ticked and has submenu, in that
            // order. The rows below vary them to cover the different looks.
            laf.drawPopupMenuItem (g, { 0, 20, w, 20 }, false, true, false, false, false, "c", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 40, w, 20 }, false, true, false, true, false,
                                   juce::String::fromUTF8 ("c\xe2\x99\xaf"), {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 60, w, 20 }, false, true, true, true, false, "d, highlighted", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 80, w, 8 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 88, w, 20 }, false, false, false, false, false, "inactive", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 108, w, 20 }, false, true, false, false, true, "submenu", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 128, w, 20 }, false, true, true, false, true, "lit submenu", "ctrl s", nullptr, nullptr);
        }

        // Dot screens of several sizes, and the raw grain.
        caption (g, theme, "fillDots, grain", 170, 198);
        riso::fillDots (g, { 170.0f, 208.0f, 50.0f, 40.0f }, p.keyInk, 2.4f, 0.5f);
        riso::fillDots (g, { 230.0f, 208.0f, 60.0f, 40.0f }, p.teal, 4.0f, 1.2f);
        {
            juce::Graphics::ScopedSaveState s (g);
            // drawImageAt paints the whole tile at its own size, so the clip keeps it within the
            // 120 by 60 swatch.
            g.reduceClipRegion (170, 256, 120, 60);
            g.setColour (p.panel);
            g.fillRect (170, 256, 120, 60);
            // Unlike the background, the tile is not halved here, so one tile pixel covers 2 by 2
            // image pixels.
            g.drawImageAt (riso::grainTile (p.light), 170, 256);
        }

        // An alert box as drawAlertBox paints it (a real alert window would need a desktop window).
        caption (g, theme, "alert box", 170, 320);
        {
            juce::AttributedString text;
            text.append ("are you sure you want to start over?", theme.font (10.0f), p.text);
            text.setWordWrap (juce::AttributedString::byWord);
            juce::TextLayout layout;
            // The layout width is the box's 120 less a margin of 8 on both sides. The drawing area
            // below uses the same margins: 60 − 16 = 44 high.
            layout.createLayout (text, 104.0f);
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (170, 330);
            riso::menuBackground (g, 120, 60, p);
            g.setColour (p.text);
            layout.draw (g, { 8.0f, 8.0f, 104.0f, 44.0f });
        }
    }
}

namespace
{
    // Paints a component with its children and no parent. The component's own position plays no
    // part, but its size must have been set before.
    void paintAt (juce::Graphics& g, juce::Component& c, int x, int y)
    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (x, y);
        c.paintEntireComponent (g, false);
    }

    // Stands in for a running timer: n calls give the same animation state on each run, whatever
    // the machine's speed.
    void settle (juce::Component&, std::function<void()> tick, int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    // The widgets, at rest and in use.
    void paintWidgets (juce::Graphics& g, Theme& theme, kittest::GestureProcessor& processor)
    {
        // The alert box above ends at 390. The card starts at 400 and ends at 658, within the
        // column's 670.
        const int top = 400;

        // The card is painted first because the widgets that follow lie on top of it.
        Panel card (&theme, "sound palette");
        card.setSize (280, 258);
        paintAt (g, card, 10, top);

        TitleView title ({}, &theme, "veltrane");
        title.setSize (120, 24);
        paintAt (g, title, 150, top + 4);
        SignatureView signature ({}, &theme);
        signature.setSize (40, 16);
        paintAt (g, signature, 244, top + 8);

        caption (g, theme, "small buttons: idle, hover, pressed, on, on and hover, left", 18, (float) top + 26);
        // The states are written straight into the button's fields, so no mouse events or
        // animation ticks are needed to reach them.
        struct ButtonState { const char* text; bool hover, pressed, selected; float press; bool left; };
        const ButtonState buttons[] = {
            { "map", false, false, false, 0.0f, false }, { "map", true, false, false, 0.0f, false },
            { "map", true, true, false, 1.0f, false }, { "pause", false, false, true, 0.0f, false },
            { "pause", true, false, true, 0.0f, false }, { "export midi", false, false, false, 0.0f, true },
        };
        int bx = 18;
        for (const auto& s : buttons)
        {
            SmallButton b (theme, s.text);
            b.setSize (s.left ? 64 : 38, 16);
            b.hover = s.hover;
            b.pressed = s.pressed;
            b.selected = s.selected;
            b.press = s.press;
            if (s.left)
                b.justification = juce::Justification::centredLeft;
            paintAt (g, b, bx, top + 36);
            // Five buttons of 38 with gaps of 4 put the last one at 18 + 5 × 42 = 228, and its 64
            // units end at 292.
            bx += b.getWidth() + 4;
        }

        caption (g, theme, "knobs: rest, hover, accents 1-4, typing, resetting", 18, (float) top + 58);
        processor.plain->setValueNotifyingHost (0.62f);
        const int kx = 24;
        // State 0 is at rest, 1 hovered, 2 to 5 show accents 1 to 4, 6 has the text field open and
        // 7 is in the middle of a reset. A new knob is built for each, so nothing carries over.
        for (int state = 0; state < 8; ++state)
        {
            KnobView knob (theme, *processor.plain, state < 2 ? "level" : (state < 6 ? "fx" : "density"));
            knob.setSize (44, 57);
            kittest::Mouse m (knob);
            if (state >= 1)
            {
                m.enter();
                // Hover grows by 8/45 a tick and is full after six, so eight ticks are enough to
                // show it complete.
                settle (knob, [&] { knob.timerCallback(); }, 8);
            }
            if (state >= 2 && state <= 5)
            {
                const int accent = state - 1;
                // Captured by value because accent goes out of scope before paintAt runs, and the
                // knob still holds the function then.
                knob.accentIndex = [accent] { return accent; };
                knob.modulation = [] { return 0.85f; };
            }
            if (state == 6)
                knob.beginTyping();
            if (state == 7)
            {
                knob.resetToDefault();
                // Six ticks of the easing towards 0.25 bring 0.62 to about 0.34, so the knob is
                // caught on its way.
                settle (knob, [&] { knob.timerCallback(); }, 6);
            }
            // Four knobs to a row: state 6 falls in column 2 of row 1, at x = 24 + 128 = 152.
            paintAt (g, knob, kx + (state % 4) * 64, top + 68 + (state / 4) * 62);
            if (state == 7)
            {
                // Runs the remaining ticks so that the reset ends, and its gesture closes, before
                // the knob is destroyed.
                while (knob.isResetting())
                    knob.timerCallback();
            }
            // The reset leaves the parameter at its default, so the value is put back.
            processor.plain->setValueNotifyingHost (0.62f);
        }
        kittest::deliverAsyncCalls();

        caption (g, theme, "segmented choices: labelled, blocked, sliding", 18, (float) top + 190);
        processor.quality->setValueNotifyingHost (1.0f);
        SegView quality (theme, *processor.quality, "quality", processor.quality->choices);
        quality.setSize (80, 44);
        paintAt (g, quality, 18, top + 198);

        // Setting a parameter takes a value from 0 to 1, so the choice index is converted first.
        processor.density->setValueNotifyingHost (processor.density->convertTo0to1 (2.0f));
        SegView density (theme, *processor.density, {}, processor.density->choices);
        density.isBlocked = [] (int k) { return k >= 6; };
        density.setSize (170, 22);
        paintAt (g, density, 108, top + 198);

        SegView sliding (theme, *processor.density, {}, processor.density->choices);
        sliding.setSize (170, 22);
        // The view learns of a new choice when it is painted. The first paint sets the block at 2,
        // the second sees 5 and starts the slide. Both go to a scratch image so that they leave no
        // marks in the gallery.
        juce::Image scratch (juce::Image::ARGB, 170, 22, true);
        {
            juce::Graphics sg (scratch);
            sliding.paintEntireComponent (sg, false);
        }
        // The view above shares this parameter but has already been painted, so its picture keeps
        // choice 2.
        processor.density->setValueNotifyingHost (processor.density->convertTo0to1 (5.0f));
        {
            juce::Graphics sg (scratch);
            sliding.paintEntireComponent (sg, false);
        }
        settle (sliding, [&] { sliding.timerCallback(); }, 13);
        paintAt (g, sliding, 108, top + 222);
    }
}

// Paints every drawing function and look-and-feel element in both palettes
// into kit-gallery.png in the build folder, for people to look at.
TEST (KitGallery, PaintsBothPalettes)
{
    // Removed before initialise, so that settings saved by an earlier run are not there to be
    // found.
    Theme::settingsFile().deleteFile();
    Theme theme;
    theme.initialise();
    KitLookAndFeel laf (theme);
    kittest::GestureProcessor processor;
    // Under reduced motion hover snaps and a reset finishes at once, so no state midway could be
    // painted.
    kittest::ScopedReducedMotion motion (false);

    juce::Image image (juce::Image::ARGB, (int) (2 * kColumnWidth * kScale), (int) (kHeight * kScale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (kScale));
        for (int column = 0; column < 2; ++column)
        {
            theme.setLight (column == 0);
            // Must follow setLight, so that the look-and-feel is refreshed with the palette just
            // chosen.
            laf.refresh();
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (column * kColumnWidth, 0);
            // Keeps a column from painting into its neighbour, which would upset the pixel counts
            // below.
            g.reduceClipRegion (0, 0, kColumnWidth, kHeight);
            paintColumn (g, theme, laf);
            paintWidgets (g, theme, processor);
        }
    }

    const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile ("kit-gallery.png");
    // A FileOutputStream writes after the existing content, so an old picture has to go first.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    Theme::settingsFile().deleteFile();

    // Pixel probes: each column is mostly its own paper and carries its own ink, teal and
    // pink, never the other mode's.
    const auto near = [] (juce::Colour a, juce::uint32 b, int tolerance)
    {
        const juce::Colour c (b);
        return std::abs (a.getRed() - c.getRed()) <= tolerance && std::abs (a.getGreen() - c.getGreen()) <= tolerance
               && std::abs (a.getBlue() - c.getBlue()) <= tolerance;
    };
    struct Probe { const char* what; juce::uint32 light, dark; int tolerance; double least; };
    const Probe probes[] = {
        { "paper", 0xFFECE5D6, 0xFF121012, 14, 0.15 },
        { "key ink", 0xFF24263A, 0xFFECE6D8, 6, 0.002 },
        { "teal", 0xFF00838A, 0xFF3EC4B6, 6, 0.002 },
        { "pink", 0xFFFF4FA3, 0xFFFF6DB4, 6, 0.0005 },
    };
    // 600 × 1340 = 804000 pixels. A share of 0.15 then asks for 120600 pixels of paper, and 0.0005
    // for 402 of pink.
    const int columnPixels = (int) (kColumnWidth * kScale) * image.getHeight();
    for (const auto& probe : probes)
        for (int column = 0; column < 2; ++column)
        {
            int own = 0, other = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < (int) (kColumnWidth * kScale); ++x)
                {
                    const auto c = image.getPixelAt (column * (int) (kColumnWidth * kScale) + x, y);
                    own += near (c, column == 0 ? probe.light : probe.dark, probe.tolerance) ? 1 : 0;
                    other += near (c, column == 0 ? probe.dark : probe.light, probe.tolerance) ? 1 : 0;
                }
            const char* mode = column == 0 ? "light" : "dark";
            EXPECT_GE (own, probe.least * columnPixels) << probe.what << " in the " << mode << " column";
            // (Dark ink is nearly light paper, so only the light column is checked for it.)
            if (std::string (probe.what) == "paper" && column == 0)
            {
                // Light mode's key ink is not mistaken for dark paper: its red differs by 0x24 −
                // 0x12 = 18, more than the tolerance of 14.
                EXPECT_LT (other, 0.01 * columnPixels) << "the other mode's paper in the " << mode << " column";
            }
        }
}
