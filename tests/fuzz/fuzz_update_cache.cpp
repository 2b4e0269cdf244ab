// "updates.json" as the update check reads it at start: the day and the cached document, and
// the newer version the link would show from it.

#include "FuzzSupport.h"

#include "kit/updates/Updates.h"
#include "kit/updates/VersionDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > ombry::VersionLimits::maxCacheBytes)
        return 0;

    const auto cache = ombry::Updates::parseCache (data, size);
    if (! cache.latest.isVoid() && ! ombry::isJsonObject (cache.latest))
        fuzzsupport::fail ("a cached document that is not an object");

    const auto newer = ombry::Updates::newerIn (cache.latest);
    juce::ignoreUnused (newer);
    return 0;
}
