#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Shared/SharedInboxFileStore.h"
#include "Features/Library/ReaderArticle.h"
#include "Features/Library/ShareInboxService.h"
#include "Features/Library/StartPageFavoriteBuilder.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/SearchEngines/KagiAuthService.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Features/Tabs/RecentlyClosedService.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"
#include "unit/Features/Tabs/TabWorld.h"

namespace Harnwick {
namespace {

using namespace StartPageFavoriteBuilder;

StartPageSite site(const char* address, std::string title = "") {
    return {UUID::generate(), std::move(title), URL(address)};
}

TEST(StartPageFavoriteBuilder, NamesSitesShortlyAndAfterTheirHost) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"", "https://www.shop.www.garden.example/", "Shop"},
        {"WWW.Garden.Example", "https://www.garden.example/", "Garden"},
        {"garden.example", "https://www.garden.example/", "Garden"},
        {"  Fourteen chars  ", "https://a.example/", "Fourteen chars"},
        {"Fifteen letters", "https://a.example/", "Fifteen lette…"},
        {"Größenänderung!", "https://a.example/", "Größenänderun…"},
    };
    for (const auto& [title, address, expected] : rows)
        EXPECT_EQ(displayName(title, URL(address)), expected) << title;
    EXPECT_EQ(normalizedHost(URL("https://shop.www.Garden.example/x")), "shop.garden.example");
}

TEST(StartPageFavoriteBuilder, KeepsOneTileAHostBookmarksFirstThenNumberedPlaces) {
    const auto bookmark = site("https://www.garden.example/roses", "Roses");
    const auto older = site("https://garden.example/tulips", "Tulips");
    const auto visited = site("https://garden.example/", "garden.example");
    const auto other = site("https://tides.example/");
    const auto slots = StartPageFavoriteBuilder::slots({bookmark, older}, {visited, other});
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0], StartPageFavoriteSlot(bookmark));
    EXPECT_EQ(slots[1], StartPageFavoriteSlot(other));
    EXPECT_EQ(slots[2], StartPageFavoriteSlot(0));
    EXPECT_EQ(slots[3], StartPageFavoriteSlot(1));
    EXPECT_TRUE(StartPageFavoriteBuilder::slots({bookmark}, {}, 0).empty());
    EXPECT_EQ(hue(URL("https://www.garden.example/")), hue(URL("https://garden.example/a")));
}

TEST(ReaderArticle, DropsOnlyTheLeadingLinesThatRepeatTheTitle) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"Quasars\n\nHow far\nQuasars\n\nText", "Quasars", "How far\nQuasars\n\nText"},
        {"  Quasars \r\nBody", "Quasars", "Body"},
        {"Quasars explained\nBody", "Quasars", "Quasars explained\nBody"},
        {"", "Quasars", ""},
        {"\n\nBody", "", "Body"},
    };
    for (const auto& [text, title, expected] : rows)
        EXPECT_EQ(ReaderArticle::body(text, title), expected) << text;
}

class LibraryTest : public testing::Test, protected TabWorld {
protected:
    NoteStore notes{store};
    Observable<bool> showNotes;
    Observable<bool> showAssistant;
    Observable<std::string> assistantInput;
};

TEST_F(LibraryTest, ClosedTabsKeepOnlyPublicSiteRootsAndTheNewestFifty) {
    RecentlyClosedService closed(store);
    closed.record(URL("https://deep.example/a/b?q=secret#x"), false);
    closed.record(URL("https://private.example/"), true);
    closed.record(URL("https://user:pass@creds.example/"), false);
    closed.record(URL("file:///etc/passwd"), false);
    closed.record(std::nullopt, false);
    const auto kept = closed.all();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].urlString, "https://deep.example/");
    EXPECT_EQ(kept[0].title, "deep.example");

    for (int index = 0; index < 60; ++index)
        closed.record(URL("https://site" + std::to_string(index) + ".example/"), false);
    EXPECT_EQ(closed.all().size(), RecentlyClosedService::cap);
    EXPECT_EQ(store.table<RecentlyClosedTab>().all().size(), RecentlyClosedService::cap);

    const auto before = tabs.tabs().size();
    EXPECT_EQ(closed.restoreLast(tabs), URL("https://site59.example/"));
    EXPECT_EQ(tabs.tabs().size(), before + 1);
    EXPECT_EQ(tabs.selectedTab()->url.get(), URL("https://site59.example/"));
    EXPECT_EQ(closed.all().size(), RecentlyClosedService::cap - 1);
}

TEST_F(LibraryTest, RestoringNothingSaysSo) {
    RecentlyClosedService closed(store);
    try {
        closed.restoreLast(tabs);
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "No recently closed tab");
    }
}

TEST_F(LibraryTest, OpenTabsAreFoundByTitleOrHostIgnoringCaseAndAccents) {
    const auto cafe = tabs.newTab(false, URL("https://menu.example/"));
    cafe->title.set("Café Lune");
    const auto blank = tabs.newTab(false);
    const auto all = tabs.tabs();
    EXPECT_EQ(OpenTabSearchService::matches(" \n", all), all);
    EXPECT_EQ(OpenTabSearchService::matches("cafe", all), std::vector{cafe});
    EXPECT_EQ(OpenTabSearchService::matches("MENU.EX", all), std::vector{cafe});
    EXPECT_EQ(OpenTabSearchService::matches("new tab", all).back(), blank);
}

TEST_F(LibraryTest, SharedPagesBecomeOneNoteOrAnOpenedPageAndLeaveTheInbox) {
    ShareInboxService inbox(store, notes);
    for (const auto& file : Files::list(SharedInboxFileStore::directory()))
        Files::remove(file);
    SharedInboxFileStore::write(
        {.urlString = "https://later.example/", .title = "Later", .destination = "ask", .createdAt = Date::now()});
    SharedInboxFileStore::write({.urlString = "https://first.example/x",
                                 .title = "First",
                                 .destination = "summary",
                                 .createdAt = Date::now() - 60s});
    // The share extension never writes such an address, but any program can leave a file in the inbox.
    const auto broken = SharedInboxFileStore::write({.urlString = "https://placeholder.example/"});
    Files::write(broken,
                 Text::replaceAll(*Files::tryRead(broken), "https:\\/\\/placeholder.example\\/", "not an address"));

    const auto items = inbox.importPendingFiles();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "First");
    EXPECT_EQ(items[0].destination, "note");
    EXPECT_EQ(items[1].destination, "ask");
    EXPECT_TRUE(SharedInboxFileStore::pending().empty());
    EXPECT_TRUE(std::ranges::none_of(Files::list(SharedInboxFileStore::directory()),
                                     [](const auto& file) { return file.extension() == ".json"; }));

    const ShareInboxService::Window window{tabs, showNotes, showAssistant, assistantInput};
    inbox.consume(items[0], window);
    inbox.consume(items[0], window);
    const auto saved = notes.all();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].markdown, "Shared from another app.\n\nhttps://first.example/x");
    EXPECT_EQ(saved[0].sourceTitle, "First");
    EXPECT_TRUE(*showNotes);

    inbox.consume(items[1], window);
    EXPECT_EQ(tabs.selectedTab()->url.get(), URL("https://later.example/"));
    EXPECT_TRUE(*showAssistant);
    EXPECT_EQ(*assistantInput, "What does this shared page say?");
    EXPECT_TRUE(std::ranges::all_of(store.table<SharedInboxItem>().all(), &SharedInboxItem::consumed));
}

} // namespace
} // namespace Harnwick
