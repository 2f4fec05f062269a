#include "Features/Research/PageMonitorService.h"
#include "support/TestClock.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <atomic>

namespace Harnwick {
namespace {

using testing::ElementsAre;

class PageMonitorTest : public testing::Test {
protected:
    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    TestClock clock;
    BackgroundTaskSupport background{clock.timers()};
    PageMonitorService monitor{store, background};
};

TEST_F(PageMonitorTest, FingerprintsTheFirst8000CharactersInSmallHexadecimalDigits) {
    EXPECT_EQ(PageMonitorService::fingerprint(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(PageMonitorService::fingerprint("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string page;
    for (int i = 0; i < 8000; ++i)
        page += "é";
    EXPECT_EQ(PageMonitorService::fingerprint(page + "later"), PageMonitorService::fingerprint(page));
    EXPECT_NE(PageMonitorService::fingerprint(page.substr(2)), PageMonitorService::fingerprint(page));
}

TEST_F(PageMonitorTest, WatchesAreTitledAndEachSnapshotCountsAChangeOnlyAfterTheFirst) {
    const URL tides("https://tarn.example/tides");
    EXPECT_EQ(monitor.watch(tides, "manual", "").title, "tarn.example");
    EXPECT_EQ(monitor.watch(URL("file:///home/me/a.html"), "command", "").title, "file:///home/me/a.html");
    EXPECT_EQ(monitor.watch(tides, "manual", " Tides ").title, " Tides ");
    EXPECT_TRUE(background.isMonitorsRunDue());

    EXPECT_FALSE(monitor.ingestSnapshot(URL("https://other.example/"), "text"));
    EXPECT_FALSE(monitor.ingestSnapshot(tides, "High water at noon"));
    EXPECT_FALSE(monitor.ingestSnapshot(tides, "High water at noon"));
    const auto unchanged = monitor.all();
    EXPECT_FALSE(unchanged.back().lastChangedAt);
    EXPECT_TRUE(unchanged.back().lastCheckedAt);
    EXPECT_EQ(unchanged.back().lastExcerpt, "High water at noon");
    EXPECT_TRUE(monitor.ingestSnapshot(tides, "High water at one"));
    // Of two watches of one address, only the first that the store gives takes the snapshots.
    const auto all = monitor.all();
    EXPECT_TRUE(all.back().lastChangedAt);
    EXPECT_EQ(all.front().lastFingerprint, "");
}

TEST_F(PageMonitorTest, ACheckCountsThePagesNotFetchedAndASharedCheckFetchesOnce) {
    std::atomic<std::string*> body = nullptr;
    std::string text = "<p>High water at noon</p>";
    body = &text;
    const TestServer server([&](const TestServer::Request& request, TestServer::Connection& connection) {
        if (request.target == "/page")
            connection.respond(200, *body.load(), "Content-Type: text/html\r\n");
        else
            connection.respond(500, "");
    });
    EXPECT_EQ(wait(monitor.checkNow()), (MonitorCheckResult{.changed = 0, .checked = 0}));

    const auto page = monitor.watch(server.url("/page"), "manual", "Tides");
    wait(monitor.takeBaseline(page));
    EXPECT_EQ(server.requests().size(), 1U);
    EXPECT_NE(monitor.all().front().lastFingerprint, "");

    monitor.watch(server.url("/gone"), "manual", "Gone");
    store.table<WatchedPage>().insert({.urlString = "not an address", .title = "Bad"});
    store.table<WatchedPage>().insert({.urlString = server.url("/page").string(), .isEnabled = false});
    const auto first = wait(monitor.checkNow());
    EXPECT_EQ(first, (MonitorCheckResult{.changed = 0, .checked = 3, .notFetched = 2}));
    EXPECT_EQ(first.summary(), std::string(MonitorCheckResult::checkedWhileOpen) + " Changed 0 of 3. Not fetched: 2.");

    std::string changed = "<p>High water at one</p>";
    body = &changed;
    const auto before = server.requests().size();
    std::vector<MonitorCheckResult> results;
    TaskScope checks;
    for (int i = 0; i < 2; ++i)
        checks.spawn([&]() -> Task<> { results.push_back(co_await monitor.checkNow()); });
    runUntil([&] { return results.size() == 2; });
    EXPECT_EQ(results[0].changed, 1);
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(server.requests().size(), before + 2);
    EXPECT_TRUE(monitor.all().back().lastChangedAt);
}

TEST_F(PageMonitorTest, AFailureOfTheGivenFetchEndsTheCheckAndKeepsWhatWasSaved) {
    monitor.watch(URL("https://second.example/"), "manual", "");
    monitor.watch(URL("https://first.example/"), "manual", "");
    const auto fetch = [](URL url) -> Task<std::string> {
        if (url.host() == "second.example")
            throw std::runtime_error("The page is gone.");
        co_return "text";
    };
    EXPECT_THROW(wait(monitor.checkNow(fetch)), std::runtime_error);
    const auto all = monitor.all();
    EXPECT_TRUE(all[0].lastCheckedAt);
    EXPECT_FALSE(all[1].lastCheckedAt);
}

TEST(BackgroundTasks, RunTheMonitorsEvery2700SecondsWhileAWatchExistsAndTheNewestWindowsHandlers) {
    TestClock clock;
    BackgroundTaskSupport background(clock.timers());
    std::vector<std::string> runs;
    bool watching = true;
    const auto handlers = [&](std::string window) {
        return BackgroundTaskSupport::Handlers{
            .refreshMonitors = [&runs, window] { runs.push_back(window + " monitors"); },
            .refreshPrices = [&runs, window] { runs.push_back(window + " prices"); },
            .hasEnabledWatch = [&watching] { return watching; }};
    };
    // Without a window a due run does nothing.
    background.scheduleMonitors();
    clock.advance(2700s);
    EXPECT_TRUE(runs.empty());

    auto older = std::optional(background.install(handlers("older")));
    auto newer = std::optional(background.install(handlers("newer")));
    background.scheduleMonitors();
    clock.advance(2699s);
    EXPECT_TRUE(runs.empty());
    clock.advance(1s);
    clock.advance(2700s * 2);
    EXPECT_THAT(runs, ElementsAre("newer monitors", "newer monitors", "newer monitors"));

    newer.reset();
    background.schedulePrices();
    clock.advance(3600s);
    EXPECT_THAT(runs,
                ElementsAre("newer monitors", "newer monitors", "newer monitors", "older monitors", "older prices"));
    // The prices run is one-shot; the monitors stop once no watch is left.
    watching = false;
    runs.clear();
    clock.advance(2700s * 3);
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(background.isMonitorsRunDue());
    EXPECT_FALSE(background.isPricesRunDue());

    // With the last window, the timers go.
    watching = true;
    background.scheduleMonitors();
    background.schedulePrices();
    older.reset();
    EXPECT_EQ(clock.pendingCount(), 0U);
}

} // namespace
} // namespace Harnwick
