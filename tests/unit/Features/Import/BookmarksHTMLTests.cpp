#include "unit/Features/Import/ImportTestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;

/// The shape that browsers write, with the oddities that real files have.
constexpr std::string_view exportedFile = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000000" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DL><p>
        <DT><A HREF="https://toolbar.example/" ADD_DATE="1704067200">On the <b>toolbar</b></A>
        <DT><H3>Recipes &amp; More</H3>
        <DL><p>
            <DT><A HREF="https://soup.example/?a=1&amp;b=2" ADD_DATE="1704067200000">   </A>
            <DT><H3>Bookmarks Menu</H3>
            <DL><p>
                <DT><A href='https://deep.example/' add_date=1704067200000000>Deep</A>
            </DL><p>
        </DL><p>
        <DT><A HREF="javascript:void(document.title)">Bookmarklet</A>
        <DT><A>No address</A>
    </DL><p>
    <DT><H3 PERSONAL_TOOLBAR_FOLDER="TRUE">Odd</H3>
    <DL><p>
        <DT><A HREF="https://odd.example/" ADD_DATE="">Odd one</A>
    </DL><p>
    <DT><H3>First</H3>
    <DT><H3>Second</H3>
    <DL><p>
        <DT><A HREF="https://second.example/">Second</A>
    </DL><p>
    </DL><p>
</DL><p>
<DT><A HREF="https://after.example/">After an extra end of list</A>
)html";

std::vector<std::string> pathOf(const ImportedBookmark& bookmark) {
    return bookmark.folderPath.names();
}

TEST(BookmarksHTML, KeepsFoldersButNotTheBrowsersContainers) {
    const auto payload = parseBookmarksHTML(exportedFile);
    EXPECT_EQ(payload.source, BrowserImportPayload::Source::bookmarksHTML);
    EXPECT_EQ(payload.skipped, 2) << "the bookmarklet and the anchor without an address";
    using Path = std::vector<std::string>;
    const std::tuple<std::string, std::string, Path, std::optional<Date>> expected[] = {
        {"https://toolbar.example/", "On the toolbar", {}, Date::fromUnixTime(1'704'067'200)},
        {"https://soup.example/?a=1&b=2", "soup.example", {"Recipes & More"}, Date::fromUnixTime(1'704'067'200)},
        {"https://deep.example/", "Deep", {"Recipes & More", "Bookmarks Menu"}, Date::fromUnixTime(1'704'067'200)},
        {"https://odd.example/", "Odd one", {"Odd"}, std::nullopt},
        {"https://second.example/", "Second", {"Second"}, std::nullopt},
        {"https://after.example/", "After an extra end of list", {}, std::nullopt},
    };
    ASSERT_EQ(payload.bookmarks.size(), std::size(expected));
    for (std::size_t index = 0; const auto& [address, title, path, added] : expected) {
        const auto& bookmark = payload.bookmarks[index++];
        EXPECT_EQ(bookmark.url.string(), address);
        EXPECT_EQ(bookmark.title, title) << address;
        EXPECT_EQ(pathOf(bookmark), path) << address;
        EXPECT_EQ(bookmark.addedAt, added) << address;
    }
}

TEST(BookmarksHTML, DecodesCharacterReferences) {
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"a &AMP; b &amp; c", "a & b & c"},         {"&lt;&GT;&quot;&apos;&nbsp;", "<>\"' "},
        {"&#x1F600; &#128512; &#X41;", "😀 😀 A"},  {"&#xD800; &#55296;", "&#xD800; &#55296;"},
        {"&copy; &#x110000;", "&copy; &#x110000;"}, {"&abcdefghijk; &abcdefghij;", "&abcdefghijk; &abcdefghij;"},
        {"fish & chips; &", "fish & chips; &"},     {"&&amp;", "&&"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(decodeEntities(text), expected) << text;
}

TEST(BookmarksHTML, ReadsAttributesInAnyQuotingAndStripsTags) {
    const auto attributes = parseAttributes(
        R"(A HREF="https://a.example/?q='x'" data-x='say "hi"' Add_Date=17 flag ICON="data:image/png;base64,AAAA" href="https://later.example/")");
    EXPECT_EQ(attributes.at("href"), "https://later.example/");
    EXPECT_EQ(attributes.at("data-x"), "say \"hi\"");
    EXPECT_EQ(attributes.at("add_date"), "17");
    EXPECT_EQ(attributes.at("icon"), "data:image/png;base64,AAAA");
    EXPECT_FALSE(attributes.contains("flag"));
    EXPECT_EQ(parseAttributes("9href=1 x=\"open").size(), 1u);
    EXPECT_EQ(parseAttributes(std::string(1'000'000, 'n')).size(), 0u) << "a long name without a value";

    EXPECT_EQ(stripTags("<b>Bold</b> and <i>italic</i> < not a tag"), "Bold and italic < not a tag");
}

TEST(BookmarksHTML, StopsAtAHundredThousandAndCountsTheRestApart) {
    std::string text = "<DL>";
    for (int index = 0; index < 100'002; ++index)
        text += fmt::format("<DT><A HREF=\"https://s{}.example/\">{}</A>\n", index, index);
    text += "<DT><A HREF=\"ftp://old.example/\">Old</A></DL>";
    const auto payload = parseBookmarksHTML(text);
    EXPECT_EQ(payload.bookmarks.size(), maximumBookmarks);
    EXPECT_EQ(payload.bookmarks.back().url.string(), "https://s99999.example/");
    EXPECT_EQ(payload.skipped, 1) << "only the address that is no web address";
    EXPECT_EQ(payload.unread, (BrowserImportPayload::Unread{.bookmarksPastLimit = 2}));
}

TEST(BookmarksHTML, UnclosedTagsCostOnePass) {
    std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";
    text.reserve(9'000'000);
    for (int index = 0; index < 1'000'000; ++index)
        text += "<a><h3>";
    text += "<DT><A HREF=\"https://last.example/\">";
    const auto payload = parse(text, "unclosed.html");
    EXPECT_EQ(payload.skipped, 1'000'000);
    ASSERT_EQ(payload.bookmarks.size(), 1u);
    EXPECT_EQ(payload.bookmarks[0].title, "last.example") << "an unclosed anchor has no text";
}

TEST(BookmarksHTML, DeepFoldersShareTheirPaths) {
    constexpr int depth = 200'000;
    std::string text;
    text.reserve(depth * 22 + 100'000 * 40);
    for (int index = 0; index < depth; ++index)
        text += fmt::format("<DT><H3>F{}</H3><DL>", index);
    for (int index = 0; index < 100'000; ++index)
        text += fmt::format("<DT><A HREF=\"https://s{}.example/\">x</A>", index);
    const auto payload = parseBookmarksHTML(text);
    ASSERT_EQ(payload.bookmarks.size(), 100'000u);
    EXPECT_EQ(payload.bookmarks.back().folderPath.size(), static_cast<std::size_t>(depth));
    EXPECT_EQ(payload.bookmarks.back().folderPath.front(), "F0");
    EXPECT_EQ(payload.bookmarks.back().folderPath.back(), "F199999");
    EXPECT_EQ(payload.bookmarks.front().folderPath, payload.bookmarks.back().folderPath);
}

} // namespace
} // namespace Harnwick
