#pragma once

#include "kit/updates/UpdateFetch.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace ombry
{

/** Where the update check and the update link reach the maker. */
struct UpdateSite
{
    /** "name" or "name:port"; empty: no connection is ever opened and the link never shows. */
    juce::String host;

    /** A PEM file trusted in place of the system's certificate store; none by default. */
    juce::File trustedCertificates;

    /** Opens a page for the user; empty: the system's default browser. */
    std::function<void (const juce::URL&)> openPage;

    /** The site this build was configured with: its host, the system's trust store, the browser. */
    static UpdateSite ofThisBuild();

    juce::URL versionsAddress() const;
    juce::URL downloadsAddress() const;
};

/** The daily update check: one object per process, shared through
    juce::SharedResourcePointer<Updates>. Construction (message thread) reads the
    cache "updates.json" and starts the thread at low priority only when the
    cached day is not today. The thread fetches the version document once,
    writes the cache and publishes the document under the lock; every failure
    is silent and changes nothing. The destructor stops the fetch and waits for
    the thread; it never kills it.
*/
class Updates : public juce::Thread
{
public:
    Updates();
    ~Updates() override;

    /** The remote version when it is newer than this build's, else "". Any thread. */
    juce::String newerVersion() const;

    /** "updates.json" in the maker folder "Ombry" beside "family.settings". */
    static juce::File cacheFile();

    /** Whole days since 1 January 1970 UTC by the system clock. */
    static juce::int64 today();

    /** The site every checker made from now on uses (one made earlier keeps its own).
        Message thread, before the first link or checker of the process. */
    static void setSite (UpdateSite);

    /** The site this checker was made with. */
    const UpdateSite& site() const noexcept { return siteInUse; }

    /** This build's version, which the remote one is compared with. */
    static const char* const runningVersion;

    /** The property of the version document that names this product's version. */
    static constexpr const char* productKey = "skerrows";

    void run() override;

    /** What the cache's bytes hold: the day it was written (0 when missing or not an
        integer) and the version document (void unless an object). Any thread. */
    struct Cached
    {
        juce::int64 day = 0;
        juce::var latest;
    };
    static Cached parseCache (const void* data, size_t size);

    /** The text of "updates.json" keeping a version document fetched on the given day. */
    static juce::String cacheText (const juce::var& document, juce::int64 day);

    /** The version a document names for this product when it is newer than this build's,
        else "". Any thread. */
    static juce::String newerIn (const juce::var& document);

    static constexpr int stopTimeoutMs = 6000;

private:
    juce::CriticalSection lock;
    juce::int64 day = 0;      // guarded by lock
    juce::var latest;         // guarded by lock

    const UpdateSite siteInUse;
    UpdateFetch fetch;

    void readCache();

    JUCE_DECLARE_NON_COPYABLE (Updates)
};

} // namespace ombry
