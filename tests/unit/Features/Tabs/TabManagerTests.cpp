#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/SearchEngines/KagiAuthService.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/SiteData/CookieControlService.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Features/Tabs/PagePresentation.h"
#include "Features/Tabs/RecentlyClosedService.h"
#include "Features/Tabs/TabManager.h"
#include "Features/Tabs/WorkspaceService.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"
#include "unit/Features/Tabs/TabWorld.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

namespace Harnwick {
namespace {

using testing::ElementsAre;
using Tab = TabManager::Tab;

void serve(const TestServer::Request& request, TestServer::Connection& connection) {
    if (request.target == "/redirect")
        return connection.respond(302, "", "Location: /landed?gclid=1\r\n");
    if (request.target.starts_with("/loop"))
        return connection.respond(302, "", "Location: /loop?gclid=1\r\n");
    if (request.target == "/popup")
        return connection.respond(200, "<script>open('/ad')</script><a href=/linked?gclid=1 target=_blank>Link</a>",
                                  "Content-Type: text/html\r\n");
    if (request.target == "/file")
        return connection.respond(200, "contents", "Content-Disposition: attachment; filename=a.bin\r\n");
    connection.respond(200,
                       "<title>Page</title><script>document.title = 'Scripted'</script>"
                       "<p style='height: 9000px'>Some words that are worth reading.",
                       "Content-Type: text/html\r\n");
}

class TabManagerTest : public testing::Test, protected TabWorld {};

TEST_F(TabManagerTest, NormalTabsComeBackAsleepWhateverPrivateOnesDo) {
    tabs.load(URL("https://one.example/story"));
    tabs.newTab(false, URL("https://two.example/"));
    tabs.newTab(true, URL("https://secret.example/"));
    TabManager(true, services).load(URL("https://private-window.example/"));

    const TabManager restored(false, services);
    ASSERT_EQ(restored.tabs().size(), 2u);
    EXPECT_EQ(restored.tabs()[0]->url.get(), URL("https://one.example/"));
    EXPECT_TRUE(restored.tabs()[0]->isSleeping.get());
    EXPECT_EQ(restored.selectedTab(), restored.tabs()[1]);
}

TEST_F(TabManagerTest, TheOldestUnpinnedTabMakesRoomAtTheLimit) {
    const auto pinned = tabs.selectedTab();
    tabs.togglePin(pinned);
    const auto oldest = tabs.newTab();
    for (std::size_t count = 2; count <= TabManager::mostTabs; ++count)
        tabs.newTab();
    EXPECT_EQ(tabs.tabs().size(), TabManager::mostTabs);
    EXPECT_EQ(tabs.tabs().front(), pinned);
    EXPECT_FALSE(tabs.tab(oldest->id));
}

TEST_F(TabManagerTest, AClosedTabIsRememberedByItsSiteOnlyAndNotWhenPrivate) {
    RecentlyClosedService closed(store);
    tabs.recentlyClosed = &closed;
    const auto close = [&](const char* address, bool isPrivate = false) {
        tabs.close(tabs.newTab(isPrivate, address ? std::optional(URL(address)) : std::nullopt));
    };
    close("https://News.example:8443/deep/story?id=1#top");
    close("https://secret.example/", true);
    close("https://user:pass@login.example/");
    close("file:///etc/passwd");
    close(nullptr);
    close("https://news.example:8443/other");
    TabManager(true, services).close(TabManager(true, services).selectedTab());

    const auto rows = closed.all();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].urlString, "https://news.example:8443/");
    EXPECT_EQ(rows[0].title, "news.example");

    EXPECT_EQ(closed.restoreLast(tabs), URL("https://news.example:8443/"));
    EXPECT_EQ(tabs.selectedTab()->url.get(), URL("https://news.example:8443/"));
    EXPECT_EQ(closed.all().size(), 1u);
    closed.restoreLast(tabs);
    EXPECT_THROW(closed.restoreLast(tabs), std::runtime_error);
}

TEST_F(TabManagerTest, OnlyTheNewestClosedTabsAreKept) {
    RecentlyClosedService closed(store);
    for (int i = 0; i <= static_cast<int>(RecentlyClosedService::cap); ++i)
        closed.record(URL(fmt::format("https://site{}.example/", i)), false);
    const auto rows = closed.all();
    EXPECT_EQ(store.table<RecentlyClosedTab>().count(), RecentlyClosedService::cap);
    EXPECT_EQ(rows.front().title, "site50.example");
    EXPECT_EQ(rows.back().title, "site1.example");
}

