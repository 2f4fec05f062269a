#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "unit/Features/Import/ImportTestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;
using Source = BrowserImportPayload::Source;
using Path = std::vector<std::string>;

std::vector<std::pair<std::string, Path>> placed(const BrowserImportPayload& payload) {
    std::vector<std::pair<std::string, Path>> result;
    for (const auto& bookmark : payload.bookmarks)
        result.emplace_back(bookmark.url.string(), bookmark.folderPath.names());
    return result;
}

constexpr std::string_view chromiumFile = R"({
  "checksum": "0", "version": 1,
  "roots": {
    "synced": {"type": "folder", "name": "Mobile", "children": [
      {"type": "url", "name": "Synced", "url": "https://synced.example/", "date_added": "13348540800000000"}]},
    "other": {"type": "folder", "name": "Other bookmarks", "children": [
      {"type": "url", "name": "", "url": "https://other.example/", "date_added": 13348540800000000},
      {"type": "url", "name": "Settings", "url": "chrome://settings/"}]},
    "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
      {"type": "url", "name": "Bar", "url": "https://bar.example/", "guid": "x", "meta_info": {"a": "b"}},
      {"type": "folder", "name": "  ", "children": [
        {"type": "url", "name": "Blank folder", "url": "https://blank.example/"},
        {"type": "folder", "name": "Inner", "children": [
          {"type": "url", "name": "In", "url": "https://in.example/"},
          {}, {"type": 7}, {"type": "url"}]}]}]}
  }
})";

