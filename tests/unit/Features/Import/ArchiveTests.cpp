#include "Features/Import/ZipArchive.h"
#include "unit/Features/Import/ImportTestSupport.h"
#include "unit/Features/Import/ZipWriter.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;
using Source = BrowserImportPayload::Source;

constexpr std::string_view bookmarksHTML =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://a.example/\">A</A>"
    "<DT><A HREF=\"javascript:x()\">J</A></DL>";
constexpr std::string_view historyJSON =
    R"({"history": [{"url": "https://h.example/", "time_usec": 1704067200000000, "title": "H"}]})";

std::string noFiles() {
    return Refusal::noFilesInArchive;
}

TEST(Archives, ReadASafariExportAndNameWhatTheyLeaveUnread) {
    const auto archive = zip({
        {.name = "Safari Export/"},
        {.name = "Safari Export/Bookmarks.html", .content = std::string(bookmarksHTML)},
        {.name = "Safari Export/History.json", .content = std::string(historyJSON)},
        {.name = "Safari Export/Passwords.csv", .content = "url,user,password"},
        {.name = "Safari Export/PaymentCards.json", .content = "{}"},
        {.name = "Safari Export/Extensions.json", .content = "{}"},
        {.name = "Safari Export/.DS_Store", .content = "x"},
        {.name = "__MACOSX/Safari Export/._Bookmarks.html", .content = std::string(bookmarksHTML)},
        {.name = "notes.txt", .content = std::string(bookmarksHTML)},
    });
    const auto payload = parse(archive, "Safari Export.zip");
    EXPECT_EQ(payload.source, Source::safariExport);
    EXPECT_EQ(addresses(payload), (std::vector<std::string>{"https://a.example/", "https://h.example/"}));
    EXPECT_EQ(payload.skipped, 1);
    EXPECT_EQ(payload.ignoredFiles,
              (std::vector<std::string>{"Passwords.csv", "PaymentCards.json", "Extensions.json"}));
}

TEST(Archives, TellASafariExportByItsExactHistoryName) {
    const std::pair<std::vector<ZipMember>, Source> rows[] = {
        {{{.name = "BOOKMARKS.HTML", .content = std::string(bookmarksHTML)}}, Source::archive},
        {{{.name = "Bookmarks.html", .content = std::string(bookmarksHTML)},
          {.name = "history.json", .content = R"({"Browser History": []})"}},
         Source::archive},
        {{{.name = "Bookmarks.html", .content = std::string(bookmarksHTML)},
          {.name = "History.json", .content = "not json"}},
         Source::safariExport},
        {{{.name = "h.json", .content = std::string(historyJSON)}}, Source::safariExport},
    };
    for (const auto& [members, source] : rows)
        EXPECT_EQ(parse(zip(members), "").source, source) << members[0].name;
}

