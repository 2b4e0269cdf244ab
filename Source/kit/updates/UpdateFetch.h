#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>
#include <string>

namespace ombry
{

/** GETs small documents from one HTTPS host, on the calling thread.

    Only https is spoken and the server's certificate is verified (peer and
    host name) against the system's trust store, or against trustedCertificates
    when that file is given. Redirects are followed by hand, at most
    maxRedirects of them and only to https on the same host and port. Only a
    200 answer counts, and its body must fit maxBodyBytes. The body is never
    decompressed.

    get() runs on one thread at a time; cancel() may be called from any other
    thread and makes a get() under way return within a poll interval, and
    every later one at once.
*/
class UpdateFetch
{
public:
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int transferTimeoutMs = 15000;
    static constexpr int maxRedirects = 3;
    static constexpr int pollIntervalMs = 100;

    /** host is "name" or "name:port"; an empty host fetches nothing. */
    UpdateFetch (juce::String host, juce::File trustedCertificates, size_t maxBodyBytes);
    ~UpdateFetch();

    /** The body of https://host + path when the answer is a 200 within the limits. */
    std::optional<std::string> get (const juce::String& path);

    /** Any thread: stops a get() under way and refuses every later one. */
    void cancel();

    bool isCancelled() const noexcept { return cancelled.load(); }

    /** One answer as received: status, body, redirect target. */
    struct Answer;

private:
    bool transfer (const std::string& url, Answer&);
    bool sameOrigin (const std::string& url) const;

    const juce::String host;
    const juce::File trustedCertificates;
    const size_t maxBodyBytes;

    std::atomic<bool> cancelled { false };
    void* multi = nullptr;      // CURLM*, lives as long as this object so cancel() can wake it

    std::string originHost;
    long originPort = -1;

    JUCE_DECLARE_NON_COPYABLE (UpdateFetch)
};

} // namespace ombry
