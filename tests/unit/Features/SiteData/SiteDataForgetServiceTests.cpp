#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/SiteData/SiteDataForgetService.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestPage.h"

namespace Harnwick {
namespace {

using Tab = SiteDataForgetService::Tab;

class SiteData : public testing::Test {
protected:
    static void setCookie(TestPage& page, const std::string& host) {
        page.show("<script>document.cookie = 'id=1; max-age=600';</script>", URL("https://" + host + "/"));
        ASSERT_TRUE(hasCookie(page, host));
    }

    static bool hasCookie(TestPage& page, const std::string& host) {
        page.show("<p>", URL("https://" + host + "/"));
        return page.run("return document.cookie !== '';");
    }

    void visit(const std::string& host) { store.table<HistoryItem>().insert({.urlString = "https://" + host + "/"}); }
    std::vector<std::string> history() { return mapped(store.table<HistoryItem>().all(), &HistoryItem::urlString); }
    std::int64_t forgotten() const { return stats.value(PrivacyCounter::sitesForgotten); }

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    SiteSettingsStore sites{defaults};
    PrivacyStats stats{defaults};
    RecordStore store{folder.path() / "store"};
    std::vector<Tab> openTabs;
    SiteDataForgetService service{sites, settings, store, stats, [this] { return openTabs; }};
    TestPage privatePage;
    TestPage page{WebsiteDataStore::persistent()};
};

TEST_F(SiteData, ForgettingRemovesOneSiteFromBothStoresAndTheHistory) {
    for (const auto* host : {"www.example.org", "notexample.org"}) {
        setCookie(page, host);
        visit(host);
    }
    setCookie(privatePage, "example.org");

    wait(service.forget("example.org", true, privatePage.view.dataStore()));
    EXPECT_FALSE(hasCookie(page, "www.example.org"));
    EXPECT_FALSE(hasCookie(privatePage, "example.org"));
    EXPECT_TRUE(hasCookie(page, "notexample.org"));
    EXPECT_THAT(history(), testing::ElementsAre("https://notexample.org/"));
    EXPECT_EQ(forgotten(), 1);
}

TEST_F(SiteData, OnlyTheLastNormalTabOfAMarkedSiteForgetsIt) {
    const auto forgottenAfterClosing = [&](const Tab& tab) {
        service.tabClosing(tab);
        runUntil([&] { return !service.isBusy(); });
        return forgotten();
    };
    const Tab closing{UUID::generate(), URL("https://a.example.org/")};
    EXPECT_EQ(forgottenAfterClosing(closing), 0);

    sites.update("example.org", [](auto& site) { site.forgetOnClose = true; });
    EXPECT_EQ(forgottenAfterClosing({.id = closing.id, .url = closing.url, .isPrivate = true}), 0);
    openTabs = {closing, {UUID::generate(), URL("https://b.example.org/")}};
    EXPECT_EQ(forgottenAfterClosing(closing), 0);
    // A window that restored the same session holds a tab of the same id, which keeps the site open.
    const int otherWindow = 0;
    openTabs = {closing, {.id = closing.id, .url = closing.url, .window = &otherWindow}};
    EXPECT_EQ(forgottenAfterClosing(closing), 0);
    openTabs = {closing, {UUID::generate(), URL("https://b.example.org/"), true}};
    EXPECT_EQ(forgottenAfterClosing(closing), 1);
}

TEST_F(SiteData, HistoryThatStaysIsReportedAndNotCounted) {
    for (const auto* host : {"a.example.org", "stuck.example.org", "z.example.org"})
        visit(host);
    Database(folder.path() / "store")
        .execute("CREATE TRIGGER stuck BEFORE DELETE ON HistoryItem WHEN old.urlString LIKE '%stuck%' "
                 "BEGIN SELECT RAISE(ABORT, 'stuck'); END");

    EXPECT_THROW(wait(service.forget("example.org", true)), HarnwickError);
    EXPECT_THAT(history(), testing::ElementsAre("https://stuck.example.org/"));
    EXPECT_EQ(forgotten(), 0);
}

} // namespace
} // namespace Harnwick
