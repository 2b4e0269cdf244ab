/*
 * Drives the checker's background fetch against a local HTTPS server and checks what reaches the
 * cache, the published version and the link. A test starts the server first, since its port is
 * known only then, points the site at it, and writes any old cache before the checker is made. It
 * then runs the message loop until the checker's thread ends, after which cache and answer are
 * final and can be compared. Good, refused, unreachable and unanswered servers each have their own
 * group.
 */
#include "test_updates_support.h"

#include "kit/Theme.h"
#include "kit/updates/UpdateLink.h"

using namespace ombry;
using updatestest::VersionServer;

namespace
{
    const char* const oldDocument = "{\"skerrows\": \"1.0.0\"}";

    class Fetch : public updatestest::UpdatesTest {};
}

TEST_F (Fetch, AGoodAnswerAfterYesterdaysCacheIsCachedAndShowsTheLink)
{
    VersionServer server ("good");
    // The port stays 0 if the server process did not start or printed no number, so the test stops
    // here instead of blaming the checker.
    ASSERT_GT (server.port, 0);
    useSite (server.host());
    // A cache dated yesterday makes a fetch due; one dated today would start no thread.
    writeCache (Updates::today() - 1, oldDocument);

    ui::Theme theme;
    theme.initialise();
    ui::UpdateLink link (theme);
    EXPECT_FALSE (link.isVisible());

    ASSERT_TRUE (waitForThread (*link.updates));
    EXPECT_EQ (server.connections(), 1);
    EXPECT_EQ (link.updates->newerVersion(), "2.0.0");

    // The link polls once a second.
    EXPECT_TRUE (runUntil ([&] { return link.isVisible(); }, 2500));

    const auto text = cacheText();
    const auto cache = juce::JSON::parse (text);
    EXPECT_EQ ((juce::int64) cache.getProperty ("day", 0), Updates::today());
    const auto latest = cache.getProperty ("latest", {});
    EXPECT_EQ (latest.getProperty ("skerrows", {}).toString(), "2.0.0");
    // The document's own address is stored like any other field, though a click on the link does
    // not go there.
    EXPECT_EQ (latest.getProperty ("downloads", {}).toString(), "https://elsewhere.example/trap/");
    EXPECT_EQ (latest.getProperty ("other", {}).size(), 2);   // kept as fetched
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs removed, any line feed left over would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (Fetch, AnUnwritableCacheStillPublishesTheAnswer)
{
    VersionServer server ("good");
    ASSERT_GT (server.port, 0);
    useSite (server.host());
    const auto folder = Updates::cacheFile().getParentDirectory();
    // The cache's folder is swapped for a plain file, so that neither the folder nor the cache
    // inside it can be created. The parent must exist first, or the blocking file could not be
    // written either.
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("a file where the maker folder belongs"));

    Updates updates;
    ASSERT_TRUE (waitForThread (updates));
    EXPECT_FALSE (Updates::cacheFile().exists());
    EXPECT_EQ (updates.newerVersion(), "2.0.0");
    // Removes the blocking file, or later tests in this process could not write a cache.
    folder.deleteFile();
}

namespace
{
    class GoodAnswers : public updatestest::UpdatesTest, public ::testing::WithParamInterface<const char*> {};
}

// The limits' edges: three same-host redirects, and a document nested as deep as allowed.
TEST_P (GoodAnswers, AreTaken)
{
    VersionServer server (GetParam());
    ASSERT_GT (server.port, 0);
    useSite (server.host());

    // SetUp deleted the cache, so these checks start with no document at all and the version can
    // come only from the server.
    Updates updates;
    ASSERT_TRUE (waitForThread (updates));
    EXPECT_EQ (updates.newerVersion(), "2.0.0");
    EXPECT_TRUE (cacheText().contains ("2.0.0"));
}

INSTANTIATE_TEST_SUITE_P (Edges, GoodAnswers, ::testing::Values ("redirects-1", "redirects-3", "just-deep-enough"));

namespace
{
    struct BadAnswer
    {
        const char* mode;
        const char* certificate;   // the server's certificate: "server" is made out by the test authority
        bool trustTestAuthority;   // false: the system's trust store, as a shipped build has it
    };

    std::ostream& operator<< (std::ostream& os, const BadAnswer& c)
    {
        return os << c.mode << "/" << c.certificate << (c.trustTestAuthority ? "" : "/system trust");
    }

