#include "kit/Theme.h"

#include "kit/Utf8Check.h"
#include "kit/XmlCheck.h"

#include <cstring>

#if VELTRANE_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

namespace ombry::ui
{

namespace
{
    // The title's system fallback. Linux rarely has the face itself, so a
    // metric-compatible one stands in; JUCE matches family names exactly.
    const juce::String& fallbackSerifFamily()
    {
        static const juce::String family = []
        {
            const auto installed = juce::Font::findAllTypefaceNames();
            for (const char* name : { "Times New Roman", "Liberation Serif", "Tinos" })
                if (installed.contains (name))
                    return juce::String (name);
            return juce::String ("Times New Roman");
        }();
        return family;
    }

    // JUCE's readers step past the end of a text whose last UTF-8 sequence is cut short, its
    // XML parser recurses once per level and can loop on a misplaced processing instruction,
    // and its binary property formats ("PROP", "CPRP") hand their strings over unchecked.
    // The settings are written as XML, so only valid UTF-8 XML that is safe to parse is read.
    bool hasElementAfterText (const juce::XmlElement& e)
    {
        bool afterText = false;
        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (child->isTextElement())
                afterText = true;
            else if (afterText || hasElementAfterText (*child))
                return true;
        }
        return false;
    }

    bool isSettingsText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) Theme::maxSettingsBytes)
            return false;

        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = bytes.getSize();
        if (size >= 4 && (std::memcmp (data, "PROP", 4) == 0 || std::memcmp (data, "CPRP", 4) == 0))
            return false;

        if (! isWellFormedUtf8 (data, size)
            || ! xmlIsSafeToParse (std::string_view (data, size), Theme::maxSettingsDepth, Theme::maxSettingsTags))
            return false;

        // A value held as XML is read back by writing its first element on one line, and
        // JUCE's single-line writer indents an element that follows text, then writes a null
        // line ending (a crash) within it: no element may follow text inside a value.
        const auto doc = juce::parseXML (juce::String::fromUTF8 (data, (int) size));
        if (doc != nullptr)
            for (auto* value : doc->getChildWithTagNameIterator ("VALUE"))
                if (auto* first = value->getFirstChildElement(); first != nullptr && hasElementAfterText (*first))
                    return false;
        return true;
    }
}

Theme::~Theme()
{
    sans = nullptr;
    serifItalic = nullptr;

    // Every change is saved when it is made; the destructor writes nothing.
    if (settings != nullptr)
        settings->setNeedsToBeSaved (false);
    settings.reset();
}

juce::PropertiesFile::Options Theme::settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "family";
    o.filenameSuffix = ".settings";
    o.folderName = "Ombry";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = -1;
    o.ignoreCaseOfKeyNames = false;
    o.commonToAllUsers = false;
    return o;
}

juce::File Theme::settingsFile()
{
   #if JUCE_MAC
    return settingsOptions().getDefaultFile();
   #else
    // JUCE's own default on Linux is a folder directly under home; the maker's
    // folder belongs with the other per-user application data.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Ombry")
               .getChildFile ("family.settings");
   #endif
}

void Theme::loadTypefaces()
{
   #if VELTRANE_HAS_BINARY_DATA
    sans = juce::Typeface::createSystemTypefaceFor (BinaryData::OmbrySans_ttf,
                                                    (size_t) BinaryData::OmbrySans_ttfSize);
    serifItalic = juce::Typeface::createSystemTypefaceFor (BinaryData::OmbrySerifItalic_ttf,
                                                           (size_t) BinaryData::OmbrySerifItalic_ttfSize);
   #endif
}

void Theme::initialise()
{
    // A PropertiesFile reads its whole file as it is made, so a file over the
    // cap, or one unsafe to parse, is kept out altogether: it reads as empty and
    // is never overwritten.
    const auto file = settingsFile();
    const bool readable = ! file.existsAsFile() || (file.getSize() <= maxSettingsBytes && isSettingsText (file));
    settings = std::make_unique<juce::PropertiesFile> (readable ? file : juce::File(), settingsOptions());
    reloadSettings();
    light = true;
    loadTypefaces();
    refreshFromSettings();
}

bool Theme::reloadSettings()
{
    if (settings == nullptr)
        return false;

    // Start from empty so keys removed by another editor or process disappear here too.
    settings->getAllProperties().clear();

    const auto file = settings->getFile();
    bool whole = false;
    if (file == juce::File())
        whole = false;
    else if (! file.exists())
        whole = true;
    else if (file.existsAsFile() && file.getSize() <= maxSettingsBytes && isSettingsText (file))
        whole = settings->reload();

    // A half-read file must not be saved over: keep nothing from it.
    if (! whole)
        settings->getAllProperties().clear();

    // Nothing read is ever written back by the destructor.
    settings->setNeedsToBeSaved (false);
    return whole;
}

void Theme::refreshFromSettings()
{
    reloadSettings();
    light = settings != nullptr ? settings->getBoolValue (lightKey, true) : true;
    palette = paletteFor (light);
}

void Theme::setLight (bool shouldBeLight)
{
    const bool whole = reloadSettings();
    light = shouldBeLight;

    // Saving writes every key held, so a file that could not be read whole (too
    // large, unparsable, unreadable) is left as it is; the mode then lasts only
    // as long as this editor.
    if (whole)
    {
        settings->setValue (lightKey, light);
        settings->save();
        settings->setNeedsToBeSaved (false);
    }

    palette = paletteFor (light);
}

Palette Theme::paletteFor (bool forLight) const
{
    auto p = Palette::defaults (forLight);

    if (settings != nullptr)
    {
        const juce::String prefix (forLight ? lightPrefix : darkPrefix);

        for (int i = 0; i < numTokens; ++i)
        {
            const auto key = prefix + tokenName (i);
            if (! settings->containsKey (key))
                continue;

            juce::Colour c;
            if (parseColourOverride (settings->getValue (key), c))
                *p.colourAt (tokenIndex (i)) = c;
        }
    }

    p.deriveCopies();
    return p;
}

juce::Font Theme::font (float height) const
{
    if (sans != nullptr)
        return juce::Font (sans).withHeight (height);
    return juce::Font (height);
}

juce::Font Theme::titleFont (float height) const
{
    if (serifItalic != nullptr)
        return juce::Font (serifItalic).withHeight (height);
    return juce::Font (fallbackSerifFamily(), "Italic", height);
}

} // namespace ombry::ui
