/*
 * Checks the colours a Theme ends up with, from the built-in defaults through overrides in the
 * settings file to the light switch. defaultRows holds the expected columns and expectPalette
 * compares a whole Palette with them, so a colour that changed without being listed fails too.
 * Tests on ThemeFile usually put a file in place, call initialise or refreshFromSettings, then
 * inspect the theme or the file. They share the one path from Theme::settingsFile, so they must
 * not run at the same time as each other. The later tests feed in damaged, oversized or unsuitable
 * files, which must read as empty and survive the switch unchanged.
 */
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using ombry::ui::Palette;
using ombry::ui::Theme;

namespace
{
    // One colour of the record with its expected ARGB value in each mode. The getter is a function
    // because a pointer to member cannot name an array element such as accent[0].
    struct FieldRow
    {
        // Also the key that expectPalette looks up in its map of changes, so those maps must spell
        // it exactly as here, brackets included.
        const char* name;
        std::function<juce::Colour (const Palette&)> get;
        juce::uint32 light;
        juce::uint32 dark;
    };

    // Defaults that several rows share; the suffix L is the light column and D the dark one.
    constexpr juce::uint32 kInkL = 0xFF24263A, kInkD = 0xFFECE6D8;
    constexpr juce::uint32 kPanelL = 0xFFF7F3EA, kPanelD = 0xFF1B181B;
    constexpr juce::uint32 kTealL = 0xFF00838A, kTealD = 0xFF3EC4B6;
    constexpr juce::uint32 kPinkL = 0xFFFF4FA3, kPinkD = 0xFFFF6DB4;
    constexpr juce::uint32 kVioletL = 0xFF6B52A8, kVioletD = 0xFFB29CF2;
    constexpr juce::uint32 kOnL = 0xFFFFFFFF, kOnD = 0xFF121012;

// Fills the first two members of a FieldRow from one spelling, so name and getter cannot drift
// apart: FIELD (accent[0]) gives the text "accent[0]" and a lambda returning p.accent[0].
#define FIELD(f) #f, [] (const Palette& p) { return p.f; }

    // Every colour of both default palettes, in record order.
    const std::vector<FieldRow>& defaultRows()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid.
        static const std::vector<FieldRow> rows {
            { FIELD (paper), 0xFFECE5D6, 0xFF121012 },
            { FIELD (panel), kPanelL, kPanelD },
            { FIELD (outline), kInkL, kInkD },
            { FIELD (ink), kInkL, kInkD },
            { FIELD (text), kInkL, kInkD },
            { FIELD (label), 0xFF45475A, 0xFFBDB7AB },
            { FIELD (value), 0xFF575968, 0xFFA9A397 },
            { FIELD (muted), 0xFF686770, 0xFF938D81 },
            { FIELD (keyInkCopyA), kInkL, kInkD },
            { FIELD (keyInkCopyB), kInkL, kInkD },
            { FIELD (controlFill), kPanelL, kPanelD },
            { FIELD (controlOutline), kInkL, kInkD },
            { FIELD (controlText), kInkL, kInkD },
            { FIELD (buttonText), kInkL, kInkD },
            { FIELD (controlIcon), kInkL, kInkD },
            { FIELD (focusOutline), kTealL, kTealD },
            { FIELD (onAccent), kOnL, kOnD },
            { FIELD (highlightFill), 0xFFE2DCCB, 0xFF332E33 },
            { FIELD (highlightText), kInkL, kInkD },
            { FIELD (keyInkCopyC), kInkL, kInkD },
            { FIELD (clear), 0x00000000, 0x00000000 },
            { FIELD (slate), 0xFF575968, 0xFFA9A397 },
            { FIELD (stone), 0xFFB9B4A8, 0xFF5A5550 },
            { FIELD (well), kPanelL, kPanelD },
            { FIELD (grid), 0x3D24263A, 0x33ECE6D8 },
            { FIELD (accent[0]), kPinkL, kPinkD },
            { FIELD (accent[1]), kVioletL, kVioletD },
            { FIELD (accent[2]), 0xFFD9A400, 0xFFEBCB3C },
            { FIELD (accent[3]), kTealL, kTealD },
            { FIELD (accentStrong[0]), 0xFFC02C6D, 0xFFFF8FC6 },
            { FIELD (accentStrong[1]), 0xFF5E4699, 0xFFBFAEF5 },
            { FIELD (accentStrong[2]), 0xFF8A6800, 0xFFEBCB3C },
            { FIELD (accentStrong[3]), kTealL, kTealD },
            { FIELD (keyInk), kInkL, kInkD },
            { FIELD (teal), kTealL, kTealD },
            { FIELD (shadow), kPinkL, kPinkD },
            { FIELD (violetCopy), kVioletL, kVioletD },
            { FIELD (yellow), 0xFFFFE04A, 0xFFEBCB3C },
            { FIELD (dots), 0x4224263A, 0x21ECE6D8 },
            { FIELD (tealA), kTealL, kTealD },
            { FIELD (tealB), kTealL, kTealD },
            { FIELD (onAccentA), kOnL, kOnD },
            { FIELD (tealC), kTealL, kTealD },
            { FIELD (onAccentB), kOnL, kOnD },
        };
        return rows;
    }

