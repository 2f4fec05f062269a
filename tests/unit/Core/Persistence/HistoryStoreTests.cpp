#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Calendar.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::ThrowsMessage;

std::vector<std::string> urlsOf(const std::vector<HistoryItem>& items) {
    return mapped(items, &HistoryItem::urlString);
}

class History : public testing::Test {
protected:
    History() { settings.saveHistory.set(true); }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    HistoryStore history{store, settings};
};

TEST_F(History, CountsVisitsBySite) {
    history.recordVisit(URL("https://News.Example.COM/story?id=1#top"), false);
    history.recordVisit(URL("http://news.example.com/other"), false);
    history.recordVisit(URL("https://news.example.com/third"), false);
    history.recordVisit(URL("https://example.net:8443/a"), false);
    history.recordVisit(URL("http://[::1]:8080/local"), false);
    for (const auto* ignored : {"https://user@example.org/", "https://user:pass@example.org/", "https://@example.org/",
                                "about:blank", "file:///etc/passwd", "harnwick://settings", "data:text/plain,x"})
        history.recordVisit(URL(ignored), false);
    history.recordVisit(URL("https://private.example/"), true);

    const auto items = history.items();
    EXPECT_THAT(urlsOf(items), ElementsAre("http://[::1]:8080/", "https://example.net:8443/",
                                           "https://news.example.com/", "http://news.example.com/"));
    EXPECT_EQ(items[2].title, "news.example.com");
    EXPECT_EQ(items[2].visitCount, 2);
    EXPECT_EQ(items[3].visitCount, 1);

    // A private visit leaves a site that is in the history as it was.
    history.recordVisit(URL("https://news.example.com/"), true);
    settings.saveHistory.set(false);
    history.recordVisit(URL("https://news.example.com/"), false);
    history.recordVisit(URL("https://new.example/"), false);
    EXPECT_EQ(history.items(), items);
}

TEST_F(History, SearchesIgnoringCaseAndAccents) {
    for (const auto* site : {"https://cafe-creme.example/", "https://www.example.org/", "https://100percent.example/"})
        history.recordVisit(URL(site), false);
    store.table<HistoryItem>().insert({.urlString = "https://menu.example/", .title = "Café Crème"});

    EXPECT_THAT(urlsOf(history.items("CAFE")), ElementsAre("https://menu.example/", "https://cafe-creme.example/"));
    EXPECT_THAT(urlsOf(history.items("crème")), ElementsAre("https://menu.example/", "https://cafe-creme.example/"));
    EXPECT_THAT(history.items("%"), IsEmpty());
    EXPECT_EQ(history.items(""), history.items());
    EXPECT_THAT(history.items("example", 2), SizeIs(2));
}

TEST_F(History, RanksTheMostVisitedStably) {
    const auto now = Date::now();
    store.table<HistoryItem>().insert({.urlString = "https://a.example/", .visitedAt = now - 3s, .visitCount = 5});
    store.table<HistoryItem>().insert({.urlString = "https://b.example/", .visitedAt = now - 2s, .visitCount = 9});
    store.table<HistoryItem>().insert({.urlString = "https://c.example/", .visitedAt = now - 1s, .visitCount = 5});
    store.table<HistoryItem>().insert(
        {.urlString = "https://private.example/", .visitCount = 99, .isPrivateSession = true});
    EXPECT_THAT(urlsOf(history.frequentlyVisited()),
                ElementsAre("https://b.example/", "https://c.example/", "https://a.example/"));
    EXPECT_THAT(history.frequentlyVisited(1), SizeIs(1));
}

TEST_F(History, ASearchPreparedInStepsFindsWhatTheStoreHolds) {
    for (int number = 0; number < 10; ++number)
        history.recordVisit(URL(fmt::format("https://harbour{}.example/", number)), false);
    const auto revision = history.searchRevision();
    EXPECT_FALSE(history.prepareSearch(4));
    // A visit to a site read already and one to a new site, between the steps.
    history.recordVisit(URL("https://harbour1.example/again"), false);
    history.recordVisit(URL("https://late.example/"), false);
    EXPECT_GT(history.searchRevision(), revision);
    while (!history.prepareSearch(4)) {
    }
    EXPECT_THAT(history.items("harbour"), SizeIs(10));
    EXPECT_THAT(urlsOf(history.items("harbour", 1)), ElementsAre("https://harbour1.example/"));
    EXPECT_THAT(urlsOf(history.items("late")), ElementsAre("https://late.example/"));
}

TEST(HistoryPeriods, StepByCalendarDays) {
    // A Wednesday at 10:00 in the user's time zone.
    const auto now = Calendar::startOfDay(Calendar::fromISO8601("2026-12-23T12:00:00Z").value()) + 10h;
    const HistoryPeriods periods(now);
    const std::vector<std::pair<Date, HistoryPeriod>> cases = {
        {now, HistoryPeriod::today},
        {Calendar::startOfDay(now), HistoryPeriod::today},
        {Calendar::startOfDay(now) - 60s, HistoryPeriod::yesterday},
        {Calendar::startOfDay(Calendar::addingDays(now, -1)), HistoryPeriod::yesterday},
        {Calendar::startOfDay(Calendar::addingDays(now, -1)) - 1s, HistoryPeriod::last7Days},
        {Calendar::addingDays(now, -7), HistoryPeriod::last7Days},
        {Calendar::addingDays(now, -7) - 60s, HistoryPeriod::last30Days},
        {Calendar::addingDays(now, -30), HistoryPeriod::last30Days},
        {Calendar::addingDays(now, -30) - 1s, HistoryPeriod::older},
        {Calendar::addingDays(now, 1), HistoryPeriod::last7Days},
    };
    for (const auto& [date, period] : cases)
        EXPECT_EQ(periods.containing(date), period) << Calendar::iso8601(date);
}

