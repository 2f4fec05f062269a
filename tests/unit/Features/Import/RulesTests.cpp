#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Text.h"
#include "unit/Features/Import/ImportTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Harnwick {
namespace {

using namespace BrowserDataImport;
using namespace Testing;

TEST(ImportRules, KeepOnlyWebAddressesWithAHostAndNoCredentials) {
    const std::string longPath(4096 - std::string_view("https://a.example/").size(), 'p');
    const std::pair<std::string, std::optional<std::string>> rows[] = {
        {"  https://a.example/x?y=1\n", "https://a.example/x?y=1"},
        {"HTTP://Shop.Example/Cart", "http://Shop.Example/Cart"},
        {"https://a.example/" + longPath, "https://a.example/" + longPath},
        {"https://a.example/" + longPath + "q", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/hostname", std::nullopt},
        {"place:sort=8&maxResults=10", std::nullopt},
        {"mailto:someone@a.example", std::nullopt},
        {"chrome://settings/", std::nullopt},
        {"about:blank", std::nullopt},
        {"https://user:secret@a.example/", std::nullopt},
        {"a.example", std::nullopt},
        {"/relative/link", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        const auto url = webURL(text);
        EXPECT_EQ(url ? std::optional(url->string()) : std::nullopt, expected) << text;
    }
}

TEST(ImportRules, TitlesAreTrimmedCutAndFallBackToTheHost) {
    const URL url("https://www.garden.example/roses");
    EXPECT_EQ(cleanTitle("  Roses \n", url), "Roses");
    EXPECT_EQ(cleanTitle(" \t\n ", url), "www.garden.example");
    EXPECT_EQ(cleanTitle("", url), "www.garden.example");
    std::string flags;
    for (int index = 0; index < 600; ++index)
        flags += "🇫🇷";
    EXPECT_EQ(Text::count(cleanTitle(flags, url)), 500u) << "characters, not bytes or code points";
    EXPECT_EQ(cleanTitle(std::string("A\0B\xff", 4), url), "A\uFFFDB\uFFFD");
}

TEST(ImportRules, TimesInAnyUnitGiveTheSameInstant) {
    const auto instant = Date::fromUnixTime(1'704'067'200);
    EXPECT_EQ(unixDate(1'704'067'200), instant);
    EXPECT_EQ(unixDate(1'704'067'200'000), instant);
    EXPECT_EQ(unixDate(1'704'067'200'000'000), instant);
    EXPECT_EQ(unixDate(0), std::nullopt);
    EXPECT_EQ(unixDate(-5), std::nullopt);
    EXPECT_EQ(unixDate(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(unixDate(std::numeric_limits<double>::quiet_NaN()), std::nullopt);

    EXPECT_EQ(chromiumDate(13'348'540'800'000'000), instant) << "2024-01-01 00:00:00 UTC";
    EXPECT_EQ(chromiumDate(0), std::nullopt);
    const auto first = chromiumDate(1);
    ASSERT_TRUE(first);
    EXPECT_GE(first->unixTime(), -11'644'473'600.0);
    EXPECT_LT(first->unixTime(), -11'644'473'599.0);
}

TEST(ImportDetection, RecognisesFilesByTheirContent) {
    const std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://a.example/\">A</A></DL>";
    const std::tuple<std::string, std::string, std::string> rows[] = {
        {"", "x.txt", Refusal::emptyFile},
        {"", "places.sqlite", Refusal::emptyFile},
        {"just some notes", "x.txt", unsupported("x.txt")},
        {"just some notes", "", Refusal::notAnExport},
        {"just some notes", "places.sqlite", Refusal::notADatabase},
        {std::string(4096, '\0'), "Profile/History", Refusal::notADatabase},
        {"SQLite format 2\0 of long ago", "old.db", Refusal::notADatabase},
        {"mozLz40\0...", "bookmarks.jsonlz4",
         unsupported("Firefox compressed backup (.jsonlz4). In Firefox choose Export Bookmarks to HTML instead.")},
        {"\n\n  [1, 2]", "", Refusal::notAnExportJSON},
        {"[", "", Refusal::unreadableJSON},
        {"{\"unrelated\": 1}", "", Refusal::notAnExportJSON},
        {"{}", "", Refusal::notAnExportJSON},
        {"PK\x03\x04 not really", "a.zip", Refusal::damagedZIP},
        {std::string("SQLite format 3\0", 16) + std::string(200, '\x7f'), "History", Refusal::cutShort},
        {std::string(8192, ' ') + "<a href=\"https://a.example/\">late</a>", "late.html", unsupported("late.html")},
        {html, "", ""},
        {"<P><A HREF=\"https://a.example/\">caps</A>", "", ""},
    };
    for (const auto& [data, name, expected] : rows)
        EXPECT_EQ(failureOf([&] { parse(data, name); }), expected) << data.substr(0, 40);
}

TEST(ImportDetection, ReadsISO88591AsItsCharacters) {
    const auto payload = parse("<DT><A HREF=\"https://caf\xe9.example/\">Caf\xe9 cr\xe8me</A>", "latin1.html");
    ASSERT_EQ(payload.bookmarks.size(), 1u);
    EXPECT_EQ(payload.bookmarks[0].title, "Café crème");
    EXPECT_EQ(payload.bookmarks[0].url.host(), "xn--caf-dma.example");
}

TEST(ImportDetection, TakesExactlyThreeHundredMillionBytesAndNoMore) {
    {
        std::string data(maximumFileBytes, ' ');
        const std::string_view anchor = "<DT><A HREF=\"https://big.example/\">Big</A>\n";
        data.replace(0, anchor.size(), anchor);
        EXPECT_EQ(parse(data, "big.html").bookmarks.size(), 1u);
        data.push_back(' ');
        EXPECT_EQ(failureOf([&] { parse(data, "big.html"); }), Refusal::tooLarge);
    }
}

TEST(ImportFiles, ANamedPipeSaysWhenNothingCameThroughItAndIsGivenUpInSilence) {
    const TemporaryDirectory folder;
    const auto pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::stop_source stop;
    EXPECT_EQ(failureOf([&] { readFile(pipe, stop.get_token()); }),
              "pipe is a named pipe, and no program wrote into it, so nothing can be imported from it.");

    // A writer that keeps the pipe open and says nothing.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const ScopeExit close([writer] { ::close(writer); });
    EXPECT_EQ(failureOf([&] { readFile(pipe, stop.get_token()); }),
              "Nothing came through the named pipe pipe for 5 seconds, so the import stopped waiting for it.");
}

} // namespace
} // namespace Harnwick
