#include "Features/Research/PriceWatchService.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Text.h"
#include "support/TestClock.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

class PriceWatchTest : public testing::Test {
protected:
    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    TestClock clock;
    BackgroundTaskSupport background{clock.timers()};
    PriceWatchService prices{store, background};
};

TEST_F(PriceWatchTest, RecordsTheFirstPriceOfTheTextElseOfTheTitleAndNothingWithout) {
    auto page = PageContent::empty(URL("https://shop.example/kettle"), "Kettle £12.99");
    page.readerText = "No price in the text, 49 € at most.";
    const auto snapshot = prices.record(page);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->priceText, "£12.99");
    EXPECT_EQ(snapshot->productName, "Kettle £12.99");
    page.readerText = "Was $30.00, now $25.00";
    EXPECT_EQ(prices.record(page)->priceText, "$30.00");
    page.title = "Kettle";
    page.readerText = "Sold out";
    EXPECT_FALSE(prices.record(page));
    EXPECT_EQ(prices.all().size(), 2U);
    // Only a recording of given texts brings a prices run.
    EXPECT_FALSE(background.isPricesRunDue());
    prices.record(page.url, "Kettle", "unknown");
    EXPECT_TRUE(background.isPricesRunDue());
}

TEST_F(PriceWatchTest, TablesTheTwentyNewestOfOneExactAddress) {
    const URL kettle("https://shop.example/kettle?colour=red");
    EXPECT_EQ(prices.historyTable(kettle), "No prices saved yet.");
    auto snapshots = store.table<PriceSnapshot>();
    const auto start = Date::now();
    for (int i = 0; i < 25; ++i) {
        snapshots.insert({.urlString = kettle.string(),
                          .priceText = fmt::format("${}.00", i),
                          .capturedAt = start + std::chrono::minutes(i)});
    }
    snapshots.insert({.urlString = "https://shop.example/kettle?colour=blue", .priceText = "$99.00"});
    const auto table = prices.historyTable(kettle);
    EXPECT_TRUE(table.ends_with(" |\n"));
    const auto lines = Text::lines(table);
    ASSERT_EQ(std::ranges::count(table, '\n'), 22) << table;
    EXPECT_EQ(lines[0], "| When | Price |");
    EXPECT_EQ(lines[1], "|---|---|");
    EXPECT_TRUE(lines[2].ends_with(" | $24.00 |")) << lines[2];
    EXPECT_TRUE(lines[21].ends_with(" | $5.00 |")) << lines[21];
    EXPECT_EQ(lines[2], "| " + Calendar::format(start + std::chrono::minutes(24), "yMdjm") + " | $24.00 |");
    EXPECT_EQ(prices.snapshots(kettle).size(), 25U);
    EXPECT_EQ(prices.historyTable(URL("https://shop.example/kettle")), "No prices saved yet.");
}

} // namespace
} // namespace Harnwick