#undef FIELD

    // Makes failures print as eight hex digits. The widening to 64 bits keeps values with the top
    // bit set positive, and the padding turns 0 into 00000000.
    std::string hex (juce::uint32 v) { return juce::String::toHexString ((juce::int64) v).paddedLeft ('0', 8).toStdString(); }

    // Compares the flag and each row of one mode's column. Names in changed replace the default
    // for that row; a name that matches no row has no effect, and rows left out must still hold
    // their defaults.
    void expectPalette (const Palette& p, bool light, const std::map<std::string, juce::uint32>& changed = {})
    {
        EXPECT_EQ (p.light, light);
        for (const auto& row : defaultRows())
        {
            auto expected = light ? row.light : row.dark;
            if (auto it = changed.find (row.name); it != changed.end())
                expected = it->second;
            EXPECT_EQ (hex (row.get (p).getARGB()), hex (expected)) << row.name << (light ? " (light)" : " (dark)");
        }
    }

    /** A settings file written the way another editor or process would. */
    void writeSettings (const std::map<juce::String, juce::String>& values)
    {
        // The old file goes first because a PropertiesFile loads what is already there, and keys
        // absent from values would otherwise survive.
        const auto file = Theme::settingsFile();
        file.deleteFile();
        juce::PropertiesFile other (file, Theme::settingsOptions());
        for (const auto& [k, v] : values)
            other.setValue (k, v);
        // Saved here, so the file is complete before a theme reads it. A failed ASSERT leaves only
        // this helper; the calling test carries on.
        ASSERT_TRUE (other.save());
    }

    // Gives each test a start without a settings file. Deleting beforehand covers leftovers of a
    // run that was cut short, and deleting afterwards leaves nothing for the next test.
    class ThemeFile : public ::testing::Test
    {
    protected:
        void SetUp() override { Theme::settingsFile().deleteFile(); }
        void TearDown() override { Theme::settingsFile().deleteFile(); }
    };
}

TEST (KitPalette, RecordHas44ColoursAndTheFlagInOrder)
{
    Palette p;
    // The light flag sits between colour 38 and the five trailing colours.
    EXPECT_LT ((const void*) &p.dots, (const void*) &p.light);
    // Comparing addresses pins the order of the members in memory, which a check by name would
    // miss.
    EXPECT_LT ((const void*) &p.light, (const void*) &p.tealA);
    EXPECT_EQ ((int) defaultRows().size(), 44);
    for (int i = 0; i < Palette::numLeadingColours; ++i)
        ASSERT_NE (p.colourAt (i), nullptr) << i;
    EXPECT_EQ (p.colourAt (-1), nullptr);
    // 38 is the last valid index. The five colours after the flag can be reached by name only,
    // which is how 39 colours with an index and 5 without make 44.
    EXPECT_EQ (p.colourAt (39), nullptr);
    EXPECT_EQ (p.colourAt (0), &p.paper);
    // accent takes indexes 25 to 28 and accentStrong 29 to 32, so keyInk follows at 33. Inserting
    // a colour before these shifts them all.
    EXPECT_EQ (p.colourAt (25), &p.accent[0]);
    EXPECT_EQ (p.colourAt (32), &p.accentStrong[3]);
    EXPECT_EQ (p.colourAt (33), &p.keyInk);
    EXPECT_EQ (p.colourAt (38), &p.dots);
}

