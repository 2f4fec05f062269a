#include "Features/Organisation/CollectionStore.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(Collections, AreNamedTrimmedListedNewestFirstAndKeepEachItemAdded) {
    RecordStore store;
    CollectionStore collections{store};
    EXPECT_EQ(collections.create(" \n ").name, "Untitled");
    const auto trip = collections.create("  Trip  ");
    EXPECT_EQ(trip.name, "Trip");
    EXPECT_EQ(collections.all().front().name, "Trip");

    BrowserTab blank;
    BrowserTab page;
    page.url.set(URL("https://tarn.example/walks?day=2"));
    page.title.set("Tarn walks");
    collections.add(blank, trip);
    collections.add(page, trip);
    collections.add(page, trip);
    collections.add(Note{.title = "A thought"}, trip);
    const auto items = collections.items(trip);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].urlString, std::nullopt);
    EXPECT_EQ(items[0].title, "New Tab");
    EXPECT_EQ(items[1].urlString, "https://tarn.example/walks?day=2");
    EXPECT_EQ(items[1].kind, "tab");
    EXPECT_NE(items[1].id, items[2].id);
    EXPECT_EQ(items[3].kind, "note");
    EXPECT_EQ(items[3].urlString, std::nullopt);
    EXPECT_EQ(collections.itemCount(collections.all().back()), 0);
}

} // namespace
} // namespace Harnwick