TEST_F(History, GroupsIntoPeriodsThatHaveItems) {
    store.table<HistoryItem>().insert({.urlString = "https://old.example/", .visitedAt = Date::now() - 40 * 24h});
    history.recordVisit(URL("https://today.example/"), false);
    const auto sections = history.grouped();
    ASSERT_THAT(sections, SizeIs(2));
    EXPECT_EQ(sections[0].period, HistoryPeriod::today);
    EXPECT_EQ(sections[1].period, HistoryPeriod::older);
    EXPECT_THAT(urlsOf(sections[1].items), ElementsAre("https://old.example/"));
}

TEST_F(History, ImportsByMergingIntoSites) {
    const auto t1 = Date::fromUnixTime(1'000'000);
    const auto t2 = t1 + 60s;
    store.table<HistoryItem>().insert(
        {.urlString = "https://stored.example/", .title = "stored.example", .visitedAt = t2, .visitCount = 10});

    const auto result = wait(history.importVisits({
        {URL("https://A.example/page"), "ignored", t1, 3},
        {URL("https://a.example/other"), "", t2, 2},
        {URL("https://stored.example/"), "", t1, 4},
        {URL("ftp://skipped.example/"), "", t1, 7},
        {URL("https://zero.example/"), "", t1, 0},
    }));
    EXPECT_THAT(urlsOf(result.created), ElementsAre("https://a.example/", "https://zero.example/"));
    EXPECT_EQ(result.updated, 1);
    const auto imported = store.table<HistoryItem>().where(&HistoryItem::urlString, "https://a.example/").all();
    ASSERT_THAT(imported, SizeIs(1));
    EXPECT_EQ(imported[0].visitCount, 3);
    EXPECT_EQ(imported[0].visitedAt, t2);
    EXPECT_EQ(imported[0].title, "a.example");
    EXPECT_EQ(store.table<HistoryItem>().where(&HistoryItem::urlString, "https://zero.example/").first()->visitCount,
              1);
    EXPECT_EQ(store.table<HistoryItem>().where(&HistoryItem::urlString, "https://stored.example/").first()->visitCount,
              10);

    // The user's own visit since the import stays, and so do the merges.
    history.recordVisit(URL("https://a.example/"), false);
    history.undoImport(result);
    EXPECT_THAT(urlsOf(history.items()), ElementsAre("https://stored.example/"));
}

TEST_F(History, UndoSparesARowThatCameLater) {
    const auto result = wait(history.importVisits({{URL("https://a.example/"), "", Date::now(), 1}}));
    history.clearAll();
    history.recordVisit(URL("https://b.example/"), false);
    history.undoImport(result);
    EXPECT_THAT(urlsOf(history.items()), ElementsAre("https://b.example/"));
}

TEST_F(History, ImportsOnlyWhileHistoryIsSaved) {
    settings.saveHistory.set(false);
    EXPECT_THAT([&] { wait(history.importVisits({})); },
                ThrowsMessage<HarnwickError>("Turn on Save history in Settings to import history."));
}

TEST_F(History, ACountAtItsLimitStaysThere) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    wait(history.importVisits({{URL("https://a.example/"), "", Date::now(), most}}));
    history.recordVisit(URL("https://a.example/"), false);
    EXPECT_EQ(history.items().front().visitCount, most);
}

std::vector<ImportedVisit> visitsToSites(std::size_t count) {
    std::vector<ImportedVisit> visits;
    for (std::size_t index = 0; index < count; ++index)
        visits.push_back({URL(fmt::format("https://site{}.example/", index)), "", Date::fromUnixTime(index), 1});
    return visits;
}

TEST_F(History, AnImportLetsTheWindowWorkBetweenItsParts) {
    history.recordVisit(URL("https://site1.example/"), false);
    std::optional<HistoryStore::ImportResult> result;
    TaskScope scope;
    scope.spawn([&]() -> Task<> { result = co_await history.importVisits(visitsToSites(4001)); });
    // What the import has saved so far is there for the window, which may record a visit and clear meanwhile.
    EXPECT_EQ(history.items().size(), 2000);
    history.recordVisit(URL("https://site1.example/"), false);
    history.recordVisit(URL("https://during.example/"), false);
    runUntil([&] { return result.has_value(); });
    EXPECT_THAT(result->created, SizeIs(4000));
    EXPECT_EQ(history.items().size(), 4002);
    history.undoImport(*result);
    EXPECT_THAT(urlsOf(history.items()), ElementsAre("https://during.example/", "https://site1.example/"));
}

TEST_F(History, AnImportThatFailsOrIsCancelledTakesBackItsRows) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    RecordStore onDisk(file);
    HistoryStore history(onDisk, settings);
    history.recordVisit(URL("https://site1.example/"), false);
    {
        const RefusedChanges refused(file, "HistoryItem", "INSERT", "NEW.urlString = 'https://site3000.example/'");
        EXPECT_THROW(wait(history.importVisits(visitsToSites(4001))), DatabaseError);
    }
    EXPECT_THAT(urlsOf(history.items()), ElementsAre("https://site1.example/"));

    {
        TaskScope scope;
        scope.spawn([&]() -> Task<> { co_await history.importVisits(visitsToSites(4001)); });
        EXPECT_EQ(history.items().size(), 2000);
    }
    EXPECT_THAT(urlsOf(history.items()), ElementsAre("https://site1.example/"));
}

} // namespace
} // namespace Harnwick
