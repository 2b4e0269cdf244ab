/*
 * Checks that the theme's fonts can draw the window's texts. The main helper lays out a text,
 * takes the outline of each character and compares it with the outline of a character the fonts
 * lack, so a missing glyph is caught even though JUCE still draws something for it. The tests run
 * that helper over the texts, printable ASCII and the music signs, then check names, heights,
 * digit widths and the fallback without embedded fonts. The last test writes both fonts to image
 * files and measures where the ink of each line starts and ends.
 */
#include "kit/Theme.h"

#include <gtest/gtest.h>

using ombry::ui::Theme;

namespace
{
    // The texts the plug-in shows, sharps and flats included. JUCE draws a
    // character the font lacks as the font's .notdef box, so every character
    // must be in the embedded fonts themselves.
    const char* const kUiTexts[] = {
        "c", "c\xe2\x99\xaf", "d", "e\xe2\x99\xad", "e", "f", "f\xe2\x99\xaf", "g", "a\xe2\x99\xad", "a",
        "b\xe2\x99\xad", "b", "minor 7 \xe2\x99\xad" "5", "lyd", "ion", "mix", "dori", "aeol", "phry", "loc",
        "veltrane", "ombry", "ombry, open the palette", "click to edit the colours", "update available",
        "a new version is in your downloads at ", "click to switch light and dark", ", switch light or dark",
        "level", "density", "fx", "quality", "low", "high", "map", "menu", "pause", "paused", "home", "found",
        "found 0", "nothing kept yet", "3 of 12", "the things you have kept", "fly back to where you found it",
        "travel", "close", "previous", "next", "the next one", "the one before", "export midi", "preview",
        "save mid", "save file", "drag to a track", "drag this onto a midi track", "one track", "a track per layer",
        "how far back", "1 min", "5 min", "10 min", "20 min", "the whole world as it is now", " bpm, the session tempo",
        "written at ", " notes over ", " s, in ", " track", " tracks", "nothing to export with these choices",
        "sound palette", "sound set", "recorded instruments", "synthesized voices", "sampled", "synthesized",
        "back to the default tones", "keep these tones for this plugin in every project", "(skip)", "reset",
        "the sample file was not found, so only the synthesized set can play", "loading",
        "this world is already open in another copy of the plugin. only the first one is live",
        "are you sure you want to start over?", "start over with a new sea and nothing found", "new world",
        "cancel", "ok", "save", "load", "save this world", "open a saved world", "save a copy of this world to a file",
        "my world.skerrows", "veltrane.mid", "click to sing", "hold to walk", "double click sky to fly",
        "hold on sky to fly faster", "each bird plays in a different mode", "the tonic you are playing with",
        "how often the chord changes as you fly", "output level. above 0 db adds drive",
        "0 is dry. higher adds tape, room, delay, pitched cloud and reverb throws", "picture quality. lower runs faster",
        "pauses the game but still receives midi", "save or drag out the midi the world has played",
        "click for the sound palette", "drag to a midi track for this chord", "fly to the last island",
        "your playing", "bird calls", "fixed things", "wildlife", "nature", "weather", "steps", "pad",
        "lead 8 bass and lead", "fx 8 sci-fi", "honky-tonk piano", "flight, spring", "rare places", "structures",
        "0.0 db", "-12.5 db", "100%", "+6 db", "1:23", "120 bpm", "...",
    };

    // The texts are UTF-8 bytes and have to be decoded as such: e2 99 af becomes the single
    // character U+266F. Where a digit follows a sign, as in "\xe2\x99\xad" "5", the literal is
    // split, because a hex escape takes in every hex digit after it and would swallow the 5.
    juce::String uiText (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    // Passes the character code as the glyph number, so it relies on a typeface that numbers its
    // glyphs by character. With other numbering the outline would belong to a different glyph.
    juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Path p;
        face.getOutlineForGlyph ((int) c, p);
        return p;
    }

