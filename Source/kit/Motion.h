#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ombry::ui
{

/** Motion settings: whether the system asks for reduced motion, and the menu
    fade that honours it. Message thread only. */
struct Motion
{
    /** True when the system asks for reduced motion. The preference is read
        at most once every 3000 ms; in between the last answer is returned. */
    static bool reduced();

    /** One animation step: moves value toward target by step, or onto it when
        within a step or when motion is reduced. True once value is the target. */
    static bool stepToward (float& value, float target, float step);

    /** Fades a freshly made popup window in over 90 ms; nothing when motion is reduced. */
    static void fadeInMenu (juce::Component& window);

    /** Replaces where reduced() reads the preference from (the system when
        null) and forgets the cached answer. */
    static void setPreferenceSource (std::function<bool()> source);

    /** The cache behind reduced(), with the clock and the reader injected. */
    struct Cache
    {
        juce::uint32 lastRead = 0;   // millisecond counter of the last read, 0 = never
        bool value = false;

        bool get (juce::uint32 now, const std::function<bool()>& readPreference);
    };

    static constexpr juce::uint32 cacheMs = 3000;
    static constexpr int menuFadeMs = 90;
};

} // namespace ombry::ui