TEST (KitPalette, FreshThemeIsEmptyAndLight)
{
    // Constructing a theme loads nothing: until initialise runs there are no settings or fonts,
    // and the colours sampled from the start, middle and end of the record are transparent black.
    Theme t;
    EXPECT_TRUE (t.light);
    EXPECT_TRUE (t.palette.light);
    EXPECT_EQ (t.settings, nullptr);
    EXPECT_EQ (t.sans, nullptr);
    EXPECT_EQ (t.serifItalic, nullptr);
    EXPECT_EQ (t.palette.paper.getARGB(), 0u);
    EXPECT_EQ (t.palette.keyInk.getARGB(), 0u);
    EXPECT_EQ (t.palette.onAccentB.getARGB(), 0u);
}

TEST (KitPalette, TokensAndNames)
{
    // The table has seven entries, yet tokenName and tokenIndex also answer for 7 and 8, pink and
    // violet, which point into the accent array. That is why the loop runs to 9 but looks in the
    // table only below 7.
    const auto& table = ombry::ui::tokens();
    ASSERT_EQ (table.size(), 7u);
    const char* names[] = { "paper", "panel", "key ink", "label", "value", "teal", "yellow", "pink", "violet" };
    Palette p;
    const juce::Colour* fields[] = { &p.paper, &p.panel, &p.keyInk, &p.label, &p.value, &p.teal, &p.yellow,
                                     &p.accent[0], &p.accent[1] };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_STREQ (ombry::ui::tokenName (i), names[i]) << i;
        // Ties each token to a field through its index: token 2, "key ink", must lead to keyInk.
        EXPECT_EQ (p.colourAt (ombry::ui::tokenIndex (i)), fields[i]) << i;
        if (i < 7)
        {
            EXPECT_STREQ (table[(size_t) i].name, names[i]);
            EXPECT_EQ (table[(size_t) i].index, ombry::ui::tokenIndex (i));
        }
    }
    // An index past the end gives the last name instead of null.
    EXPECT_STREQ (ombry::ui::tokenName (12), "violet");
}

TEST_F (ThemeFile, NoSettingsFileGivesTheDefaultColumns)
{
    Theme t;
    t.initialise();
    // A settings object exists even though there is no file to load.
    ASSERT_NE (t.settings, nullptr);
    EXPECT_EQ (t.settings->getFile().getFullPathName(),
               juce::File ("~/.config/Ombry/family.settings").getFullPathName());
    EXPECT_TRUE (t.light);
    expectPalette (t.palette, true);
    expectPalette (t.paletteFor (true), true);
    // The column that is not showing can be asked for as well, without switching the theme.
    expectPalette (t.paletteFor (false), false);
    EXPECT_FALSE (Theme::settingsFile().exists()) << "reading never writes";
}

// One key and value for the settings file, with the fields it should change in each column. An
// empty map means that the column keeps its defaults.
struct OverrideCase
{
    const char* key;
    const char* value;
    std::map<std::string, juce::uint32> lightChanges;
    std::map<std::string, juce::uint32> darkChanges;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OverrideCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const OverrideCase& c, std::ostream* os) { *os << '"' << c.key << "\" = \"" << c.value << '"'; }