    /** Every printing character of the text has a real, non-empty glyph of its own. */
    ::testing::AssertionResult rendersWithRealGlyphs (const juce::Font& font, const juce::String& text)
    {
        auto* face = font.getTypefacePtr().get();
        if (face == nullptr)
            return ::testing::AssertionFailure() << "no typeface";

        // This outline stands for "missing". If a font ever gained this character, missing glyphs
        // would no longer match it and would go unnoticed. The self-check in
        // PrintableAsciiAndAccidentalsAreCovered passes the same character, so it would then fail.
        const auto notdef = outlineOf (*face, 0x4E00);   // not in either font
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // One glyph per character is required. A dropped or merged character would otherwise go
        // unseen, since the loop only visits glyphs that exist.
        if (glyphs.getNumGlyphs() != text.length())
            return ::testing::AssertionFailure() << "glyph count " << glyphs.getNumGlyphs();

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& g = glyphs.getGlyph (i);
            const juce::juce_wchar c = g.getCharacter();
            // Spaces have no outline, so the check for an empty glyph would reject every text with
            // more than one word.
            if (juce::CharacterFunctions::isWhitespace (c))
                continue;

            const auto outline = outlineOf (*face, c);
            if (outline.isEmpty() || outline.getBounds().isEmpty())
                return ::testing::AssertionFailure() << "empty glyph for U+" << juce::String::toHexString ((int) c)
                                                     << " in \"" << text << "\"";
            // The text form of a path lists its elements and coordinates, so equal strings mean
            // the same shape.
            if (outline.toString() == notdef.toString())
                return ::testing::AssertionFailure() << "missing glyph U+" << juce::String::toHexString ((int) c)
                                                     << " in \"" << text << "\"";
            // A glyph can have a good outline and still no advance, in which case the next
            // character would be drawn on top of it.
            if (g.getBounds().getWidth() <= 0.0f)
                return ::testing::AssertionFailure() << "zero advance for U+" << juce::String::toHexString ((int) c);
        }
        return ::testing::AssertionSuccess();
    }

    // Each test gets its own theme, and initialise has to run before the font calls: the fallback
    // test below shows that a theme without it hands out a system serif for titles.
    class KitFonts : public ::testing::Test
    {
    protected:
        void SetUp() override { theme.initialise(); }
        Theme theme;
    };
}

TEST_F (KitFonts, BothEmbeddedFontsLoadWithTheirNames)
{
    ASSERT_NE (theme.sans, nullptr);
    ASSERT_NE (theme.serifItalic, nullptr);
    EXPECT_EQ (theme.sans->getName(), "Ombry Sans");
    EXPECT_EQ (theme.sans->getStyle(), "Regular");
    EXPECT_EQ (theme.serifItalic->getName(), "Ombry Serif");
    EXPECT_EQ (theme.serifItalic->getStyle(), "Italic");

    // Compares typeface pointers, so the font must use the very object the theme loaded and not a
    // system font of the same name.
    EXPECT_EQ (theme.font (8.47f).getTypefacePtr(), theme.sans);
    EXPECT_FLOAT_EQ (theme.font (8.47f).getHeight(), 8.47f);
    EXPECT_EQ (theme.titleFont (20.8f).getTypefacePtr(), theme.serifItalic);
    EXPECT_FLOAT_EQ (theme.titleFont (20.8f).getHeight(), 20.8f);
    // A height of zero comes back as 0.1, so a layout that shrinks to nothing still gets a usable
    // font.
    EXPECT_FLOAT_EQ (theme.titleFont (0.0f).getHeight(), 0.1f);
}

TEST_F (KitFonts, EveryUiTextRendersWithRealGlyphsInBothFonts)
{
    for (const char* t : kUiTexts)
    {
        EXPECT_TRUE (rendersWithRealGlyphs (theme.font (13.0f), uiText (t))) << "sans";
        EXPECT_TRUE (rendersWithRealGlyphs (theme.titleFont (16.0f), uiText (t))) << "serif";
    }
}

TEST_F (KitFonts, PrintableAsciiAndAccidentalsAreCovered)
{
    juce::String all;
    // Runs from ! to ~, which is 94 characters. Space (0x20) and delete (0x7F) are left out
    // because they have nothing to draw.
    for (juce::juce_wchar c = 0x21; c < 0x7F; ++c)
        all += juce::String::charToString (c);
    all += juce::String::charToString (0x266D);   // flat
    all += juce::String::charToString (0x266E);   // natural
    all += juce::String::charToString (0x266F);   // sharp
    EXPECT_TRUE (rendersWithRealGlyphs (theme.font (13.0f), all));
    EXPECT_TRUE (rendersWithRealGlyphs (theme.titleFont (16.0f), all));

    // The checker itself catches a missing character.
    EXPECT_FALSE (rendersWithRealGlyphs (theme.font (13.0f), uiText ("\xe4\xb8\x80")));
}

TEST_F (KitFonts, FiguresAreTabular)
{
    const auto f = theme.font (12.0f);
    // With every digit as wide as the zero, a readout such as 1:23 keeps its width while its
    // figures change.
    const float zero = f.getStringWidthFloat ("0");
    for (const char* d : { "1", "2", "3", "4", "5", "6", "7", "8", "9" })
        EXPECT_FLOAT_EQ (f.getStringWidthFloat (d), zero) << d;
}

TEST (KitFontsFallback, TitleFallsBackToAMetricCompatibleSerifItalic)
{
    // initialise is left out on purpose, so no embedded font is loaded and titleFont has to fall
    // back to a system font. The test needs one of the two named families on the machine.
    Theme bare;
    const auto f = bare.titleFont (16.0f);
    EXPECT_TRUE (f.getTypefaceName() == "Times New Roman" || f.getTypefaceName() == "Liberation Serif")
        << f.getTypefaceName();
    EXPECT_EQ (f.getTypefaceStyle(), "Italic");
    // Plain letters only: the sharp and flat signs are asked of the embedded fonts, not of a
    // system font.
    EXPECT_TRUE (rendersWithRealGlyphs (f, "veltrane found home"));

    const auto plain = bare.font (10.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 10.0f);
    EXPECT_GT (plain.getStringWidthFloat ("level"), 0.0f);
}

