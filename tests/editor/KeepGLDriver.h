#pragma once

#include <dlfcn.h>
#include <initializer_list>

namespace editortest
{

/** Keeps Mesa's software GL driver mapped until the process ends, so LeakSanitizer can name
    the module behind the driver's one-time allocations (see lsan.supp). No effect where the
    driver is elsewhere or absent. */
inline void keepGLDriverLoaded()
{
    for (const char* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so" })
        if (::dlopen (path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr)
            return;
}

} // namespace editortest
