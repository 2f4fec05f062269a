#include "Environment/AppEnvironment.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestClock.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <atomic>

namespace Harnwick {
namespace {

/// A window whose selected tab shows a page of that address and price, as last read.
TabManager::Tab showPrice(AppEnvironment& env, const std::string& address, const std::string& price,
                          bool isPrivate = false) {
    const auto tab = env.tabs.newTab(isPrivate, URL(address));
    auto content = PageContent::empty(URL(address), "Kettle");
    content.readerText = "Now " + price;
    tab->extractedContent.set(content);
    env.tabs.select(tab);
    return tab;
}

class BackgroundRefresh : public testing::Test {
protected:
    UserDefaults defaults;
    TestClock clock;
    ProcessStore process{defaults, clock.timers()};
    std::optional<AppEnvironment> older{std::in_place, process};

    void SetUp() override {
        older->container->table<WatchedPage>().removeAll();
        older->container->table<PriceSnapshot>().removeAll();
    }

    std::vector<std::string> recordedAddresses() {
        std::vector<std::string> addresses;
        for (const auto& snapshot : older->research.prices.all())
            addresses.insert(addresses.begin(), snapshot.urlString);
        return addresses;
    }
};

TEST_F(BackgroundRefresh, ChecksWatchedPagesEvery2700SecondsUntilTheLastWatchIsDeleted) {
    std::atomic<int> requests = 0;
    const TestServer server([&](const TestServer::Request&, TestServer::Connection& connection) {
        ++requests;
        connection.respond(200, "<p>High water at noon</p>", "Content-Type: text/html\r\n");
    });
    auto& monitor = older->research.monitor;
    const auto watch = monitor.watch(server.url("/tides"), "manual", "Tides");
    clock.advance(2699s);
    runFor(50ms);
    EXPECT_EQ(requests, 0);
    clock.advance(1s);
    runUntil([&] { return requests == 1; });
    runUntil([&] { return monitor.all().front().lastCheckedAt.has_value(); });
    clock.advance(2700s);
    runUntil([&] { return requests == 2; });

    // A window that opens finds the watch and keeps the run that is due.
    EXPECT_TRUE(process.backgroundTasks.isMonitorsRunDue());
    {
        UserDefaults otherDefaults;
        TestClock otherClock;
        ProcessStore otherProcess(otherDefaults, otherClock.timers());
        const AppEnvironment started(otherProcess);
        EXPECT_TRUE(otherProcess.backgroundTasks.isMonitorsRunDue());
    }

    monitor.remove(watch);
    clock.advance(2700s * 2);
    EXPECT_FALSE(process.backgroundTasks.isMonitorsRunDue());
    runFor(50ms);
    EXPECT_EQ(requests, 2);
}

TEST_F(BackgroundRefresh, RecordsThePriceOfTheNewestLivingWindowUnlessItIsPrivate) {
    showPrice(*older, "https://older.example/kettle", "$1.00");
    std::optional<AppEnvironment> newer{std::in_place, process};
    showPrice(*newer, "https://newer.example/kettle", "$2.00");
    older->research.prices.record(URL("https://shop.example/"), "Shop", "unknown");
    clock.advance(3600s);
    // One-shot: nothing more comes by itself.
    clock.advance(3600s * 3);
    EXPECT_EQ(recordedAddresses(), (std::vector<std::string>{"https://shop.example/", "https://newer.example/kettle"}));

    newer.reset();
    process.backgroundTasks.schedulePrices();
    clock.advance(3600s);
    EXPECT_EQ(recordedAddresses().back(), "https://older.example/kettle");

    // Neither a private tab nor a private window gives its page away.
    const auto count = recordedAddresses().size();
    const auto hidden = showPrice(*older, "https://hidden.example/kettle", "$3.00", true);
    process.backgroundTasks.schedulePrices();
    clock.advance(3600s);
    older->tabs.isPrivateWindow.set(true);
    showPrice(*older, "https://window.example/kettle", "$4.00", false);
    process.backgroundTasks.schedulePrices();
    clock.advance(3600s);
    EXPECT_EQ(recordedAddresses().size(), count);

    // Once the last window is gone, nothing is due.
    process.backgroundTasks.schedulePrices();
    process.backgroundTasks.scheduleMonitors();
    older.reset();
    EXPECT_EQ(clock.pendingCount(), 0U);
}

} // namespace
} // namespace Harnwick
