/*
 * Answers whether the desktop asks for less animation, with one implementation per platform chosen
 * at compile time. On Linux and BSD it finds GIO at run time, checks the schema and then the key,
 * and only then reads the value; a failed step answers false, which leaves animations on. macOS
 * reads a single preference, and other platforms answer false.
 */
#include "kit/SystemMotion.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#elif JUCE_MAC
 #include <CoreFoundation/CoreFoundation.h>
#endif

namespace ombry
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The few GIO entry points used, resolved once. The library stays loaded:
    // GLib does not support being unloaded.
    struct Gio
    {
        using GetDefaultSource = void* (*)();
        using LookupSchema = void* (*) (void*, const char*, int);
        using HasKey = int (*) (void*, const char*);
        using UnrefSchema = void (*) (void*);
        using NewSettings = void* (*) (const char*);
        using GetBoolean = int (*) (void*, const char*);
        using UnrefObject = void (*) (void*);

        GetDefaultSource getDefaultSource = nullptr;
        LookupSchema lookupSchema = nullptr;
        HasKey hasKey = nullptr;
        UnrefSchema unrefSchema = nullptr;
        NewSettings newSettings = nullptr;
        GetBoolean getBoolean = nullptr;
        UnrefObject unrefObject = nullptr;

        Gio()
        {
            // Loading by name at run time lets the program start on systems without GIO; the
            // pointers then stay null.
            void* lib = dlopen ("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
            if (lib == nullptr)
                return;

            getDefaultSource = (GetDefaultSource) dlsym (lib, "g_settings_schema_source_get_default");
            lookupSchema = (LookupSchema) dlsym (lib, "g_settings_schema_source_lookup");
            hasKey = (HasKey) dlsym (lib, "g_settings_schema_has_key");
            unrefSchema = (UnrefSchema) dlsym (lib, "g_settings_schema_unref");
            newSettings = (NewSettings) dlsym (lib, "g_settings_new");
            getBoolean = (GetBoolean) dlsym (lib, "g_settings_get_boolean");
            unrefObject = (UnrefObject) dlsym (lib, "g_object_unref");
        }

        bool usable() const noexcept
        {
            // One missing symbol rules out the whole set, since the reading below calls through
            // all seven pointers.
            return getDefaultSource != nullptr && lookupSchema != nullptr && hasKey != nullptr
                && unrefSchema != nullptr && newSettings != nullptr && getBoolean != nullptr
                && unrefObject != nullptr;
        }
    };

    constexpr const char* kSchema = "org.gnome.desktop.interface";
    constexpr const char* kKey = "enable-animations";
}

bool systemPrefersReducedMotion()
{
    // The library is resolved on the first call and kept, while the setting itself is read again
    // on every call.
    static const Gio gio;
    if (! gio.usable())
        return false;

    // g_settings_new aborts on an unknown schema, so look it up first.
    void* source = gio.getDefaultSource();
    if (source == nullptr)
        return false;

    // The 1 makes the lookup search parent sources too. It returns a reference that must be
    // released, unlike the default source, which is only borrowed.
    void* schema = gio.lookupSchema (source, kSchema, 1);
    if (schema == nullptr)
        return false;

    // Reading a key that the schema lacks would abort the process, so its presence is checked
    // first. The schema is released before the early return so that both paths free it.
    const bool hasKey = gio.hasKey (schema, kKey) != 0;
    gio.unrefSchema (schema);
    if (! hasKey)
        return false;

    void* settings = gio.newSettings (kSchema);
    if (settings == nullptr)
        return false;

    const bool animations = gio.getBoolean (settings, kKey) != 0;
    gio.unrefObject (settings);
    // The key says whether animations are enabled, the opposite of what this function reports.
    return ! animations;
}

#elif JUCE_MAC

bool systemPrefersReducedMotion()
{
    Boolean valid = false;
    const Boolean value = CFPreferencesGetAppBooleanValue (CFSTR ("reduceMotion"),
                                                           CFSTR ("com.apple.universalaccess"), &valid);
    // valid is false when the preference is absent or not a boolean, and the answer is then false.
    return valid && value;
}

#else

bool systemPrefersReducedMotion()
{
    return false;
}

#endif

} // namespace ombry
