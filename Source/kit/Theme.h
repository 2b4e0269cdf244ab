#pragma once

#include "kit/Palette.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ombry::ui
{

/** The editor's theme: the active palette, the maker-wide settings file, the
    light flag and the two embedded typefaces. One per editor; widgets hold a
    pointer or reference and never own it. Message thread only.

    A freshly built theme has an all-zero palette (light flag set), no settings
    file and no typefaces; initialise() fills it in.
*/
class Theme
{
public:
    Theme() = default;
    ~Theme();

    Palette palette;                                   // first member: a Theme can stand in for a Palette
    std::unique_ptr<juce::PropertiesFile> settings;
    bool light = true;
    juce::Typeface::Ptr sans;
    juce::Typeface::Ptr serifItalic;

    /** Opens the settings file, makes the typefaces, reads "light" and builds the palette. */
    void initialise();

    /** The sans typeface at the given height; the default font without it. */
    juce::Font font (float height) const;

    /** The serif italic typeface at the given height; a system serif italic without it. */
    juce::Font titleFont (float height) const;

    /** The palette of a mode from the settings as currently loaded (reload first). */
    Palette paletteFor (bool light) const;

    /** Rereads the settings file; a missing, oversized or unreadable file, or one that is
        not valid UTF-8 XML safe to parse (xmlIsSafeToParse), reads as empty.
        True when what is held now is the whole file (or there is no file yet), so that
        saving it loses nothing. */
    bool reloadSettings();

    /** Reloads, then takes "light" and the palette of that mode from the file. */
    void refreshFromSettings();

    /** The light and dark switch: reload, set the mode, write "light", save at once,
        rebuild the palette. The caller refreshes its look-and-feel and repaints. */
    void setLight (bool shouldBeLight);

    /** Reloads and flips the mode through setLight. */
    void toggleLight() { reloadSettings(); setLight (! light); }

    /** Makes the two typefaces from the embedded font data (empty when it is missing). */
    void loadTypefaces();

    /** The options the settings file is made from. */
    static juce::PropertiesFile::Options settingsOptions();

    /** "family.settings" in the "Ombry" folder under the user's application-data folder. */
    static juce::File settingsFile();

    /** Settings files larger than this are ignored. */
    static constexpr juce::int64 maxSettingsBytes = 256 * 1024;

    /** Settings files nesting XML deeper than this are ignored: ours nest two levels, the
        other products of the maker's family may keep XML values. */
    static constexpr int maxSettingsDepth = 32;
    /** Settings files holding more "<" than this are ignored too: it bounds the XML
        parser's depth however it reads malformed tags. */
    static constexpr int maxSettingsTags = 1024;

    static constexpr const char* lightKey = "light";
    static constexpr const char* lightPrefix = "riso.light.";
    static constexpr const char* darkPrefix = "riso.dark.";

    JUCE_DECLARE_NON_COPYABLE (Theme)
};

} // namespace ombry::ui