TEST_F(TabManagerTest, ThereIsAlwaysOneDefaultSpace) {
    WorkspaceService spaces(store);
    WorkspaceService again(store);
    ASSERT_EQ(spaces.all().size(), 1u);
    EXPECT_EQ(spaces.defaultSpace().name, "Personal");

    spaces.create(" \n ");
    spaces.create("item 10");
    spaces.create("  Item 2 ");
    spaces.create("alpha", true);
    std::vector<std::string> names;
    for (const auto& space : spaces.all())
        names.push_back(space.name);
    EXPECT_THAT(names, ElementsAre("alpha", "Item 2", "item 10", "Personal", "Space"));
    EXPECT_EQ(spaces.defaultSpace().name, "alpha");

    RecordStore other;
    other.table<Workspace>().insert({.name = "Personal"});
    EXPECT_TRUE(WorkspaceService(other).defaultSpace().isDefault);
    EXPECT_EQ(other.table<Workspace>().count(), 2u);
}

TEST_F(TabManagerTest, SpacesShowTheirOwnTabsBesidePrivateAndPinnedOnes) {
    const auto personal = WorkspaceService(store).defaultSpace().id;
    const auto first = tabs.selectedTab();
    const auto secret = tabs.newTab(true);
    tabs.assignUnscopedTabs(personal);
    EXPECT_EQ(first->workspaceID.get(), personal);
    EXPECT_EQ(secret->workspaceID.get(), std::nullopt);

    const auto work = WorkspaceService(store).create("Work").id;
    tabs.switchWorkspace(work);
    EXPECT_EQ(tabs.selectedTab(), secret);
    const auto fresh = tabs.newTab();
    EXPECT_EQ(fresh->workspaceID.get(), work);
    EXPECT_THAT(tabs.visibleTabs(), ElementsAre(secret, fresh));
    tabs.switchWorkspace(personal);
    EXPECT_THAT(tabs.visibleTabs(), ElementsAre(first, secret));
}

TEST_F(TabManagerTest, SuggestionsComeFromBookmarksFirstAndEachAddressOnce) {
    BookmarkStore bookmarks(store);
    settings.saveHistory.set(true);
    for (int i = 0; i < 8; ++i)
        bookmarks.add(URL(fmt::format("https://recipes{}.example/", i)), fmt::format("Recipes {}", i));
    for (int i = 0; i < 9; ++i)
        history.recordVisit(URL(fmt::format("https://recipes{}.example/", i + 4)), false);
    const PrivateSuggestionService suggestions(history, bookmarks);

    EXPECT_TRUE(suggestions.suggestions(" r ").empty());
    const auto found = suggestions.suggestions(" recipes");
    ASSERT_EQ(found.size(), PrivateSuggestionService::mostSuggestions);
    std::set<std::string> addresses;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].source, i < 6 ? "Bookmark" : "History") << i;
        EXPECT_TRUE(addresses.insert(found[i].url.string()).second) << found[i].url.string();
    }
}

TEST_F(TabManagerTest, OpenTabsAreFoundByTitleAddressOrHost) {
    const auto cafe = tabs.newTab();
    cafe->title.set("Café Menu");
    const auto host = tabs.newTab(false, URL("https://docs.example/guide"));
    EXPECT_THAT(OpenTabSearchService::matches("cafe", tabs.tabs()), ElementsAre(cafe));
    EXPECT_THAT(OpenTabSearchService::matches("DOCS.example", tabs.tabs()), ElementsAre(host));
    EXPECT_EQ(OpenTabSearchService::matches("  ", tabs.tabs()), tabs.tabs());
}

TEST_F(TabManagerTest, ZoomIsRememberedForASiteButNeverForAPrivateTab) {
    const auto tab = tabs.newTab(false, URL("https://wide.example/page"));
    tabs.setZoom(4.0, *tab);
    EXPECT_EQ(tab->pageZoom.get(), 3.0);
    EXPECT_EQ(PageZoomService(defaults).zoom("wide.example"), 3.0);

    const auto secret = tabs.newTab(true, URL("https://secret.example/"));
    tabs.setZoom(1.5, *secret);
    EXPECT_EQ(secret->pageZoom.get(), 1.5);
    EXPECT_EQ(PageZoomService(defaults).zoom("secret.example"), 1.0);
    EXPECT_FALSE(Text::contains(defaults.value("hwkx.pageZoomByHost").dump(), "secret"));

    PageZoomService(defaults).setZoom(0.1, "small.example");
    EXPECT_EQ(PageZoomService(defaults).zoom("small.example"), 0.75);
}

