#include "Features/Research/FactCheckService.h"

#include "Features/Privacy/HTMLContentFetcher.h"
#include "Features/Research/ClaimSentences.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"
#include "Platform/Async/Background.h"
#include "Platform/Language/Language.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>

namespace Harnwick {

namespace {

constexpr std::size_t shortestClaim = 41;
constexpr std::size_t longestClaim = 219;
constexpr std::array<std::string_view, 12> stopWords = {"the",  "and",  "for",  "that", "with", "this",
                                                        "from", "have", "were", "been", "they", "their"};

/// The marks that end a sentence, which a claim leaves out as the words that it quotes.
constexpr std::array<std::string_view, 14> sentenceStops = {".",      "!",      "?",      "\u2026", "\u3002",
                                                            "\uFF01", "\uFF1F", "\uFF0E", "\u0964", "\u0965",
                                                            "\u061F", "\u06D4", "\u0589", "\u1362"};

std::string_view withoutStops(std::string_view sentence) {
    while (!sentence.empty()) {
        const auto last = Text::suffix(sentence, 1);
        if (std::ranges::find(sentenceStops, last) == sentenceStops.end())
            break;
        sentence.remove_suffix(last.size());
    }
    return sentence;
}

bool isSpaceCharacter(char32_t codePoint) {
    return codePoint == ' ';
}

} // namespace

FactCheckService::FactCheckService(NetworkTransparencyLog& networkLog, WebReading web)
    : networkLog_(networkLog), web_(std::move(web)) {}

std::vector<std::string> FactCheckService::claims(const PageContent& page) const {
    std::vector<std::string> found;
    const auto language = Language::recognised(page.readerText).value_or("");
    const ClaimSentences sentences(page.readerText, language);
    // A page's text holds each heading, paragraph and list item on lines of its own, and a claim never runs from one
    // into the next: a title or a heading has no full stop to end it.
    for (const auto line : Text::words(page.readerText, Text::isNewline)) {
        for (const auto piece : sentences.of(line)) {
            const auto sentence = Text::trim(withoutStops(Text::trim(piece)));
            const auto length = Text::count(sentence);
            if (length >= shortestClaim && length <= longestClaim)
                found.emplace_back(sentence);
            if (found.size() == claimLimit)
                return found;
        }
    }
    return found;
}

bool FactCheckService::hasSentences(const PageContent& page) {
    return std::ranges::any_of(Text::words(page.readerText, Text::isNewline), [](std::string_view line) {
        const auto trimmed = Text::trim(line);
        return std::ranges::any_of(sentenceStops, [&](std::string_view stop) {
            return trimmed.ends_with(stop) || Text::contains(trimmed, std::string(stop) + " ");
        });
    });
}

bool FactCheckService::sharesTerms(std::string_view claim, std::string_view text) {
    const auto lowered = Text::lowercased(claim);
    std::vector<std::string_view> terms;
    for (const auto word : Text::words(lowered, isSpaceCharacter)) {
        if (Text::isLongerThan(word, 4) && std::ranges::find(stopWords, word) == stopWords.end())
            terms.push_back(word);
    }
    if (terms.size() < 2)
        return false;
    const auto haystack = Text::lowercased(text);
    const auto shared =
        std::ranges::count_if(terms, [&](std::string_view term) { return haystack.find(term) != std::string::npos; });
    const auto needed = terms.size() < 6 ? std::size_t{2} : terms.size() / 3;
    return static_cast<std::size_t>(shared) >= needed;
}

Task<std::vector<ClaimAssessment>> FactCheckService::assess(PageContent page, bool searchWeb, bool isPrivate) {
    auto found = claims(page);
    std::vector<ClaimAssessment> assessments;
    if (!searchWeb) {
        for (auto& claim : found)
            assessments.push_back({.claim = std::move(claim), .label = onPage, .evidence = notChecked});
        co_return assessments;
    }
    found.resize(std::min(found.size(), corroboratedLimit));
    for (auto& claim : found)
        assessments.push_back(co_await corroborate(std::move(claim), isPrivate));
    co_return assessments;
}

Task<ClaimAssessment> FactCheckService::corroborate(std::string claim, bool isPrivate) {
    ClaimAssessment assessment{.claim = claim, .label = unverified, .evidence = noSearchPage};
    const auto record = [&](std::string destination, std::string reason, std::string data) {
        networkLog_.record({.destination = std::move(destination),
                            .reason = std::move(reason),
                            .dataCategory = std::move(data),
                            .initiatedByAI = true,
                            .isPrivate = isPrivate});
    };

    record(std::string(DuckDuckGoClient::htmlHost), "Fact check search", "query");
    const auto results = co_await orNone(web_.fetchResults(DuckDuckGoClient::htmlSearchURL(claim)));
    if (!results)
        co_return assessment;
    assessment.evidence = noIndependentPage;
    const auto hits = DuckDuckGoClient::parseResultLinks(*results);
    if (hits.empty() || !co_await web_.isReadable(hits.front().url))
        co_return assessment;

    const auto& url = hits.front().url;
    // Before it is sent, so that a request that fails is in the log as well.
    record(url.host().empty() ? "website" : url.host(), "Fact check fetch", "page");
    auto fetched = co_await orNone(web_.fetchPage(url));
    if (!fetched)
        co_return assessment;
    const auto text = co_await background(
        [html = std::move(fetched->html)] { return HTMLContentFetcher::visibleText(html, pageCharacters); });
    assessment.evidence = url.string() + " \u2014 " + std::string(Text::prefix(text, evidenceCharacters));
    if (sharesTerms(claim, text))
        assessment.label = supported;
    co_return assessment;
}

} // namespace Harnwick
