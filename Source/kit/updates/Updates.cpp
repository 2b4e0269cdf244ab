/*
 * Keeps the last version document in memory and in a cache file, and tries to refresh both when
 * the cached day is not today. The constructor loads the cache before it starts the thread; run()
 * then fetches, parses, writes the file and finally replaces day and latest. newerVersion()
 * compares whatever is held at that moment, so a version from an old cache can show while the
 * fetch is still under way.
 */
#include "kit/updates/Updates.h"

#include "kit/updates/VersionDocument.h"

#ifndef OMBRY_UPDATE_HOST
 #define OMBRY_UPDATE_HOST ""
#endif

#ifndef OMBRY_RUNNING_VERSION
 #define OMBRY_RUNNING_VERSION "1.0.0"
#endif

namespace ombry
{

const char* const Updates::runningVersion = OMBRY_RUNNING_VERSION;

UpdateSite UpdateSite::ofThisBuild()
{
    UpdateSite s;
    s.host = OMBRY_UPDATE_HOST;
    return s;
}

juce::URL UpdateSite::versionsAddress() const
{
    return host.isEmpty() ? juce::URL() : juce::URL ("https://" + host + "/versions.json");
}

juce::URL UpdateSite::downloadsAddress() const
{
    return host.isEmpty() ? juce::URL() : juce::URL ("https://" + host + "/downloads/");
}

namespace
{
    UpdateSite& configuredSite()
    {
        // Made at first use; setSite() replaces it, and each checker copies it on construction.
        static UpdateSite site = UpdateSite::ofThisBuild();
        return site;
    }

    /** At most limit bytes of a file, or nothing when it is missing, unreadable or longer. */
    juce::MemoryBlock readCapped (const juce::File& file, size_t limit)
    {
        juce::MemoryBlock data;
        juce::FileInputStream in (file);

        // One byte beyond the limit is requested, so a longer file shows itself: with limit 10,
        // reading 11 bytes clears the block, while exactly 10 are kept.
        if (in.openedOk() && in.readIntoMemoryBlock (data, (ssize_t) (limit + 1)) > limit)
            data.reset();

        return data;
    }
}

void Updates::setSite (UpdateSite s)
{
    configuredSite() = std::move (s);
}

// siteInUse must stay declared above fetch, which is built from it.
Updates::Updates()
    : juce::Thread ("Ombry updates"),
      siteInUse (configuredSite()),
      fetch (siteInUse.host, siteInUse.trustedCertificates, VersionLimits::maxDocumentBytes)
{
    // With no host the check is off: nothing is read, fetched or shown.
    if (siteInUse.host.isEmpty())
        return;

    readCache();

    bool cachedToday;
    {
        const juce::ScopedLock sl (lock);
        // A cache without a usable day gives 0, which is not today and so leads to a fetch.
        cachedToday = day == today();
    }

    if (! cachedToday)
        startThread (juce::Thread::Priority::low);
}

Updates::~Updates()
{
    // Both are needed: cancel() ends a get() under way, and the exit flag stops run() at its next
    // check.
    signalThreadShouldExit();
    fetch.cancel();

    // The fetch gives up within a poll interval once cancelled. Killing a thread
    // inside the network library would leave its locks held, so it is never done.
    if (! waitForThreadToExit (stopTimeoutMs))
        waitForThreadToExit (-1);
}

juce::File Updates::cacheFile()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #if JUCE_MAC
    base = base.getChildFile ("Application Support");
   #endif
    return base.getChildFile ("Ombry").getChildFile ("updates.json");
}

juce::int64 Updates::today()
{
    constexpr juce::int64 msPerDay = 86400000;
    const juce::int64 ms = juce::Time::currentTimeMillis();
    // Rounds down before 1970 too: -1 ms gives day -1, where plain division would give 0.
    return ms >= 0 ? ms / msPerDay : -((-ms + msPerDay - 1) / msPerDay);
}

Updates::Cached Updates::parseCache (const void* data, size_t size)
{
    const auto cache = parseJsonObject (static_cast<const char*> (data), size, VersionLimits::maxCacheDepth);
    const auto cachedDay = cache.getProperty ("day", 0);
    const auto cachedLatest = cache.getProperty ("latest", {});

    Cached c;
    c.day = (cachedDay.isInt() || cachedDay.isInt64()) ? (juce::int64) cachedDay : 0;
    c.latest = isJsonObject (cachedLatest) ? cachedLatest : juce::var();
    return c;
}

juce::String Updates::cacheText (const juce::var& document, juce::int64 cachedDay)
{
    // The var made below shares ownership of this object by reference count and frees it.
    auto* cache = new juce::DynamicObject();
    cache->setProperty ("day", cachedDay);
    cache->setProperty ("latest", document);
    return juce::JSON::toString (juce::var (cache), false);
}

juce::String Updates::newerIn (const juce::var& document)
{
    const auto remote = document.getProperty (productKey, {}).toString();
    if (remote.isEmpty() || ! isNewerVersion (remote, runningVersion))
        return {};

    return remote;
}

void Updates::readCache()
{
    // Reading and parsing stay outside the lock, so newerVersion() waits just for the assignment.
    const auto data = readCapped (cacheFile(), VersionLimits::maxCacheBytes);
    auto cache = parseCache (data.getData(), data.getSize());

    const juce::ScopedLock sl (lock);
    day = cache.day;
    latest = std::move (cache.latest);
}

juce::String Updates::newerVersion() const
{
    const juce::ScopedLock sl (lock);
    return newerIn (latest);
}

// Each early return leaves day, latest and the file as they were, so the next process tries again.
void Updates::run()
{
    const auto body = fetch.get ("/versions.json");
    if (! body || threadShouldExit())
        return;

    const auto document = parseJsonObject (body->data(), body->size(), VersionLimits::maxDocumentDepth);
    if (! isJsonObject (document) || threadShouldExit())
        return;

    // Measured against the limit readCache() applies, since a larger file would be discarded at
    // the next start.
    const auto text = cacheText (document, today());

    // A failed or skipped write still publishes the document for this process.
    if ((size_t) text.getNumBytesAsUTF8() <= VersionLimits::maxCacheBytes)
    {
        const auto file = cacheFile();
        if (file.getParentDirectory().createDirectory())
            file.replaceWithText (text, false, false, "\r\n");
    }

    const juce::ScopedLock sl (lock);
    day = today();
    latest = document;
}

} // namespace ombry