// Joins the file clean-up of ThemeFile with GetParam, so every case starts without a settings
// file.
class ThemeOverrides : public ThemeFile, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P (ThemeOverrides, AppliesToItsTokenAndCopiesOnly)
{
    const auto& c = GetParam();
    // Must come before initialise, which is where the theme reads the file.
    writeSettings ({ { c.key, c.value } });

    Theme t;
    t.initialise();
    expectPalette (t.paletteFor (true), true, c.lightChanges);
    // Both columns are checked for each case, so a riso.light key that leaked into the dark
    // palette would fail.
    expectPalette (t.paletteFor (false), false, c.darkChanges);
}

// The expected changes for a "key ink" override: keyInk and the eleven fields that follow it. grid
// and dots have the same red, green and blue by default but their own alpha, and they do not
// follow.
static std::map<std::string, juce::uint32> keyInkEverywhere (juce::uint32 v)
{
    std::map<std::string, juce::uint32> m;
    for (const char* f : { "keyInk", "outline", "ink", "text", "keyInkCopyA", "keyInkCopyB", "controlOutline",
                           "controlText", "buttonText", "controlIcon", "highlightText", "keyInkCopyC" })
        m[f] = v;
    return m;
}

// The expected changes for a "teal" override: teal itself and five followers. The value is used
// whole, so the half-transparent 0x80112233 must reach all six with its alpha intact.
static std::map<std::string, juce::uint32> tealEverywhere (juce::uint32 v)
{
    std::map<std::string, juce::uint32> m;
    for (const char* f : { "teal", "focusOutline", "accent[3]", "tealA", "tealB", "tealC" })
        m[f] = v;
    return m;
}

// How a value becomes a colour, on "0x102030": the x is skipped, leaving 0102030; "ff" in front
// makes ff0102030, nine digits; the last eight are F0102030. "12345" makes only seven digits,
// ff12345, which read as 0x0FF12345, so short values do not come out opaque.
INSTANTIATE_TEST_SUITE_P (Table, ThemeOverrides, ::testing::Values (
    OverrideCase { "riso.light.key ink", "102030", keyInkEverywhere (0xFF102030), {} },
    OverrideCase { "riso.dark.teal", "80112233", {}, tealEverywhere (0x80112233) },
    OverrideCase { "riso.light.pink", "#a1b2c3", { { "accent[0]", 0xFFA1B2C3 }, { "shadow", 0xFFA1B2C3 } }, {} },
    OverrideCase { "riso.dark.violet", "C0FFEE", {}, { { "accent[1]", 0xFFC0FFEE }, { "violetCopy", 0xFFC0FFEE } } },
    OverrideCase { "riso.light.panel", "010203", { { "panel", 0xFF010203 }, { "controlFill", 0xFF010203 }, { "well", 0xFF010203 } }, {} },
    // slate keeps the value default; accentStrong[3] keeps the teal default.
    OverrideCase { "riso.light.value", "abcdef", { { "value", 0xFFABCDEF } }, {} },
    OverrideCase { "riso.dark.yellow", "  #FFEEDD  ", {}, { { "yellow", 0xFFFFEEDD } } },
    OverrideCase { "riso.light.label", "#7f445566", { { "label", 0x7F445566 } }, {} },
    OverrideCase { "riso.light.paper", "00FF00", { { "paper", 0xFF00FF00 } }, {} },
    // Key names are case-sensitive.
    OverrideCase { "riso.light.Paper", "00FF00", {}, {} },
    OverrideCase { "RISO.LIGHT.paper", "00FF00", {}, {} },
    OverrideCase { "riso.light.keyink", "102030", {}, {} },
    // "ff" in front, non-hex characters skipped, the last eight digits kept.
    OverrideCase { "riso.light.paper", "ff", { { "paper", 0x0000FFFF } }, {} },
    OverrideCase { "riso.light.paper", "12345", { { "paper", 0x0FF12345 } }, {} },
    OverrideCase { "riso.light.paper", "1234567", { { "paper", 0xF1234567 } }, {} },
    OverrideCase { "riso.light.paper", "123456789", { { "paper", 0x23456789 } }, {} },
    OverrideCase { "riso.light.paper", "0x102030", { { "paper", 0xF0102030 } }, {} },
    OverrideCase { "riso.light.paper", "#10 2030", { { "paper", 0xFF102030 } }, {} },
    OverrideCase { "riso.light.paper", "##102030", { { "paper", 0xFF102030 } }, {} },
    OverrideCase { "riso.dark.teal", "zz112233", {}, tealEverywhere (0xFF112233) },
    // No hex digit at all is ignored, never a transparent colour.
    OverrideCase { "riso.light.paper", "", {}, {} },
    OverrideCase { "riso.light.paper", "xyz", {}, {} },
    OverrideCase { "riso.light.paper", "#", {}, {} }),
    [] (const ::testing::TestParamInfo<OverrideCase>& test)
    {
        // Test names may hold only letters, digits and underscores.
        juce::String name;
        // Key and value form the name, with other characters replaced: the first case becomes
        // riso_light_key_ink_102030_0.
        for (auto c : juce::String (test.param.key) + "_" + test.param.value)
            name << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
        // GoogleTest needs unique names, and the replacement can make different values alike, as
        // "#1" and " 1" would be; the index keeps them apart.
        return (name + "_" + juce::String ((int) test.index)).toStdString();
    });