class TabPageTest : public TabManagerTest {
protected:
    void SetUp() override {
        if (!gtk_init_check())
            GTEST_SKIP() << "Needs a display.";
    }

    void waitForPage(const Tab& tab, const URL& url) {
        runUntil([&] { return tab->url.get() == url && tab->extractedContent.get(); }, 20s);
    }
    Tab open(const URL& url, bool isPrivate = false) {
        const auto tab = tabs.newTab(isPrivate, url);
        tabs.show(*tab);
        waitForPage(tab, url);
        return tab;
    }
    JSON run(const Tab& tab, std::string script) { return wait(tabs.view(*tab)->evaluate(script, ScriptWorld::page)); }
    std::vector<std::string> requested() const {
        std::vector<std::string> targets;
        for (const auto& request : server.requests()) {
            if (request.target != "/favicon.ico")
                targets.push_back(request.target);
        }
        return targets;
    }

    TestServer server{serve};
};

TEST_F(TabPageTest, TrackingParametersNeverReachTheServer) {
    const auto tab = open(server.url("/start"));
    run(tab, "location = '/scripted?utm_source=x&kept=1'");
    waitForPage(tab, server.url("/scripted?kept=1"));
    tabs.load(server.url("/redirect?fbclid=1"));
    waitForPage(tab, server.url("/landed"));
    EXPECT_THAT(requested(), ElementsAre("/start", "/scripted?kept=1", "/redirect", "/landed"));
    EXPECT_EQ(stats.value(PrivacyCounter::trackingParametersStripped), 3);
}

TEST_F(TabPageTest, ASiteThatUndoesTheRewriteEndsInAnError) {
    const auto tab = tabs.newTab(false, server.url("/loop"));
    tabs.show(*tab);
    runUntil([&] { return tab->lastError.get().has_value(); }, 20s);
    EXPECT_EQ(tab->lastError.get(), "This link can’t be rewritten safely. Nothing was loaded.");
    EXPECT_THAT(requested(), ElementsAre("/loop", "/loop"));
}

TEST_F(TabPageTest, AFormIsNotSentUnencrypted) {
    const auto tab = open(server.url("/start"));
    run(tab, "document.body.innerHTML = '<form method=post action=/sent></form>'; document.forms[0].submit()");
    runUntil([&] { return tab->lastError.get().has_value(); }, 20s);
    EXPECT_THAT(requested(), ElementsAre("/start"));
}

TEST_F(TabPageTest, BlockedScriptsHoldForThatSiteOnly) {
    sites.update("127.0.0.1", [](auto& site) { site.blockScripts = true; });
    const auto tab = open(server.url("/start"));
    EXPECT_EQ(tab->extractedContent.get()->title, "Page");
    const auto elsewhere = *server.url("/start").withHost("localhost");
    tabs.load(elsewhere);
    waitForPage(tab, elsewhere);
    EXPECT_EQ(tab->extractedContent.get()->title, "Scripted");
}

TEST_F(TabPageTest, PrivateTabsShareCookiesOnlyWithEachOtherAndOnlyWhileOpen) {
    const auto first = open(server.url(), true);
    run(first, "document.cookie = 'private=1'");
    const auto second = open(server.url(), true);
    EXPECT_EQ(run(second, "document.cookie"), "private=1");
    EXPECT_TRUE(history.items().empty());
    EXPECT_EQ(run(open(server.url()), "document.cookie"), "");
    tabs.close(first);
    tabs.close(second);
    EXPECT_EQ(run(open(server.url(), true), "document.cookie"), "");
}

TEST_F(TabPageTest, ClearingASitesCookiesSparesOtherSites) {
    const auto tab = open(server.url(), true);
    run(tab, "document.cookie = 'a=1'; document.cookie = 'b=2'; document.cookie");
    const auto cookies = tabs.view(*tab)->dataStore();
    EXPECT_EQ(wait(CookieControlService::clearCookies("27.0.0.1", cookies)), 0u);
    EXPECT_EQ(wait(CookieControlService::clearCookies(".127.0.0.1.", cookies)), 2u);
    EXPECT_EQ(wait(CookieControlService::clearCookies("127.0.0.1", cookies)), 0u);
}

