#include "Features/Research/MultiTabAnalysisService.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

PageContent page(std::string address, std::string title, std::string text) {
    auto made = PageContent::empty(URL(address), std::move(title));
    made.readerText = std::move(text);
    return made;
}

MultiTabAnalysis analyze(const std::vector<PageContent>& pages) {
    return MultiTabAnalysisService{}.analyze(pages);
}

TEST(MultiTabAnalysis, OfNoPagesIsTheBareHeading) {
    const auto result = analyze({});
    EXPECT_THAT(result.overlap, IsEmpty());
    EXPECT_THAT(result.unique, IsEmpty());
    EXPECT_EQ(result.markdown, "# Compare\n\nShared terms: \n\n");
}

TEST(MultiTabAnalysis, SharesLowerCasedTermsOfFiveOrMoreAndListsEachPagesOwnOfSixOrMore) {
    // "kettle" and "boils" are on both pages, in other letter case; "fast" has four characters, "steel" five.
    const auto result = analyze({
        page("https://shop.example/a", "Kettle A", "The Kettle BOILS fast. Steel body; cordless base."),
        page("https://store.example/b?x=1", "Kettle B", "This kettle boils fast, with a glass jug and steel lid."),
    });
    EXPECT_THAT(result.overlap, ElementsAre("boils", "kettle", "steel"));
    EXPECT_THAT(result.unique.at("shop.example"), UnorderedElementsAre("cordless"));
    EXPECT_THAT(result.unique.at("store.example"), IsEmpty());
    EXPECT_EQ(result.markdown, "# Compare\n\nShared terms: boils, kettle, steel\n\n"
                               "## Kettle A\nhttps://shop.example/a\n\n"
                               "The Kettle BOILS fast. Steel body; cordless base.\n\n"
                               "## Kettle B\nhttps://store.example/b?x=1\n\n"
                               "This kettle boils fast, with a glass jug and steel lid.\n\n");
}

TEST(MultiTabAnalysis, SplitsAtPunctuationButNotAtSymbolsOrDigits) {
    // Hyphens and apostrophes split; "$1299" and "a+b+c+d" and "mk2kettle" stay whole.
    const auto result = analyze(
        {page("https://one.example/", "One", "state-of-the-art teacher's «quoted» $1299 a+b+c+d mk2kettle «»")});
    EXPECT_THAT(result.overlap, ElementsAre("$1299", "a+b+c+d", "mk2kettle", "quoted", "state", "teacher"));
    EXPECT_THAT(result.unique.at("one.example"), IsEmpty());
}

TEST(MultiTabAnalysis, CountsCharactersNotBytesAndKeepsCodePointOrder) {
    // "éclat" is five characters in six bytes, "naïf" four in five: one is shared, the other not a term.
    const auto result = analyze({page("https://one.example/", "One", "Éclat naïf zebra ÄRGER")});
    EXPECT_THAT(result.overlap, ElementsAre("zebra", "ärger", "éclat"));
}

TEST(MultiTabAnalysis, CapsSharedAndOwnTermsAndListsACommonTermBeyondTheTwelve) {
    std::string words;
    for (char letter = 'a'; letter <= 'p'; ++letter)
        words += std::string(6, letter) + " ";
    const auto result =
        analyze({page("https://one.example/", "One", words), page("https://two.example/", "Two", words)});
    ASSERT_EQ(result.overlap.size(), MultiTabAnalysisService::sharedLimit);
    EXPECT_TRUE(std::ranges::is_sorted(result.overlap));
    // Sixteen common terms: the four not shared are each page's own.
    const auto& own = result.unique.at("one.example");
    EXPECT_EQ(own.size(), 4);
    for (const auto& term : own)
        EXPECT_FALSE(std::ranges::binary_search(result.overlap, term)) << term;

    std::string many;
    for (int i = 0; i < 20; ++i)
        many += fmt::format("unique{:02} ", i);
    EXPECT_EQ(
        analyze({page("https://one.example/", "One", "alpha " + many), page("https://two.example/", "Two", "alpha")})
            .unique.at("one.example")
            .size(),
        MultiTabAnalysisService::uniqueLimit);
}

TEST(MultiTabAnalysis, KeepsTheLaterPageOfAHostAndLabelsAPageWithoutHostByItsTitle) {
    const auto result = analyze({
        page("https://same.example/1", "First", "shared earlier"),
        page("https://same.example/2", "Second", "shared later"),
        page("about:blank", "Blank page", "shared nothing"),
    });
    EXPECT_THAT(result.overlap, ElementsAre("shared"));
    EXPECT_THAT(result.unique, ElementsAre(testing::Pair("Blank page", ElementsAre("nothing")),
                                           testing::Pair("same.example", IsEmpty())));
    EXPECT_NE(result.markdown.find("## First\n"), std::string::npos);
    EXPECT_NE(result.markdown.find("## Second\n"), std::string::npos);

    // "earlier" is not on the second page, so the first would have listed it: the later page's empty list stands.
    const auto later =
        analyze({page("https://same.example/1", "First", "earlier"), page("https://same.example/2", "Second", "")});
    EXPECT_THAT(later.unique.at("same.example"), IsEmpty());
}

TEST(MultiTabAnalysis, CutsEachExcerptAt280Characters) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "é ";
    const auto result = analyze({page("https://one.example/", "One", text)});
    EXPECT_EQ(result.markdown, "# Compare\n\nShared terms: \n\n## One\nhttps://one.example/\n\n" +
                                   std::string(Text::prefix(text, 280)) + "\n\n");
    EXPECT_EQ(Text::count(Text::prefix(text, 280)), 280);
}

} // namespace
} // namespace Harnwick