// Tests the parser directly, without a file or a theme. Eight digits bring their own alpha:
// "00102030" becomes ff00102030, and the low 32 bits drop the added ff.
TEST (KitPalette, ParseColourOverride)
{
    struct Row { const char* text; bool ok; juce::uint32 value; };
    // Expected values worked by hand from the rule: "ff" + the text's hex digits,
    // the low 32 bits of the number they spell.
    const Row rows[] = {
        { "102030", true, 0xFF102030 }, { "#102030", true, 0xFF102030 }, { "00102030", true, 0x00102030 },
        { "#DeadBeef", true, 0xDEADBEEF }, { " 102030\n", true, 0xFF102030 },
        { "10203", true, 0x0FF10203 }, { "1020304", true, 0xF1020304 }, { "g02030", true, 0x0FF02030 },
        { "102030ff00", true, 0x2030FF00 }, { "-10203", true, 0x0FF10203 }, { "0X10-20-30", true, 0xF0102030 },
        { "", false, 0 }, { "#", false, 0 }, { "ghijk", false, 0 }, { " \t", false, 0 },
    };
    for (const auto& r : rows)
    {
        // Starts from a recognisable colour, so the rows that fail can show that the output was
        // left untouched.
        juce::Colour c (0x12345678u);
        EXPECT_EQ (ombry::ui::parseColourOverride (r.text, c), r.ok) << r.text;
        EXPECT_EQ (hex (c.getARGB()), hex (r.ok ? r.value : 0x12345678u)) << r.text;
        if (r.ok) // JUCE's own hex reader as a second opinion
        {
            // Only for rows that parse, since this reader cannot report failure: for "#" it would
            // see "ff#" and return 0x000000FF.
            EXPECT_EQ (hex (c.getARGB()), hex ((juce::uint32) (juce::String ("ff") + r.text).getHexValue32())) << r.text;
        }
    }
}

TEST_F (ThemeFile, LightKeySelectsTheMode)
{
    {
        // "0" selects dark and "1" light. Each block ends its theme before the next file is
        // written.
        writeSettings ({ { "light", "0" } });
        Theme t;
        t.initialise();
        EXPECT_FALSE (t.light);
        expectPalette (t.palette, false);
    }
    {
        writeSettings ({ { "light", "1" }, { "riso.dark.paper", "111111" } });
        Theme t;
        t.initialise();
        EXPECT_TRUE (t.light);
        expectPalette (t.palette, true);
        // An override for the mode not on show is still loaded, while the current palette above
        // stays at its defaults.
        EXPECT_EQ (t.paletteFor (false).paper.getARGB(), 0xFF111111u);
    }
}

