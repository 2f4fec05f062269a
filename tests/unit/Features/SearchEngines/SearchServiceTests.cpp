#include "Features/SearchEngines/BangResolver.h"
#include "Features/SearchEngines/BraveSuggestClient.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Features/SearchEngines/SearchService.h"

#include <gtest/gtest.h>

namespace Harnwick {
namespace {

std::string address(std::string_view query, SearchOptions options = {"bing"}) {
    const KagiAuthService kagi;
    const auto url = SearchService(kagi).url(query, options);
    return url ? url->string() : "none";
}

TEST(SearchService, EveryEngineGetsTheQueryAsWrittenAndNothingSensitive) {
    for (const auto& engine : SearchCatalog::all()) {
        EXPECT_TRUE(address("C++ & AT&T", {engine.id}).ends_with("=C%2B%2B%20%26%20AT%26T")) << engine.id;
        EXPECT_EQ(address("4111 1111 1111 1111", {engine.id}), "none");
    }
}

TEST(SearchService, FollowsBangs) {
    EXPECT_EQ(address("big\tcats !W"), "https://en.wikipedia.org/w/index.php?search=big%20cats");
    EXPECT_EQ(address("!amz c++ book"), "https://www.amazon.com/s?k=c%2B%2B+book");
    EXPECT_EQ(address("!amz"), "https://www.amazon.com/");
    EXPECT_EQ(address("!lwn rcu"), "https://www.bing.com/search?q=rcu%20site:lwn.net");
    EXPECT_EQ(address("!nosuchbang x"), "https://html.duckduckgo.com/html/?q=!nosuchbang%20x");
}

TEST(BangResolver, RepairsUnencodedTermsAndOpensOnlyTheWeb) {
    const BangCatalog catalog(R"({"bangs": [["short"], ["raw", [], "https://a.test/{{{s}}}", "", "", []],
                                            ["js", [], "javascript:{{{s}}}", "", ""]]})");
    EXPECT_EQ(BangResolver::resolve("!raw a/b", catalog)->target, BangTarget(URL("https://a.test/a/b")));
    EXPECT_EQ(BangResolver::resolve("!raw a b", catalog)->target, BangTarget(URL("https://a.test/a+b")));
    EXPECT_FALSE(BangResolver::resolve("!js x", catalog));
}

TEST(BangCatalog, KeepsWellFormedEntriesAndDropsTheRest) {
    const BangCatalog catalog(R"({"other": [["x", [], "https://x.test/", "", ""]],
        "bangs": [["a", ["AA", 1, ["deep"]], "https://a.test/{{{s}}}", 7, null, {"flag": true}],
                  ["b", "not a list", "https://b.test/", "Bee", "b.test", ["open_base_path"], "snap.test"],
                  ["c", [], "https://c.test/", "", ""], {"t": "d"}, "e", [["f"], [], "https://f.test/", "", ""],
                  ["g", [], 5, "", ""], ["h", ["h2", ["nested"], "h3"], "https://h.test/", "", ""]]})");
    const auto* a = catalog.bang("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->domain, "");
    EXPECT_TRUE(a->flags.openBasePath && a->flags.spaceToPlus);
    EXPECT_EQ(catalog.bang("aa"), nullptr) << "a list of aliases that holds other values is ignored";
    const auto* b = catalog.bang("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name, "Bee");
    EXPECT_TRUE(b->flags.openBasePath);
    EXPECT_FALSE(b->flags.spaceToPlus);
    EXPECT_EQ(b->snapDomain, "snap.test");
    EXPECT_TRUE(catalog.bang("c")->flags.openBasePath) << "without flags, all apply";
    for (const auto* missing : {"x", "d", "e", "f", "g", "h2", "h3"})
        EXPECT_EQ(catalog.bang(missing), nullptr) << missing;
    EXPECT_TRUE(catalog.bang("h"));
    EXPECT_EQ(catalog.count(), 4u);

    for (const auto* broken : {R"({"bangs": [["a", [], "https://a.test/", "", ""])", "[]", R"(["bangs"])", ""})
        EXPECT_EQ(BangCatalog(broken).count(), 0u) << broken;
}

TEST(KagiAuthService, SignsOnlyKagisEncryptedAddresses) {
    EXPECT_TRUE(KagiAuthService::accepts(URL("https://KAGI.com/search?q=a")));
    EXPECT_FALSE(KagiAuthService::accepts(URL("http://kagi.com/search?q=a")));
    EXPECT_FALSE(KagiAuthService::accepts(URL("https://notkagi.com/")));
}

TEST(DuckDuckGoClient, ReadsEachOutsideLinkOnce) {
    EXPECT_EQ(DuckDuckGoClient::parseResultLinks("uddg=https%3A%2F%2Fa.test%2F& uddg=https%3A%2F%2Fa.test%2F& "
                                                 "uddg=javascript%3Ax& uddg=https%3A%2F%2Fduckduckgo.com%2Fy.js&"),
              (std::vector<DuckDuckGoHit>{{"a.test", URL("https://a.test/")}}));
}

TEST(BraveSuggestClient, OnlyAFewPlainWordsLeaveTheDevice) {
    EXPECT_TRUE(BraveSuggestClient::permitsTypeahead("café passwords"));
    for (const auto* text : {"single", "my PIN", "room 101", "a\tb c", "a abcdefghijklmnopqrs"})
        EXPECT_FALSE(BraveSuggestClient::permitsTypeahead(text)) << text;
}

} // namespace
} // namespace Harnwick