namespace
{
    struct SheetRow
    {
        float height;
        const char* utf8;
    };

    // Sizes the window uses (buttons 8.47, panel buttons 9.07, captions 10.89, menus 13,
    // titles about 20) and large ones that show the outlines' ink spread and wobble.
    const SheetRow kSheetRows[] = {
        { 8.47f, "level  density  fx  quality  low high  map  menu  pause  found 0  3 of 12" },
        { 9.07f, "the things you have kept  fly back to where you found it  export midi" },
        { 10.89f, "c  c\xe2\x99\xaf  d  e\xe2\x99\xad  e  f  f\xe2\x99\xaf  g  a\xe2\x99\xad  a  b\xe2\x99\xad  b   minor 7 \xe2\x99\xad" "5   lyd ion mix dori aeol phry loc" },
        { 13.0f, "0.0 db  -12.5 db  100%  +6 db  1:23  120 bpm  written at 10:42  0123456789" },
        { 13.0f, "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
        { 13.0f, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~  \xe2\x99\xad \xe2\x99\xae \xe2\x99\xaf" },
        { 20.8f, "veltrane  found  sound palette  the next one  are you sure you want to start over?" },
        { 40.0f, "Hamburgefonstiv 0123456789" },
        { 110.0f, "Rag\xe2\x99\xaf" "e\xe2\x99\xad" "0" },
    };

    /** The ink's horizontal extent in a band of rows: pixels darker than the paper by more than a little. */
    juce::Range<int> inkColumns (const juce::Image& image, int top, int bottom)
    {
        int first = image.getWidth(), last = -1;
        for (int y = std::max (0, top); y < std::min (image.getHeight(), bottom); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.6f)
                {
                    first = std::min (first, x);
                    last = std::max (last, x);
                }
        return last < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

// Contact sheets of both fonts at the window's sizes and large, drawn through JUCE, into
// font-sheet-sans.png and font-sheet-serif.png in the build folder, for people to look at.
TEST_F (KitFonts, ContactSheetsOfBothFonts)
{
    const auto ink = juce::Colour (0xff24263a);
    const auto paper = juce::Colour (0xffece5d6);
    // Layout is in units and the image in pixels, two per unit, so the sheet is 1520 pixels wide.
    // The drawing transform applies the scale, but reading pixels does not, so positions are
    // multiplied by it before inkColumns and divided by it after.
    constexpr float scale = 2.0f, left = 12.0f, width = 760.0f;

    for (const bool serif : { false, true })
    {
        // Starts with 6 units of margin above and 6 below. The row heights add up to 238.23, and
        // 238.23 * 1.45 + 12 is about 357.4, which makes 714 pixels. The drawing loop must use the
        // same factor of 1.45, or the last rows run off the sheet.
        float height = 12.0f;
        for (const auto& row : kSheetRows)
            height += row.height * 1.45f;

        juce::Image image (juce::Image::RGB, (int) (width * scale), (int) (height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (paper);
        g.setColour (ink);

        float y = 6.0f;
        for (const auto& row : kSheetRows)
        {
            const auto font = serif ? theme.titleFont (row.height) : theme.font (row.height);
            const auto text = uiText (row.utf8);
            const float lineHeight = row.height * 1.45f;
            g.setFont (font);
            // The y given to JUCE is the baseline, so the ascent is added to keep the letters
            // inside the row's band. A baseline above it would put ink into the band of the row
            // before.
            g.drawSingleLineText (text, (int) left, (int) (y + font.getAscent()));

            // The outlines sit within their advances: the ink starts at the pen and ends
            // near the text's width (a glyph shifted or an advance lost would move it).
            const auto columns = inkColumns (image, (int) (y * scale), (int) ((y + lineHeight) * scale));
            const float textWidth = font.getStringWidthFloat (text);
            // These checks do not stop the test, so a row that fails still ends up on the sheet,
            // where it can be looked at.
            EXPECT_FALSE (columns.isEmpty()) << row.utf8;
            // The allowance grows with the text, because side bearings and the slant of the italic
            // do too. At 13 it is 0.12 * 13 + 1 = 2.56 units at the start and 3.6 at the end; at
            // 110 it is 14.2 and 23.
            EXPECT_NEAR ((float) columns.getStart() / scale, left, 0.12f * row.height + 1.0f) << row.utf8;
            EXPECT_NEAR ((float) columns.getEnd() / scale, left + textWidth, 0.2f * row.height + 1.0f) << row.utf8;
            y += lineHeight;
        }

        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile (serif ? "font-sheet-serif.png" : "font-sheet-sans.png");
        // A JUCE FileOutputStream writes on from the end of an existing file, so without this a
        // second run would add its image after the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // Ends the test if the folder cannot be written to, before the encoder is given a stream
        // that never opened.
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
}