    class BadAnswers : public updatestest::UpdatesTest, public ::testing::WithParamInterface<BadAnswer> {};
}

// Every one of these servers offers "2.0.0" somewhere; none of it may reach the cache or the link.
TEST_P (BadAnswers, ChangeNothing)
{
    const auto& c = GetParam();
    VersionServer server (c.mode, c.certificate);
    ASSERT_GT (server.port, 0);
    useSite (server.host(), c.trustTestAuthority ? VersionServer::testAuthority() : juce::File());
    writeCache (Updates::today() - 1, oldDocument);
    const auto before = cacheText();

    ui::Theme theme;
    theme.initialise();
    ui::UpdateLink link (theme);
    ASSERT_TRUE (waitForThread (*link.updates));
    // Redirecting modes can connect more than once, hence at least one and not exactly one.
    EXPECT_GE (server.connections(), 1);   // the check did run

    EXPECT_EQ (cacheText(), before);
    EXPECT_EQ (link.updates->newerVersion(), juce::String());
    // Longer than the link's one-second poll, so a version published by mistake would have had
    // time to show it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
    EXPECT_FALSE (link.isVisible());
}

// "redirects-4" is one step past the three that are allowed. The last two cases serve the good
// document and differ only in trust: first a certificate from a stranger, then the right
// certificate checked without the test authority.
INSTANTIATE_TEST_SUITE_P (Cases, BadAnswers, ::testing::Values (
    BadAnswer { "notfound", "server", true },
    BadAnswer { "to-plain-http", "server", true },
    BadAnswer { "to-other-host", "server", true },
    BadAnswer { "redirects-4", "server", true },
    BadAnswer { "array", "server", true },
    BadAnswer { "text", "server", true },
    BadAnswer { "binary", "server", true },
    BadAnswer { "oversized", "server", true },
    BadAnswer { "oversized-chunked", "server", true },
    BadAnswer { "deep", "server", true },
    BadAnswer { "good", "stranger", true },
    BadAnswer { "good", "server", false }));

TEST_F (Fetch, TheRedirectToPlainHttpIsNeverFollowed)
{
    VersionServer server ("to-plain-http");
    ASSERT_GT (server.port, 0);
    useSite (server.host());

    Updates updates;
    ASSERT_TRUE (waitForThread (updates));
    EXPECT_EQ (server.connections(), 1);   // the plain listener logs to the same file
}

TEST_F (Fetch, NoServerLeavesYesterdaysDocumentInCharge)
{
    int port = 0;
    {
        // Port 0 lets the system pick a free port. The inner scope closes the listener before the
        // checker tries to connect.
        juce::StreamingSocket probe;   // a port nothing listens on once it is closed
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }
    useSite ("localhost:" + juce::String (port));
    writeCache (Updates::today() - 1, "{\"skerrows\": \"1.5\"}");
    const auto before = cacheText();

    Updates updates;
    ASSERT_TRUE (waitForThread (updates));
    EXPECT_EQ (cacheText(), before);
    // 1.5 is newer than the running 1.0.0, so a failed fetch leaves the old document answering.
    EXPECT_EQ (updates.newerVersion(), "1.5");
}

namespace
{
    class Unanswered : public updatestest::UpdatesTest, public ::testing::WithParamInterface<const char*> {};
}

// The checker is closed with the last editor; a server that never answers must not hold it.
TEST_P (Unanswered, ClosingTheEditorIsNotDelayed)
{
    VersionServer server (GetParam());
    ASSERT_GT (server.port, 0);
    useSite (server.host());

    ui::Theme theme;
    theme.initialise();
    auto link = std::make_unique<ui::UpdateLink> (theme);
    // Waiting for the connection, and then a little longer, puts the close in the middle of a
    // fetch. The check that the thread still runs keeps the test from passing on a fetch that had
    // already ended.
    ASSERT_TRUE (runUntil ([&] { return server.connections() > 0; }, 5000));
    juce::Thread::sleep (300);
    ASSERT_TRUE (link->updates->isThreadRunning());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // This link is the checker's only user, so destroying it must also stop the thread, and the
    // time taken includes that wait.
    link.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    // The limit is 6 s; a fetch that notices the stop ends within its poll interval.
    EXPECT_LT (took, 1000.0);
}

INSTANTIATE_TEST_SUITE_P (Servers, Unanswered, ::testing::Values ("silent", "stall"));