TEST(Archives, ReadTheMembersOfEveryKindOfWriterAlike) {
    const auto expected = parse(zip({{.name = "b.html", .content = std::string(bookmarksHTML)}}), "");
    const std::vector<ZipMember> rows[] = {
        {{.name = "b.html", .content = std::string(bookmarksHTML), .deflate = false}},
        {{.name = "b.html", .content = std::string(bookmarksHTML), .dataDescriptor = true}},
    };
    for (const auto& members : rows)
        EXPECT_EQ(parse(zip(members), ""), expected);
    EXPECT_EQ(parse(zip({{.name = "b.html", .content = std::string(bookmarksHTML)}}, std::string(65'535, 'c')), ""),
              expected)
        << "the longest comment";
}

TEST(Archives, PassOverMembersThatCannotBeReadAndFailWhenNoneIsLeft) {
    const auto html = std::string(bookmarksHTML);
    // A second end record in the comment, which is found first and points at no directory.
    const std::string fakeEnd("PK\x05\x06\0\0\0\0\x01\0\x01\0\0\0\0\0\x05\0\0\0\0\0", 22);
    const std::pair<std::string, std::string> rows[] = {
        {zip({{.name = "b.html", .content = html, .encrypted = true}}), noFiles()},
        {zip({{.name = "b.html", .content = html, .declaredSize = static_cast<std::uint32_t>(html.size() + 1)}}),
         noFiles()},
        {zip({{.name = "b.html", .content = html, .declaredSize = static_cast<std::uint32_t>(html.size() - 1)}}),
         noFiles()},
        {zip({{.name = "b.html", .content = html, .declaredSize = 0}}), noFiles()},
        {zip({{.name = "b.html", .content = html}}).substr(0, 40), Refusal::damagedZIP},
        {zip({{.name = "b.html", .content = html}}, fakeEnd), Refusal::damagedZIP},
    };
    for (const auto& [archive, expected] : rows)
        EXPECT_EQ(failureOf([&] { parse(archive, "a.zip"); }), expected);

    EXPECT_EQ(failureOf([] { parseArchive(zip({})); }), noFiles());

    auto otherMethod = zip({{.name = "b.html", .content = html, .deflate = false}});
    otherMethod[8] = 12;
    otherMethod[otherMethod.find("PK\x01\x02") + 10] = 12;
    EXPECT_EQ(failureOf([&] { parse(otherMethod, "a.zip"); }), noFiles());
}

TEST(Archives, ReadNestedArchivesFourLevelsDeepAndNoDeeper) {
    const auto nested = [](int levels) {
        auto archive = zip({{.name = "b.html", .content = std::string(bookmarksHTML)}});
        for (int level = 1; level < levels; ++level)
            archive = zip({{.name = "inner.json", .content = archive, .deflate = false},
                           {.name = "Passwords.csv", .content = ""}});
        return archive;
    };
    const auto fourDeep = parse(nested(4), "");
    EXPECT_EQ(fourDeep.bookmarks.size(), 1u);
    EXPECT_EQ(fourDeep.ignoredFiles, std::vector<std::string>{"Passwords.csv"}) << "only the outer archive's";
    EXPECT_EQ(failureOf([&] { parse(nested(5), ""); }), noFiles());
    EXPECT_EQ(failureOf([&] { parse(nested(1000), ""); }), noFiles());
}

TEST(Archives, BoundWhatMembersSharingOneStreamUnpack) {
    // Four directory records point at one member of 100,000,000 bytes; three of them fill the bound.
    std::string member(100'000'000, ' ');
    member.replace(0, bookmarksHTML.size(), bookmarksHTML);
    ZipWriter writer;
    writer.add({.name = "x.html", .content = member});
    const auto entry = ZipArchive::entries(writer.finish()).front();
    for (int index = 0; index < 3; ++index)
        writer.record("x.html", 0, 8, 0, static_cast<std::uint32_t>(entry.compressedSize), 100'000'000, 0);
    const auto payload = parse(writer.finish(), "");
    EXPECT_EQ(payload.bookmarks.size(), 3u);
}

TEST(Archives, JoinHistoryToTheNewestFiftyThousandAndCapBookmarks) {
    const auto visits = [](int first) {
        std::string text = R"({"history": [)";
        for (int index = first; index < first + 40'000; ++index)
            text += fmt::format(R"({}{{"url": "https://s{}.example/", "time_usec": {}}})", index == first ? "" : ",",
                                index, 1'704'067'200 + index);
        return text + "]}";
    };
    std::string manyBookmarks = "<DL>";
    for (int index = 0; index < 60'000; ++index)
        manyBookmarks += fmt::format("<DT><A HREF=\"https://b{}.example/\">b</A>", index);
    const auto payload = parse(zip({{.name = "a.json", .content = visits(0)},
                                    {.name = "b.json", .content = visits(40'000)},
                                    {.name = "c.html", .content = manyBookmarks},
                                    {.name = "d.html", .content = manyBookmarks}}),
                               "");
    ASSERT_EQ(payload.history.size(), maximumVisits);
    EXPECT_EQ(payload.history.front().url.string(), "https://s79999.example/");
    EXPECT_EQ(payload.history.back().url.string(), "https://s30000.example/");
    EXPECT_EQ(payload.bookmarks.size(), maximumBookmarks);
    EXPECT_EQ(payload.unread, (BrowserImportPayload::Unread{.bookmarksPastLimit = 20'000, .historyPastLimit = true}))
        << "what the archive's own cap left out, and that of the history it joined";
}

TEST(Archives, RefuseSensitiveNames) {
    for (const auto* name : {"Passwords.csv", "a/CreditCards.json", "payment_methods.json", "cards.html",
                             "Extensions.json", "Autofill.json", "Cookies.json", "bookmarks.csv"})
        EXPECT_TRUE(isSensitive(name)) << name;
    for (const auto* name : {"Bookmarks.html", "History.json", "cardboard/Bookmarks.html"})
        EXPECT_FALSE(isSensitive(name)) << name;
}

} // namespace
} // namespace Harnwick
