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

    juce::String uiText (const char* utf8) { return juce::String::fromUTF8 (utf8); }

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

        const auto notdef = outlineOf (*face, 0x4E00);   // not in either font
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        if (glyphs.getNumGlyphs() != text.length())
            return ::testing::AssertionFailure() << "glyph count " << glyphs.getNumGlyphs();

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& g = glyphs.getGlyph (i);
            const juce::juce_wchar c = g.getCharacter();
            if (juce::CharacterFunctions::isWhitespace (c))
                continue;

            const auto outline = outlineOf (*face, c);
            if (outline.isEmpty() || outline.getBounds().isEmpty())
                return ::testing::AssertionFailure() << "empty glyph for U+" << juce::String::toHexString ((int) c)
                                                     << " in \"" << text << "\"";
            if (outline.toString() == notdef.toString())
                return ::testing::AssertionFailure() << "missing glyph U+" << juce::String::toHexString ((int) c)
                                                     << " in \"" << text << "\"";
            if (g.getBounds().getWidth() <= 0.0f)
                return ::testing::AssertionFailure() << "zero advance for U+" << juce::String::toHexString ((int) c);
        }
        return ::testing::AssertionSuccess();
    }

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

    EXPECT_EQ (theme.font (8.47f).getTypefacePtr(), theme.sans);
    EXPECT_FLOAT_EQ (theme.font (8.47f).getHeight(), 8.47f);
    EXPECT_EQ (theme.titleFont (20.8f).getTypefacePtr(), theme.serifItalic);
    EXPECT_FLOAT_EQ (theme.titleFont (20.8f).getHeight(), 20.8f);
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
    const float zero = f.getStringWidthFloat ("0");
    for (const char* d : { "1", "2", "3", "4", "5", "6", "7", "8", "9" })
        EXPECT_FLOAT_EQ (f.getStringWidthFloat (d), zero) << d;
}

TEST (KitFontsFallback, TitleFallsBackToAMetricCompatibleSerifItalic)
{
    Theme bare;
    const auto f = bare.titleFont (16.0f);
    EXPECT_TRUE (f.getTypefaceName() == "Times New Roman" || f.getTypefaceName() == "Liberation Serif")
        << f.getTypefaceName();
    EXPECT_EQ (f.getTypefaceStyle(), "Italic");
    EXPECT_TRUE (rendersWithRealGlyphs (f, "veltrane found home"));

    const auto plain = bare.font (10.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 10.0f);
    EXPECT_GT (plain.getStringWidthFloat ("level"), 0.0f);
}
