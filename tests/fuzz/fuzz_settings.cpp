// "family.settings" read through the theme as an editor reads it: the file reloaded, "light"
// and the palette of that mode taken from it, and the other mode's palette built too.

#include "FuzzSupport.h"

#include "kit/Theme.h"

namespace
{
    ombry::ui::Theme* theme = nullptr;
    juce::File settings;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::useOwnHome();
    fuzzsupport::startJuce();
    theme = new ombry::ui::Theme();
    theme->initialise();
    settings = ombry::ui::Theme::settingsFile();
    settings.getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! settings.replaceWithData (data, size))
        return 0;

    theme->refreshFromSettings();
    const auto other = theme->paletteFor (! theme->light);
    juce::ignoreUnused (other);
    return 0;
}
