// The version document as the update check takes a fetched body: parsed within its size and
// depth limits, the newer version looked up, and the cache text written from it. A cache
// written from an accepted document reads back, with the same answer to whether it is newer.

#include "FuzzSupport.h"

#include "kit/updates/Updates.h"
#include "kit/updates/VersionDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > ombry::VersionLimits::maxDocumentBytes)
        return 0;

    const auto document = ombry::parseJsonObject (reinterpret_cast<const char*> (data), size,
                                                  ombry::VersionLimits::maxDocumentDepth);
    if (! ombry::isJsonObject (document))
        return 0;

    const auto newer = ombry::Updates::newerIn (document);

    const auto text = ombry::Updates::cacheText (document, 20000);
    if ((size_t) text.getNumBytesAsUTF8() > ombry::VersionLimits::maxCacheBytes)
        return 0;

    const auto cache = ombry::Updates::parseCache (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (cache.day != 20000 || ! ombry::isJsonObject (cache.latest))
        fuzzsupport::fail ("the cache written from a document does not read back");
    // JUCE writes a character beyond U+FFFF as two escapes and reads them back as two
    // characters, so the name may change; whether it is newer may not.
    if (ombry::Updates::newerIn (cache.latest).isEmpty() != newer.isEmpty())
        fuzzsupport::fail ("the cached document answers otherwise");
    return 0;
}
