/*
 * Fetches a document over https through libcurl, with get() driving the work. For each hop it
 * checks the URL against the origin parsed in the constructor, then has transfer() run one request
 * that fills a fresh Answer; a 200 yields the body and a redirect supplies the next URL.
 * transfer() uses a multi handle rather than a blocking call, so cancel() can wake it from another
 * thread. The destructor frees that handle, so no call may overlap destruction.
 */
#include "kit/updates/UpdateFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace ombry
{

struct UpdateFetch::Answer
{
    long status = 0;
    std::string body;
    std::string location;
    bool overflowed = false;
    // Copied from maxBodyBytes by get() before the transfer; left at 0 it would refuse the first
    // byte.
    size_t cap = 0;
};

namespace
{
    struct UrlParts
    {
        std::string scheme, host;
        long port = -1;
    };

    /** The scheme, lower-case host and port (the scheme's default when absent) of an absolute URL. */
    std::optional<UrlParts> partsOf (const std::string& url)
    {
        CURLU* u = curl_url();
        if (u == nullptr)
            return std::nullopt;

        std::optional<UrlParts> parts;

        if (curl_url_set (u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
        {
            char* scheme = nullptr;
            char* host = nullptr;
            char* port = nullptr;

            // With the default-port flag, an https URL with no port gives 443 and so matches one
            // that writes :443.
            if (curl_url_get (u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
                && curl_url_get (u, CURLUPART_HOST, &host, 0) == CURLUE_OK
                && curl_url_get (u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            {
                parts = UrlParts { juce::String (scheme).toLowerCase().toStdString(),
                                   juce::String (host).toLowerCase().toStdString(),
                                   (long) juce::String (port).getIntValue() };
            }

            // The caller owns these strings; one that was not obtained is still null, which
            // curl_free accepts.
            curl_free (scheme);
            curl_free (host);
            curl_free (port);
        }

        curl_url_cleanup (u);
        return parts;
    }

    size_t writeBody (char* data, size_t size, size_t count, void* user)
    {
        auto& a = *static_cast<UpdateFetch::Answer*> (user);
        const size_t n = size * count;

        // Tested before the append, so the body stays within the cap: with cap 10 and 8 bytes
        // held, a block of 3 makes 11 and is refused.
        if (a.body.size() + n > a.cap)
        {
            a.overflowed = true;
            return 0;   // aborts the transfer
        }

        a.body.append (data, n);
        return n;
    }

    void initialiseCurl()
    {
        static std::once_flag once;
        std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
    }
}

UpdateFetch::UpdateFetch (juce::String h, juce::File certificates, size_t maxBody)
    : host (std::move (h)), trustedCertificates (std::move (certificates)), maxBodyBytes (maxBody)
{
    if (host.isEmpty())
        return;

    // Parsed by the same function as later URLs, so case and default port compare alike. If it
    // fails, originHost stays empty and get() refuses.
    if (auto origin = partsOf ("https://" + host.toStdString() + "/"))
    {
        originHost = origin->host;
        originPort = origin->port;
    }

    initialiseCurl();
    multi = curl_multi_init();
}

UpdateFetch::~UpdateFetch()
{
    if (multi != nullptr)
        curl_multi_cleanup (static_cast<CURLM*> (multi));
}

void UpdateFetch::cancel()
{
    // The flag is set before the wake-up, so the woken loop finds it set.
    cancelled = true;
    if (multi != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (multi));
}

bool UpdateFetch::sameOrigin (const std::string& url) const
{
    const auto parts = partsOf (url);
    return parts && parts->scheme == "https" && ! originHost.empty()
        && parts->host == originHost && parts->port == originPort;
}

std::optional<std::string> UpdateFetch::get (const juce::String& path)
{
    if (multi == nullptr || originHost.empty())
        return std::nullopt;

    std::string url = "https://" + host.toStdString() + path.toStdString();

    // Three redirects allow up to four requests, each with its own time limits.
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        Answer answer;
        answer.cap = maxBodyBytes;

        // The first URL is checked as well, because path is joined on as plain text.
        if (isCancelled() || ! sameOrigin (url) || ! transfer (url, answer))
            return std::nullopt;

        if (answer.status == 200)
            return std::move (answer.body);

        const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303
                           || answer.status == 307 || answer.status == 308;
        if (! redirect || answer.location.empty())
            return std::nullopt;

        url = answer.location;   // checked against the origin at the top of the next hop
    }

    return std::nullopt;
}

bool UpdateFetch::transfer (const std::string& url, Answer& answer)
{
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
        return false;

    const std::string caFile = trustedCertificates.getFullPathName().toStdString();
    // Any option libcurl refuses stops the request, so it cannot run with verification or a limit
    // left unset. Redirects are switched off here to let get() check each target. The size option
    // acts on an announced length; writeBody covers a body that announces none.
    const bool configured =
           curl_easy_setopt (easy, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && (trustedCertificates == juce::File()
            || curl_easy_setopt (easy, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK)
        && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) connectTimeoutMs) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) transferTimeoutMs) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) maxBodyBytes) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, writeBody) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &answer) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;

    auto* m = static_cast<CURLM*> (multi);
    bool done = false, ok = false;

    if (configured && curl_multi_add_handle (m, easy) == CURLM_OK)
    {
        // Each round moves data, collects a finished result, then waits. A wake-up sent before the
        // wait begins is remembered by libcurl and ends that wait at once.
        while (! done && ! isCancelled())
        {
            int running = 0;
            if (curl_multi_perform (m, &running) != CURLM_OK)
                break;

            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read (m, &queued))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                {
                    done = true;
                    ok = msg->data.result == CURLE_OK;
                }

            if (! done && curl_multi_poll (m, nullptr, 0, pollIntervalMs, nullptr) != CURLM_OK)
                break;
        }

        // libcurl requires this before the easy handle is cleaned up.
        curl_multi_remove_handle (m, easy);
    }

    if (ok && ! answer.overflowed && ! isCancelled())
    {
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &answer.status);

        // libcurl resolves a relative target to an absolute URL, which sameOrigin() can then
        // parse. The string belongs to the easy handle, hence the copy before cleanup.
        char* location = nullptr;
        if (curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
            answer.location = location;
    }
    else
    {
        ok = false;
    }

    curl_easy_cleanup (easy);
    return ok;
}

} // namespace ombry
