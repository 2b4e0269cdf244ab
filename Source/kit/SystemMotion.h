#pragma once

namespace ombry
{

/** Reads the desktop's reduce-motion preference now, uncached.

    Linux: GNOME's "enable-animations" key of "org.gnome.desktop.interface"
    through GIO, loaded at run time; false (reduce motion) only when the
    schema and key are present and the key is false. Without GIO or the
    schema the answer is false. macOS: "reduceMotion" of
    "com.apple.universalaccess". Elsewhere false.

    Message thread; may take a few milliseconds, so callers cache it.
*/
bool systemPrefersReducedMotion();

} // namespace ombry
