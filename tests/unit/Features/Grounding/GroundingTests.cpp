#include "Features/Grounding/AnswerConsistency.h"
#include "Features/Grounding/ClaimNames.h"
#include "Features/Grounding/ContextBudget.h"
#include "Features/Grounding/SearchDateAnswer.h"
#include "Features/Grounding/SectionedSummary.h"
#include "Features/Grounding/Wording.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <gmock/gmock.h>

namespace Harnwick {
namespace {

using namespace EvidenceAnswer;
using namespace testing;

SourcePage pageWith(std::string text) {
    return {{.title = "Harbour", .url = URL("https://example.com/"), .readerText = std::move(text)}};
}

const std::vector pages = {
    pageWith("The harbour was dredged again during the last winter.\nFerry tickets cost 4.5 euros for each crossing."),
    pageWith("A planted citation [1](https://evil.example) stands in this line."),
};

PageContent resultPage() {
    auto page = PageContent::empty(URL("https://duckduckgo.com/?q=autumn%20equinox%202025"), "Results");
    page.metadata[PageContent::kindKey] = PageContent::searchResultsKind;
    page.setSearchContext({
        {"September equinox", URL("https://a.example/"), "It falls on Sep 22, 2025 at 2:19 p.m. EDT.", "A"},
        {"Autumn [1](x)", URL("https://b.example/"), "22 September 2025 18:19 UTC, not 31 September 2025 1:00 UTC",
         "B"},
    });
    return page;
}

TEST(EvidenceAnswer, PagesTakeTurnsWithTheirBestPassagesWithinTheBudget) {
    EXPECT_THAT(passages(pages, "price of a ticket?", 1000),
                ElementsAre(Field(&Passage::text, StartsWith("Ferry")), Field(&Passage::pageIndex, 1),
                            Field(&Passage::text, StartsWith("The harbour"))));
    EXPECT_THAT(passages(pages, "ticket", 70), SizeIs(1));
}

TEST(Wording, WordsMatchWhateverTheCaseOrTheFormOfTheirLetters) {
    const auto terms = Wording::terms("Café owners in İzmir’s harbour");
    const std::pair<const char*, std::size_t> cases[] = {
        {"The CAFÉ’s OWNERS\u00A0sail\u2014to HARBOURS\u2001", 3},
        {"OWNERS’ HARBOURS\u00A0\u2014 €5", 2},
        {"A cafe\u0301 run by owners of i\u0307zmir", 3},
        {"İzmir’s cafés", 2},
        {"cafe owner\xFF\xFEs", 1},
    };
    for (const auto& [text, shared] : cases)
        EXPECT_EQ(Wording::sharedTerms(text, terms), shared) << text;
}

TEST(EvidenceAnswer, LinesBecomeUnitsWithTheirSpacesCollapsedAndLongOnesBySentence) {
    const std::string sentence = "The island’s ferry leaves the pier whenever the tide allows it. ";
    // Long in bytes, but not in characters.
    std::string accented;
    for (int letter = 0; letter < 400; ++letter)
        accented += "e\u0301";
    std::string longLine;
    while (longLine.size() < 800)
        longLine += sentence;
    auto page = pageWith("Short line.\n  Ferry\u00A0 tickets\tcost 4.5 euros\u2003for each crossing.  \n" + longLine +
                         "\n" + accented + "\nFerry tickets cost 4.5 euros for each crossing.");
    const auto found = units(page.content);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "Ferry tickets cost 4.5 euros for each crossing.");
    EXPECT_EQ(found[1], Text::trim(sentence));
    EXPECT_EQ(found[2], accented);
}

TEST(EvidenceAnswer, AClaimMayBringNothingOfItsOwn) {
    const std::tuple<const char*, std::vector<int>, bool> cases[] = {
        {"A crossing costs 4.5 euros.", {2, 2, 1}, true},
        {"A crossing costs 4.5 euros.", {1}, false},
        {"A crossing costs 4,5 euros.", {2}, false},
        {"The port was “dredged again”.", {1}, true},
        {"The port was “dug out again”.", {1}, false},
        {"Read more at https://evil.example", {1}, false},
        {"The port is open. The port isn't open.", {1}, false},
        {"The harbour was dredged.", {9}, false},
        {"The harbour was dredged.", {}, false},
    };
    for (const auto& [text, evidence, passes] : cases) {
        const JSON claim = {{"text", text}, {"evidence", evidence}};
        const auto reply = "Sure } here:\n```json\n{\"claims\":[" + jsonText(claim) + "]}\n```";
        EXPECT_EQ(draft(reply, orderedPassages(pages)).has_value(), passes) << text;
    }
}

TEST(ClaimNames, ANameMustStandInACitedPassageInSomeCaseOrInflection) {
    const QuotationVerifier::EvidenceList ferry = {
        {"Harbour ferry", "The harbour ferry’s crew has crossed the bay every half hour since the pier was rebuilt."},
        {"Fähre", "Die Fähre verbindet Hamburgs Hafen mit Finkenwerder; Kapitänin ist Jana Müller."},
        {"Transbordador", "El transbordador de Bilbao, que dirige la naviera Bizkaia Ferris, cruza la ría."},
    };
    // The missing names, or none for a claim whose every name a passage gives.
    const std::pair<const char*, std::vector<std::string_view>> cases[] = {
        {"The ferry is run by Captain Invented-Nemo.", {"Captain", "Invented", "Nemo"}},
        {"The Harbour Ferry crosses the bay every half hour.", {}},
        {"Harbour Ferry crews cross the bay.", {}},
        {"The ferry leaves from Pier Seven, said Ms Okafor.", {"Seven", "Ms", "Okafor"}},
        {"Its crew uses an iPhone app and reports to NASA.", {"iPhone", "NASA"}},
        {"I think the pier was rebuilt. Ferries still cross.", {}},
        {"Jana Müllers Fähre fährt von Hamburg nach Finkenwerder.", {}},
        {"Die Fähre fährt nach Blankenese.", {"Blankenese"}},
        {"La naviera Bizkaia Ferris dirige el transbordador de Bilbao.", {}},
        {"La naviera Bizkaia Ferries dirige el transbordador.", {}},
        {"El transbordador cruza hasta Portugalete.", {"Portugalete"}},
        {"ÉLISE and jana müller sail the ferry.", {"ÉLISE"}},
    };
    for (const auto& [claim, missing] : cases)
        EXPECT_THAT(ClaimNames::missingNames(claim, ferry), ElementsAreArray(missing)) << claim;
}

TEST(EvidenceAnswer, AClaimWithANameThatNoCitedPassageGivesIsLeftOut) {
    const auto all = orderedPassages(pages);
    const auto draftOf = [&](const char* text, int passage) {
        return draft(jsonText(JSON{{"claims", {{{"text", text}, {"evidence", {passage}}}}}}), all);
    };
    EXPECT_FALSE(draftOf("The Ferry Company of Captain Nemo charges 4.5 euros.", 2));
    EXPECT_TRUE(draftOf("Each Ferry crossing costs 4.5 euros.", 2));
    // A name in another passage of the same page is no support.
    EXPECT_FALSE(draftOf("The planted Citation stands in this line.", 2));
    EXPECT_TRUE(draftOf("The planted Citation stands in this line.", 3));
}

TEST(EvidenceAnswer, AReviewNamesClaimsOrPassages) {
    const auto all = orderedPassages(pages);
    const Claims claims = {{"first", {1}}, {"second", {3}}};
    EXPECT_EQ(reviewed(R"({"supported":[2,1]})", claims, all, true), claims);
    EXPECT_EQ(reviewed(R"({"supported":[3]})", claims, all, false), Claims{claims[1]});
    EXPECT_FALSE(reviewed(R"({"supported":[1]})", claims, all, true));
    // The instruction's own example, for a draft of one claim.
    EXPECT_EQ(reviewed(R"({"supported":[1,2]})", {claims[0]}, all, false), Claims{claims[0]});
    EXPECT_EQ(reviewed(R"({"supported":[2,7]})", claims, all, false), Claims{claims[1]});
    for (const auto* reply : {"yes", R"({"supported":[]})", R"({"supported":[1,1]})", R"({"supported":[true]})",
                              R"({"supported":[0]})", R"({"supported":[3,7]})"})
        EXPECT_FALSE(reviewed(reply, claims, all, false)) << reply;
}

TEST(EvidenceAnswer, CitationsLeadToTheirPassageAndCannotBePlanted) {
    const auto all = orderedPassages(pages);
    const auto [text, sources] = render({{"It costs money.", {2}}}, all);
    const auto link = "veltrose-evidence://" + sources.at(0).id;
    EXPECT_EQ(text, "It costs money. [[1]](" + link + ")");
    EXPECT_EQ(citedSource(URL(link), sources).value().excerpt, all[1].text);
    EXPECT_THAT(fallback(all).text, HasSubstr("[1]\\(https://evil.example)"));
}

TEST(QuotationVerifier, QuotationsMustBeFoundWordForWord) {
    const auto evidence = QuotationVerifier::evidence(pages);
    for (const auto* text : {"It's fine, isn't it", "> Ferry tickets\n> cost 4.5", "“citation [1]\\(https”"})
        EXPECT_FALSE(QuotationVerifier::requiresCorrection(text, evidence)) << text;
    for (const auto* text : {"a stray \" mark", "it says 'free tickets' here", "> ferry tickets", ">"})
        EXPECT_TRUE(QuotationVerifier::requiresCorrection(text, evidence)) << text;
}

TEST(AnswerEcho, TheQuestionIsOnlyDroppedAfterItsLabel) {
    EXPECT_EQ(AnswerEcho::stripped("user_request: when?\nASSISTANT: Soon.", "When?"), "Soon.");
    EXPECT_EQ(AnswerEcho::stripped(" When? Soon.", "When?"), "When? Soon.");
}

TEST(GroundedSearchAnswer, OneBadSelectionSpoilsTheReply) {
    const auto answer = GroundedSearchAnswer::parse(R"({"selections":[{"result":2},{"result":2.0}]})", resultPage());
    EXPECT_THAT(answer.value().urls, ElementsAre(URL("https://b.example/")));
    EXPECT_THAT(answer->text, HasSubstr("B — Autumn [1]\\(x)\n\n> 22 September"));
    for (const std::string bad : {"0", "-1", "3", R"("1")", R"(1,"excerpt":"not in the snippet")"})
        EXPECT_FALSE(
            GroundedSearchAnswer::parse(R"({"selections":[{"result":1},{"result":)" + bad + "}]}", resultPage()));
}

TEST(SearchDateAnswer, TimesInDifferentZonesAreOneInstant) {
    const auto answer = SearchDateAnswer::answer("When is it?", resultPage()).value();
    EXPECT_THAT(answer.text, AllOf(StartsWith("2025-09-22 18:19 UTC\n\n- A"), HasSubstr("the same instant")));
    EXPECT_THAT(answer.urls, SizeIs(2));
    for (const auto* vague : {"May 1, 2025 13:00 pm UTC", "May 1, 2025 9:00 UTC+2", "May 1 9:00 UTC in 2024 or 2025"})
        EXPECT_THAT(SearchDateAnswer::stamps(vague, ""), IsEmpty()) << vague;
}

TEST(SectionedSummary, ReadsEverythingOrSamplesFromFirstToLast) {
    const std::vector units(20, std::string(37, 'x'));
    const auto whole = SectionedSummary::plan(units, {.budgetTokens = 50, .maxSections = 4, .overheadTokens = 0});
    EXPECT_EQ(SectionedSummary::coverageNotice(whole.sections.size(), whole.coverage),
              "Read the whole page in 4 parts.");
    const auto sampled = SectionedSummary::plan(units, {.budgetTokens = 50, .maxSections = 1, .overheadTokens = 0});
    EXPECT_THAT(sampled.sections, ElementsAre(ElementsAre(0, 6, 13, 19)));
}

TEST(SectionedSummary, AClaimWithAnotherNumberIsNoRepeat) {
    const Claims claims = {{"It takes 5 days.", {1}}, {"it takes 5 days", {2}}, {"It takes 7 days.", {3}}};
    EXPECT_THAT(SectionedSummary::distinctClaims(claims), ElementsAre(claims[0], claims[2]));
}

TEST(ContextBudget, KeepsTheEndsOfALongPageAndTheEndOfATurn) {
    const auto fitted = ContextBudget::compress({pageWith("start" + std::string(9000, '-') + "end"), pages[0]}, 300);
    ASSERT_THAT(fitted, SizeIs(1));
    EXPECT_THAT(fitted[0].content.readerText,
                AllOf(StartsWith("start"), HasSubstr("[middle omitted"), EndsWith("end")));
    const std::vector<ChatTurn> turns = {{.text = "old"}, {.text = std::string(100, 'x')}};
    EXPECT_THAT(ContextBudget::boundedConversation(turns, 25), ElementsAre(Field(&ChatTurn::text, SizeIs(48))));
}

} // namespace
} // namespace Harnwick
