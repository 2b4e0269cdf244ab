/*
 * Tests how the update checker uses its cache file and when it may open a connection. A local
 * server counts connections while the tests prepare a cache for today, for yesterday or with
 * damaged content, then create a link or a checker and look at the version offered. The site and
 * the cache must be in place first, because creating the checker is what starts the check.
 */
#include "test_updates_support.h"

#include "kit/Theme.h"
#include "kit/updates/UpdateLink.h"
#include "kit/updates/VersionDocument.h"

using namespace ombry;
using updatestest::VersionServer;

namespace
{
    class Cache : public updatestest::UpdatesTest {};
}

TEST_F (Cache, TodaysCacheMakesNoConnectionAndShowsTheLinkAtOnce)
{
    VersionServer server ("good");
    ASSERT_GT (server.port, 0);
    useSite (server.host());
    writeCache (Updates::today(), "{\"skerrows\": \"1.2.0\"}");
    // Kept to show that a day without a check does not rewrite the file either.
    const auto before = cacheText();

    ui::Theme theme;
    theme.initialise();
    ui::UpdateLink link (theme);
    EXPECT_FALSE (link.updates->isThreadRunning());
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.updates->newerVersion(), "1.2.0");

    // Half a second of message loop gives a check that starts late the chance to show up in the
    // count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_EQ (server.connections(), 0);
    EXPECT_EQ (cacheText(), before);
}

TEST_F (Cache, LinksShareOneChecker)
{
    useSite ("localhost:9");
    // Today's cache already answers the question, so no check is due and the test needs no server.
    writeCache (Updates::today(), "{\"skerrows\": \"1.2.0\"}");

    ui::Theme theme;
    theme.initialise();
    ui::UpdateLink first (theme);
    ui::UpdateLink second (theme);
    EXPECT_EQ (&first.updates.get(), &second.updates.get());
}

TEST_F (Cache, NoHostMeansNoCheckAndNoLink)
{
    VersionServer server ("good");
    ASSERT_GT (server.port, 0);
    useSite ("");
    // Yesterday's cache with a newer version would normally call for both a check and a link; the
    // empty host has to prevent each.
    writeCache (Updates::today() - 1, "{\"skerrows\": \"2.0.0\"}");

    ui::Theme theme;
    theme.initialise();
    ui::UpdateLink link (theme);
    EXPECT_FALSE (link.updates->isThreadRunning());
    EXPECT_EQ (link.updates->newerVersion(), juce::String());
    // Even an explicit request to show the link is refused while there is nothing to offer.
    link.setVisible (true);
    EXPECT_FALSE (link.isVisible());

    link.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f }, {},
                                    1.0f, 0, 0, 0, 0, &link, &link, juce::Time(), { 2.0f, 2.0f }, juce::Time(), 1, false));
    EXPECT_EQ (server.connections(), 0);
}

TEST_F (Cache, BuildsWithoutAConfiguredHostNeverConnect)
{
    // This build is configured without a host unless VELTRANE_UPDATE_HOST was set.
    const auto site = UpdateSite::ofThisBuild();
    if (site.host.isNotEmpty())
        GTEST_SKIP() << "built with update host " << site.host;

    EXPECT_TRUE (site.versionsAddress().isEmpty());
    EXPECT_TRUE (site.downloadsAddress().isEmpty());
    Updates updates;
    EXPECT_FALSE (updates.isThreadRunning());
}

namespace
{
    struct BadCache
    {
        const char* name;
        std::string text;   // each names a newer version and today's day, if it were read
    };

    // Makes GoogleTest print the short name in place of the text, which can be very long.
    std::ostream& operator<< (std::ostream& os, const BadCache& c) { return os << c.name; }

    std::string todays (const std::string& latest)
    {
        return "{\"day\": " + std::to_string (Updates::today()) + ", \"latest\": " + latest + "}";
    }

    std::vector<BadCache> badCaches()
    {
        // The padding alone is maxCacheBytes long, so the whole text exceeds the limit. The cut at
        // 40 characters removes at least the closing braces, however many digits the day has.
        return {
            { "oversized", todays ("{\"skerrows\": \"2.0.0\", \"pad\": \"" + std::string (VersionLimits::maxCacheBytes, 'x') + "\"}") },
            { "deep", todays ("{\"skerrows\": \"2.0.0\", \"x\": " + std::string (100000, '[') + std::string (100000, ']') + "}") },
            { "not UTF-8", todays ("{\"skerrows\": \"2.0.0\", \"x\": \"\xc3\x28\"}") },
            { "an array", "[" + todays ("{\"skerrows\": \"2.0.0\"}") + "]" },
            { "cut short", todays ("{\"skerrows\": \"2.0.0\"}").substr (0, 40) },
        };
    }

    class BadCaches : public updatestest::UpdatesTest, public ::testing::WithParamInterface<BadCache> {};
}

// A damaged cache reads as no cache: nothing is shown from it and the day's check runs.
TEST_P (BadCaches, ReadAsEmpty)
{
    // This server supplies no version list, so a newer version could only have come from the
    // damaged cache.
    VersionServer server ("notfound");
    ASSERT_GT (server.port, 0);
    useSite (server.host());
    const auto file = Updates::cacheFile();
    file.getParentDirectory().createDirectory();
    // Written as raw bytes, so the invalid ones reach the file unchanged.
    ASSERT_TRUE (file.replaceWithData (GetParam().text.data(), GetParam().text.size()));

    Updates updates;
    // The check runs on its own thread and has to finish before the connections are counted.
    ASSERT_TRUE (waitForThread (updates));
    EXPECT_EQ (server.connections(), 1);
    EXPECT_EQ (updates.newerVersion(), juce::String());
}

INSTANTIATE_TEST_SUITE_P (Cases, BadCaches, ::testing::ValuesIn (badCaches()),
                          [] (const auto& p) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names: "not UTF-8" becomes "not_UTF_8".
                              auto n = std::string (p.param.name);
                              for (auto& ch : n)
                                  if (! std::isalnum ((unsigned char) ch))
                                      ch = '_';
                              return n;
                          });