TEST(JSONReaders, ReadsChromiumRootsInTheirOrderWithoutTheRoots) {
    const auto payload = parse(chromiumFile, "Bookmarks");
    EXPECT_EQ(payload.source, Source::chromiumBookmarks);
    const std::vector<std::pair<std::string, Path>> expected = {
        {"https://bar.example/", {}},   {"https://blank.example/", {}},  {"https://in.example/", {"Inner"}},
        {"https://other.example/", {}}, {"https://synced.example/", {}},
    };
    EXPECT_EQ(placed(payload), expected);
    EXPECT_EQ(payload.skipped, 2) << "the chrome: address and the entry without one";
    EXPECT_EQ(payload.bookmarks[3].title, "other.example");
    EXPECT_EQ(payload.bookmarks[3].addedAt, std::nullopt) << "a number, where Chromium writes text";
    EXPECT_EQ(payload.bookmarks[4].addedAt, Date::fromUnixTime(1'704'067'200));

    EXPECT_EQ(parseChromiumBookmarks(JSON::parse(chromiumFile)), payload);
    EXPECT_EQ(failureOf([] { parse(R"({"roots": []})", ""); }), Refusal::notChromiumBookmarks);
}

TEST(JSONReaders, ReadsAFirefoxBackupWithoutItsRoots) {
    const auto payload = parse(R"({"guid": "root________", "title": "", "root": "placesRoot",
      "type": "text/x-moz-place-container", "children": [
        {"title": "menu", "root": "bookmarksMenuFolder", "type": "text/x-moz-place-container", "children": [
          {"title": "Menu item", "type": "text/x-moz-place", "uri": "https://menu.example/", "dateAdded": 1704067200000000},
          {"type": "text/x-moz-place-separator"},
          {"title": "Recent", "type": "text/x-moz-place", "uri": "place:sort=8"}]},
        {"title": "toolbar", "root": "toolbarFolder", "type": "text/x-moz-place-container", "children": [
          {"title": "Toolbar item", "type": "text/x-moz-place", "uri": "https://toolbar.example/"},
          {"title": " Work ", "type": "text/x-moz-place-container", "children": [
            {"title": "Nested", "type": "text/x-moz-place", "uri": "https://work.example/"}]}]}]})",
                               "bookmarks.json");
    EXPECT_EQ(payload.source, Source::firefoxBackup);
    const std::vector<std::pair<std::string, Path>> expected = {
        {"https://menu.example/", {}},
        {"https://toolbar.example/", {}},
        {"https://work.example/", {"Work"}},
    };
    EXPECT_EQ(placed(payload), expected);
    EXPECT_EQ(payload.skipped, 1) << "the place: query; the separator is no entry";
    EXPECT_EQ(payload.bookmarks[0].addedAt, Date::fromUnixTime(1'704'067'200));
}

TEST(JSONReaders, CountTheBookmarksPastTheLimit) {
    const auto entries = [](std::string_view format) {
        std::vector<std::string> each;
        for (int index = 0; index < 100'003; ++index)
            each.push_back(fmt::format(fmt::runtime(format), index));
        return Text::join(each, ",");
    };
    const std::string files[] = {
        R"({"roots": {"other": {"type": "folder", "children": [)" +
            entries(R"({{"type": "url", "name": "{0}", "url": "https://s{0}.example/"}})") + "]}}}",
        R"({"type": "text/x-moz-place-container", "children": [)" +
            entries(R"({{"type": "text/x-moz-place", "uri": "https://s{0}.example/"}})") + "]}",
    };
    for (const auto& file : files) {
        const auto payload = parse(file, "");
        EXPECT_EQ(payload.bookmarks.size(), maximumBookmarks);
        EXPECT_EQ(payload.bookmarks.back().url.string(), "https://s99999.example/");
        EXPECT_EQ(payload.unread.bookmarksPastLimit, 3);
        EXPECT_EQ(payload.skipped, 0);
    }
}

TEST(JSONReaders, VisitListsMergeAddressesAsTheirSourceCounts) {
    const auto takeout = parse(R"({"Browser History": [
        {"title": "Old", "url": "https://news.example/", "time_usec": 1704067200000000},
        {"title": "", "url": "https://news.example/", "time_usec": "1704153600000000"},
        {"title": "Middle", "url": "https://news.example/", "time_usec": 1704100000000000, "visit_count": 9},
        {"title": "No time", "url": "https://none.example/"},
        {"title": "File", "url": "file:///home/me/a.html", "time_usec": 1704067200000000}]})",
                               "BrowserHistory.json");
    EXPECT_EQ(takeout.source, Source::chromeTakeout);
    ASSERT_EQ(takeout.history.size(), 1u);
    EXPECT_EQ(takeout.history[0].visitCount, 3);
    EXPECT_EQ(takeout.history[0].lastVisit, Date::fromUnixTime(1'704'153'600));
    EXPECT_EQ(takeout.history[0].title, "Old") << "a later visit without a title keeps the title";
    EXPECT_EQ(takeout.skipped, 2);

    const auto safari = parse(R"({"metadata": {}, "history": [
        {"url": "https://a.example/", "time_usec": 1704067200, "visit_count": 2, "title": "A"},
        {"url": "https://a.example/", "time_usec": 1704067100, "visit_count": 5, "title": "Older"}]})",
                              "History.json");
    EXPECT_EQ(safari.source, Source::safariHistory);
    ASSERT_EQ(safari.history.size(), 1u);
    EXPECT_EQ(safari.history[0].visitCount, 5);
    EXPECT_EQ(safari.history[0].title, "A");
}

TEST(JSONReaders, KeepTheFiftyThousandNewestVisitsInAStableOrder) {
    std::string text = R"({"Browser History": [)";
    for (std::int64_t index = 0; index < 60'000; ++index) {
        // Pairs of visits share a time, so a sort that is not stable would swap them.
        text += fmt::format(R"({}{{"url": "https://s{}.example/", "time_usec": {}}})", index ? "," : "", index,
                            1'704'067'200'000'000 + (index / 2) * 1'000'000);
    }
    text += "]}";
    const auto payload = parse(text, "");
    ASSERT_EQ(payload.history.size(), maximumVisits);
    EXPECT_EQ(payload.history[0].url.string(), "https://s59998.example/");
    EXPECT_EQ(payload.history[1].url.string(), "https://s59999.example/");
    EXPECT_EQ(payload.history.back().url.string(), "https://s10001.example/");
    EXPECT_TRUE(payload.unread.historyPastLimit);
}

TEST(JSONReaders, RefuseWhatIsNoExportOrNestsTooDeeply) {
    std::string deepTree = R"({"roots": {"bookmark_bar": {"type": "folder", "children": [)";
    for (int index = 0; index < 10'000; ++index)
        deepTree += R"({"type": "folder", "name": "f", "children": [)";
    for (int index = 0; index < 10'000; ++index)
        deepTree += "]}";
    deepTree += "]}}}";
    std::string fiveHundred = R"({"roots": {"bookmark_bar": {"type": "folder", "children": [)";
    for (int index = 0; index < 250; ++index)
        fiveHundred += R"({"type": "folder", "name": "f", "children": [)";
    fiveHundred += R"({"type": "url", "url": "https://deep.example/"})";
    for (int index = 0; index < 250; ++index)
        fiveHundred += "]}";
    fiveHundred += "]}}}";

    const std::pair<std::string, std::string> rows[] = {
        {std::string(100'000, '['), Refusal::unreadableJSON},
        {deepTree, Refusal::unreadableJSON},
        {R"({"history": {"url": "https://a.example/"}})", Refusal::notAnExportJSON},
        {R"({"history": [{"url": "https://a.example/", "time_usec": 1}, 2]})", Refusal::notAnExportJSON},
        {R"([{"roots": {}}])", Refusal::notAnExportJSON},
        {R"({"roots": {}} trailing)", Refusal::unreadableJSON},
        {"{\"roots\": {\"x\": \"\xff\"}}", Refusal::unreadableJSON},
        {fiveHundred, ""},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(failureOf([&] { parse(text, "x.json"); }), expected) << text.substr(0, 60);
    EXPECT_EQ(parse(fiveHundred, "").bookmarks.at(0).folderPath.size(), 250u);
}

} // namespace
} // namespace Harnwick
