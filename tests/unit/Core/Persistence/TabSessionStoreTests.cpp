#include "Core/Persistence/TabSessionStore.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::Optional;

SessionTab tab(std::optional<std::string_view> address, SessionTab extra = {}) {
    extra.id = UUID::generate();
    if (address)
        extra.url = URL(*address);
    return extra;
}

std::vector<std::string> addressesOf(const TabSessionStore::Session& session) {
    return mapped(session.tabs, [](const SessionTab& tab) { return tab.url ? tab.url->string() : "none"; });
}

TEST(TabSessionStore, KeepsTheSiteOfEachTabThatMayBeKept) {
    RecordStore store;
    TabSessionStore session(store);
    const auto deep = tab("https://Shop.Example.com:8443/cart?item=1#top",
                          {.isPinned = false, .scrollOffset = 8.5, .workspaceID = UUID::generate(), .groupName = "G"});
    session.save({deep, tab("https://private.example/", {.isPrivate = true}), tab(std::nullopt),
                  tab("harnwick://search?q=x"), tab("file:///tmp/page.html"), tab("https://user:pw@example.org/"),
                  tab("http://plain.example/a", {.scrollOffset = 8})});

    const auto states = store.table<BrowserTabState>().orderedBy(&BrowserTabState::orderIndex).all();
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0].orderIndex, 0);
    EXPECT_EQ(states[1].orderIndex, 6);
    EXPECT_EQ(states[0].title, "shop.example.com");

    const auto restored = session.restore();
    ASSERT_TRUE(restored);
    EXPECT_THAT(addressesOf(*restored), ElementsAre("https://shop.example.com:8443/", "http://plain.example/"));
    const auto& first = restored->tabs[0];
    EXPECT_EQ(first.id, deep.id);
    EXPECT_EQ(first.title, "shop.example.com");
    EXPECT_TRUE(first.needsScrollRestore());
    EXPECT_FALSE(restored->tabs[1].needsScrollRestore());
    EXPECT_EQ(first.workspaceID, deep.workspaceID);
    EXPECT_EQ(first.groupName, "G");
    EXPECT_FALSE(first.isPrivate);
    EXPECT_EQ(restored->selectedID, restored->tabs[1].id);
}

TEST(TabSessionStore, SelectsTheFirstPinnedTab) {
    RecordStore store;
    TabSessionStore session(store);
    const std::vector tabs = {tab("https://a.example/"), tab("https://b.example/", {.isPinned = true}),
                              tab("https://c.example/", {.isPinned = true})};
    session.save(tabs);
    EXPECT_EQ(session.restore()->selectedID, tabs[1].id);
}

TEST(TabSessionStore, RestoresNothingFromAnEmptyOrPrivateSession) {
    RecordStore store;
    TabSessionStore session(store);
    session.save({tab("https://a.example/")});
    session.save({tab("https://private.example/", {.isPrivate = true})});
    EXPECT_EQ(session.restore(), std::nullopt);
    EXPECT_TRUE(store.table<BrowserTabState>().isEmpty());

    // Rows that no save of ours writes are passed over.
    store.table<BrowserTabState>().insert({.urlString = "", .orderIndex = 0});
    store.table<BrowserTabState>().insert({.urlString = "https://p.example/", .isPrivate = true});
    store.table<BrowserTabState>().insert({.urlString = std::nullopt});
    EXPECT_EQ(session.restore(), std::nullopt);
    store.table<BrowserTabState>().insert({.urlString = "not an address", .title = "Kept"});
    const auto restored = session.restore();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->tabs.front().url, std::nullopt);
    EXPECT_EQ(restored->tabs.front().title, "Kept");
}

TEST(TabSessionStore, KeepsTheOldSessionWhenTheNewCannotBeSaved) {
    const TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    TabSessionStore session(store);
    session.save({tab("https://old.example/"), tab("https://older.example/")});
    {
        const RefusedChanges refused(folder.path() / "store", "BrowserTabState", "INSERT",
                                     "NEW.urlString = 'https://b.example/'");
        session.save({tab("https://a.example/"), tab("https://b.example/")});
    }
    EXPECT_THAT(addressesOf(session.restore().value()), ElementsAre("https://old.example/", "https://older.example/"));
    session.clear();
    EXPECT_EQ(session.restore(), std::nullopt);
}

} // namespace
} // namespace Harnwick