TEST_F (ThemeFile, TwoThemesSeeEachOthersChanges)
{
    // Two themes with separate settings objects over the same file, as two open editors would
    // have.
    Theme a, b;
    a.initialise();
    b.initialise();
    ASSERT_TRUE (a.light);
    ASSERT_TRUE (b.light);

    a.toggleLight();
    EXPECT_FALSE (a.light);
    expectPalette (a.palette, false);
    ASSERT_TRUE (Theme::settingsFile().existsAsFile()) << "the switch saves at once";

    // The other theme takes up the change when it is told to read again.
    b.refreshFromSettings();
    EXPECT_FALSE (b.light);
    expectPalette (b.palette, false);

    // b is dark only because it refreshed, so its toggle goes back to light. From its old state it
    // would have saved dark, and the check on a below would fail.
    b.toggleLight();
    a.refreshFromSettings();
    EXPECT_TRUE (a.light);

    // An override added by someone else shows after the next read; a removed one goes.
    writeSettings ({ { "light", "1" }, { "riso.light.teal", "445566" } });
    a.refreshFromSettings();
    EXPECT_EQ (a.palette.teal.getARGB(), 0xFF445566u);
    // A refresh carries the override to the fields that follow the token, not just to the token.
    EXPECT_EQ (a.palette.focusOutline.getARGB(), 0xFF445566u);

    writeSettings ({ { "light", "1" } });
    // The palette has to be rebuilt from the defaults on each read; laying new overrides over the
    // old palette would keep 445566.
    a.refreshFromSettings();
    EXPECT_EQ (a.palette.teal.getARGB(), kTealL);

    // The switch keeps what others wrote and never writes override keys itself.
    writeSettings ({ { "light", "1" }, { "riso.dark.teal", "445566" } });
    // a has not read the file since the dark teal key was added. The switch therefore has to take
    // in the current contents before saving, or it would drop that key; the last check shows that
    // the palette picked it up too.
    a.toggleLight();
    // A fresh object reads what is on disk instead of what a holds in memory.
    juce::PropertiesFile check (Theme::settingsFile(), Theme::settingsOptions());
    EXPECT_EQ (check.getValue ("riso.dark.teal"), "445566");
    EXPECT_EQ (check.getValue ("light"), "0");
    // Exactly the two keys written above, so the switch added none of its own.
    EXPECT_EQ (check.getAllProperties().size(), 2);
    EXPECT_EQ (a.palette.teal.getARGB(), 0xFF445566u);
}

TEST_F (ThemeFile, DestroyingAThemeWritesNothing)
{
    {
        Theme t;
        t.initialise();
        // A PropertiesFile normally flushes pending changes when it is destroyed, so the theme
        // must prevent that. The block ends before the check to let the destructor run.
        t.settings->setValue ("stray", "1"); // a change nobody saved
    }
    EXPECT_FALSE (Theme::settingsFile().exists());
}

TEST_F (ThemeFile, UnreadableOrOversizedFileReadsAsEmpty)
{
    const auto file = Theme::settingsFile();
    // The fixture removes only the file, so the folder may not exist yet, and the raw writes below
    // need it.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // Cut off inside an attribute, after a complete light value of 0. A reader that kept the part
    // before the cut would turn the theme dark.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"light\" val=\"0\"/><VALUE name=\"riso.light.paper"));
    {
        Theme t;
        t.initialise();
        EXPECT_TRUE (t.light);
        expectPalette (t.palette, true);
    }

    // The length is given because the first byte is zero and would end a plain C string at once.
    ASSERT_TRUE (file.replaceWithData ("\x00\x01\x02garbage", 10));
    {
        Theme t;
        t.initialise();
        EXPECT_TRUE (t.light);
        expectPalette (t.palette, true);
    }

    juce::String big ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"light\" val=\"0\"/>\n");
    juce::String pad ("<VALUE name=\"pad\" val=\"");
    // The padding alone is as long as the cap, so the markup around it takes the file over. The
    // XML is well formed and asks for dark, which leaves size as the only reason to stay light.
    pad << juce::String::repeatedString ("x", (int) Theme::maxSettingsBytes) << "\"/>\n";
    ASSERT_TRUE (file.replaceWithText (big + pad + "</PROPERTIES>\n"));
    {
        Theme t;
        t.initialise();
        EXPECT_TRUE (t.light) << "a file over the size cap is ignored";
    }
}

