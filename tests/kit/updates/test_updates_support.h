#pragma once

#include "kit/updates/Updates.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace updatestest
{

/** The loopback HTTPS server (version_server.py) in one mode, with the test
    certificate authority it makes on first use under this process's HOME. */
class VersionServer
{
public:
    explicit VersionServer (const juce::String& mode, const juce::String& certificate = "server")
    {
        log.deleteFile();
        const juce::StringArray args { "/usr/bin/python3", VELTRANE_VERSION_SERVER,
                                       "--pki", pki().getFullPathName(), "--mode", mode,
                                       "--log", log.getFullPathName(), "--certificate", certificate };
        if (! process.start (args, juce::ChildProcess::wantStdOut))
            return;

        juce::String line;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line += c;
        port = line.getIntValue();
    }

    ~VersionServer() { process.kill(); }

    /** The host name the server's certificate is made out to, with the port. */
    juce::String host() const { return "localhost:" + juce::String (port); }

    /** Connections accepted so far. */
    int connections() const
    {
        juce::StringArray lines;
        log.readLines (lines);
        lines.removeEmptyStrings();
        return lines.size();
    }

    static juce::File pki() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pki"); }
    static juce::File testAuthority() { return pki().getChildFile ("ca.pem"); }

    int port = 0;

private:
    juce::ChildProcess process;
    juce::File log { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("connections.log") };

    JUCE_DECLARE_NON_COPYABLE (VersionServer)
};

/** A fresh cache folder, no proxy, and the site restored after each test. */
class UpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv ("https_proxy");
        ::unsetenv ("HTTPS_PROXY");
        ::unsetenv ("all_proxy");
        ::unsetenv ("ALL_PROXY");
        ombry::Updates::cacheFile().deleteFile();
    }

    void TearDown() override { ombry::Updates::setSite (ombry::UpdateSite::ofThisBuild()); }

    /** Every checker made from now on reaches host, trusting the test authority unless told otherwise. */
    static void useSite (const juce::String& host, juce::File trusted = VersionServer::testAuthority(),
                         std::function<void (const juce::URL&)> opener = [] (const juce::URL&) {})
    {
        ombry::UpdateSite site;
        site.host = host;
        site.trustedCertificates = std::move (trusted);
        site.openPage = std::move (opener);
        ombry::Updates::setSite (std::move (site));
    }

    /** Writes "updates.json" as the checker does: the day and the document, CR LF. */
    static void writeCache (juce::int64 day, const juce::String& latestJson)
    {
        const auto file = ombry::Updates::cacheFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("{\r\n  \"day\": " + juce::String (day) + ",\r\n  \"latest\": " + latestJson + "\r\n}");
    }

    static juce::String cacheText() { return ombry::Updates::cacheFile().loadFileAsString(); }

    /** Runs the message loop until the checker's thread has ended; false on timeout. */
    static bool waitForThread (ombry::Updates& updates, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (updates.isThreadRunning())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        return true;
    }

    /** Runs the message loop until done() holds; false on timeout. */
    template <typename Condition>
    static bool runUntil (Condition done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        return true;
    }
};

} // namespace updatestest