TEST_F(TabPageTest, LoweredShieldsHoldForThatSiteOnly) {
    const TemporaryDirectory folder;
    const auto list = wait(ContentRuleListStore(folder.path())
                               .compile("ads", R"([{"trigger": {"url-filter": "/ad"}, "action": {"type": "block"}}])"));
    tabs.bindings.ruleLists = [&]() -> Task<std::vector<ContentRuleList>> { co_return std::vector{list}; };
    const auto reachesAd = [&](const Tab& tab) {
        return wait(tabs.view(*tab)->callFunction("return fetch('/ad').then(() => true, () => false);", JSON::object(),
                                                  ScriptWorld::page));
    };
    sites.update("127.0.0.1", [](auto& site) { site.shieldsDown = true; });
    const auto elsewhere = *server.url("/start").withHost("localhost");

    const auto tab = open(elsewhere);
    EXPECT_EQ(reachesAd(tab), false);
    for (const auto& url : {server.url("/start"), elsewhere}) {
        run(tab, "location = " + jsonText(url));
        waitForPage(tab, url);
        EXPECT_EQ(reachesAd(tab), url != elsewhere);
    }
}

TEST_F(TabPageTest, ATabSleepsOverTheCapAndWakesWhereItWas) {
    tabs.liveWebViewCap.set(1);
    const auto tab = open(server.url("/long"));
    run(tab, "scrollTo(0, 500); dispatchEvent(new Event('scroll'))");
    runUntil([&] { return tab->scrollOffset == 500; }, 20s);
    open(server.url("/other"));
    EXPECT_TRUE(tab->isSleeping.get());
    EXPECT_EQ(tabs.liveViewCount(), 1u);

    tabs.select(tab);
    tabs.show(*tab);
    runUntil([&] { return !tab->needsScrollRestore; }, 20s);
    EXPECT_EQ(run(tab, "scrollY"), 500);
}

TEST_F(TabPageTest, APaymentPageIsNeitherReadNorPictured) {
    const auto tab = open(server.url("/start"));
    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, tabs.show(*tab).widget());
    gtk_window_present(window);
    runUntil([&] { return run(tab, "innerWidth") > 0; }, 20s);
    EXPECT_THAT(std::string(asStringView(wait(tabs.captureJPEG(tab)).value())), testing::StartsWith("\xFF\xD8"));
    // For reading its text, the visible area as it is, and without loss.
    const auto png = wait(tabs.capturePNG(tab)).value();
    ASSERT_THAT(std::string(asStringView(png)), testing::StartsWith("\x89PNG"));
    const auto readInt = [&](std::size_t offset) {
        return png[offset] << 24 | png[offset + 1] << 16 | png[offset + 2] << 8 | png[offset + 3];
    };
    EXPECT_EQ(readInt(16), run(tab, "innerWidth * devicePixelRatio"));
    EXPECT_EQ(readInt(20), run(tab, "innerHeight * devicePixelRatio"));

    tabs.load(server.url("/checkout"));
    runUntil([&] { return tab->containsPaymentFields.get() && !tab->isLoading.get(); }, 20s);
    EXPECT_FALSE(wait(tabs.extractContent(tab)));
    EXPECT_FALSE(wait(tabs.captureJPEG(tab)));
    EXPECT_FALSE(wait(tabs.capturePNG(tab)));
    EXPECT_ANY_THROW(wait(tabs.evaluateBundledJavaScript("1")));
    gtk_window_destroy(window);
}

TEST_F(TabPageTest, OnlyAWindowThatTheUserAskedForOpens) {
    const auto tab = tabs.newTab(false, server.url("/popup"));
    tabs.show(*tab);
    runUntil([&] { return tab->lastPopupBlocked.get(); }, 20s);
    EXPECT_EQ(tabs.selectedTab(), tab);

    // The page's window, cleaned before its request leaves.
    run(tab, "document.links[0].click()");
    runUntil([&] { return tabs.selectedTab() != tab && tabs.selectedTab()->url.get() == server.url("/linked"); }, 20s);
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/linked?gclid=1");
}

TEST_F(TabPageTest, ADownloadArrivesAndLeavesThePageInPlace) {
    std::optional<WebDownload> download;
    tabs.bindings.onDownload = [&](WebDownload started, bool) { download.emplace(std::move(started)); };
    const auto tab = open(server.url("/start"));
    run(tab, "location = '/file'");
    runUntil([&] { return download.has_value(); }, 20s);
    EXPECT_EQ(wait(download->offer(), 20s).suggestedFilename, "a.bin");

    const TemporaryDirectory folder;
    wait(download->saveTo(folder.path() / "saved"), 20s);
    EXPECT_EQ(Files::read(folder.path() / "saved"), "contents");
    EXPECT_EQ(tab->url.get(), server.url("/start"));
    EXPECT_EQ(tab->lastError.get(), std::nullopt);
}

} // namespace
} // namespace Harnwick