TEST_F (ThemeFile, AnOversizedFileIsNeitherReadNorOverwritten)
{
    const auto file = Theme::settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::String text ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"light\" val=\"0\"/>\n<VALUE name=\"pad\" val=\"");
    text << juce::String::repeatedString ("x", (int) Theme::maxSettingsBytes) << "\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (file.replaceWithText (text));
    // Taken before the switch, for comparison afterwards: saving only the few known keys would
    // shrink the file greatly.
    const auto size = file.getSize();

    Theme t;
    t.initialise();
    EXPECT_TRUE (t.light);
    expectPalette (t.palette, true);

    // The mode changes in memory although nothing can be saved.
    t.toggleLight();
    EXPECT_FALSE (t.light) << "the switch still works for this editor";
    expectPalette (t.palette, false);
    EXPECT_EQ (file.getSize(), size) << "a file too large to read is not replaced";
}

// Whatever made the file unfit to read, and whenever it became so, the switch
// must leave it byte for byte as it is.
TEST_F (ThemeFile, TheSwitchNeverOverwritesAFileItCouldNotReadWhole)
{
    const auto file = Theme::settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    juce::String oversized ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"riso.light.paper\" val=\"102030\"/>\n"
                            "<VALUE name=\"other.product\" val=\"");
    // Well formed but over the cap, and carrying a key that belongs to someone else, which a
    // careless save would lose.
    oversized << juce::String::repeatedString ("x", (int) Theme::maxSettingsBytes) << "\"/>\n</PROPERTIES>\n";

    struct Row { const char* what; juce::String contents; };
    const Row rows[] = {
        { "grew past the size cap", oversized },
        { "became unparsable", "<PROPERTIES><VALUE name=\"light\" val=\"0\"/><VALUE name=\"riso.light.paper" },
        { "became binary garbage", juce::String ("\x01\x02garbage") },
    };

    for (const auto& r : rows)
    {
        // Each row starts from a good file that the theme reads successfully. The file turns bad
        // only afterwards, so a check made just at load time would not be enough.
        writeSettings ({ { "light", "1" }, { "riso.light.paper", "102030" } });
        Theme t;
        t.initialise();
        ASSERT_TRUE (t.light);
        ASSERT_EQ (t.palette.paper.getARGB(), 0xFF102030u);

        // Another product of the maker rewrites the file while this editor is open.
        ASSERT_TRUE (file.replaceWithText (r.contents, false, false, nullptr));
        // Read back from disk, not taken from the row, so the comparison is between the bytes
        // really stored before and after.
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));

        t.toggleLight();
        EXPECT_FALSE (t.light) << r.what << ": the switch still works for this editor";
        // Switching twice tries both directions and shows that the second attempt does not write
        // either.
        t.toggleLight();
        EXPECT_TRUE (t.light) << r.what;

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before) << r.what << ": " << before.getSize() << " bytes became " << after.getSize();
    }

    // Once the file is readable again the switch writes it, keeping its keys.
    writeSettings ({ { "light", "1" }, { "other.product", "kept" } });
    Theme t;
    t.initialise();
    t.toggleLight();
    // Read from disk by a separate object, to confirm that the save happened and kept a key
    // unrelated to the theme.
    juce::PropertiesFile check (file, Theme::settingsOptions());
    EXPECT_EQ (check.getValue ("light"), "0");
    EXPECT_EQ (check.getValue ("other.product"), "kept");
}

// Files JUCE's property reader cannot take safely (it steps past a cut-short UTF-8 sequence,
// recurses once per XML level, loops on a processing instruction before text, writes a value
// held as XML with an element after text through a null line ending, and hands the strings of
// its binary formats over unchecked) read as empty and are never saved over.
TEST_F (ThemeFile, FilesTheReaderCannotTakeSafelyAreIgnoredAndKept)
{
    const auto file = Theme::settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // The light value of 0 serves as a probe: a theme that reads the file goes dark, and one that
    // ignores it stays light.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=\"light\" val=\"0\"/>\n";
    const std::string tail = "</PROPERTIES>\n";
    const auto repeated = [] (const std::string& s, int n) { std::string r; for (int i = 0; i < n; ++i) r += s; return r; };
    // Each element closes itself and so counts as one tag, which lets the rows land exactly on the
    // tag cap.
    const auto values = [] (int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>\n";
        return r;
    };
    // PROPERTIES and VALUE already take two levels, so nested (maxSettingsDepth - 2) inside them
    // just reaches the depth cap and one more exceeds it.
    const auto nested = [&] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };
    const int tagsAround = 4;   // the declaration, PROPERTIES, its end and the light value

    // bytes is a std::string because it can hold zero bytes; the binary rows pass their lengths
    // for that reason. In the first of them the literal is split before "0", as the digit would
    // otherwise be read as part of the \x00 escape.
    struct Row { const char* what; std::string bytes; bool read; };
    const Row rows[] = {
        { "plain", head + tail, true },
        { "nested to the depth cap", head + "<VALUE name=\"x\">" + nested (Theme::maxSettingsDepth - 2) + "</VALUE>" + tail, true },
        { "one level deeper", head + "<VALUE name=\"x\">" + nested (Theme::maxSettingsDepth - 1) + "</VALUE>" + tail, false },
        { "80,000 levels", head + repeated ("<a>", 80000), false },
        { "as many tags as the cap", head + values (Theme::maxSettingsTags - tagsAround) + tail, true },
        { "one tag more", head + values (Theme::maxSettingsTags - tagsAround + 1) + tail, false },
        { "a UTF-8 sequence cut short", head + "<VALUE name=\"riso.light.paper\" val=\"12\xf0\"/>\n" + tail, false },
        { "a processing instruction before text", head + "<?x?>b" + tail, false },
        { "a value held as XML", head + "<VALUE name=\"x\"><a b=\"1\"><c>t</c><d/></a></VALUE>" + tail, true },
        { "text then an element inside a value", head + "<VALUE name=\"x\"><a>t<b><c/></b></a></VALUE>" + tail, false },
        { "the same, deeper", head + "<VALUE name=\"x\"><a><b>t<c x=\"1\" y=\"2\"/></b></a></VALUE>" + tail, false },
        { "JUCE's binary format", std::string ("PROP\x01\x00\x00\x00light\x00" "0\x00", 16), false },
        { "JUCE's compressed binary format", std::string ("CPRP\x1f\x8b\x08\x00", 8), false },
    };

    for (const auto& r : rows)
    {
        // Written as raw bytes, so the broken UTF-8 and the zeros reach the disk unaltered. Each
        // row also replaces whatever the previous row's switch saved.
        ASSERT_TRUE (file.replaceWithData (r.bytes.data(), r.bytes.size()));
        Theme t;
        t.initialise();
        EXPECT_EQ (t.light, ! r.read) << r.what;

        t.toggleLight();
        // A file that was read may be saved again by the switch, so only ignored files are
        // compared byte for byte.
        if (! r.read)
        {
            juce::MemoryBlock after;
            ASSERT_TRUE (file.loadFileAsData (after));
            // Sizes are compared first, so memcmp runs only when both buffers have the full
            // length.
            EXPECT_TRUE (after.getSize() == r.bytes.size() && std::memcmp (after.getData(), r.bytes.data(), r.bytes.size()) == 0)
                << r.what << ": the file was written over";
        }
    }
}
