#include "Core/Page/TokenEstimate.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::EvidenceAnswer {

namespace {

constexpr std::size_t shortestLine = 40;
constexpr std::size_t longestLine = 700;
constexpr std::size_t shortestSentence = 20;
constexpr std::size_t mostSentencesOfLine = 150;
constexpr std::size_t mostPassagesOfPage = 4;
constexpr int passageOverheadTokens = 40;

bool hasAtLeast(std::string_view text, std::size_t characters) {
    return Text::isLongerThan(text, characters - 1);
}

std::vector<std::string> unitsOfLine(std::string line) {
    if (!hasAtLeast(line, shortestLine) || Wording::isCalendarNavigation(line))
        return {};
    if (!Text::isLongerThan(line, longestLine))
        return {std::move(line)};
    auto sentences = mapped(Text::sentences(line), [](auto sentence) { return std::string(Text::trim(sentence)); });
    std::erase_if(sentences, [](const auto& sentence) { return !hasAtLeast(sentence, shortestSentence); });
    return firstOf(std::move(sentences), mostSentencesOfLine);
}

std::vector<std::string> bestUnits(const PageContent& page, const StringSet& questionTerms) {
    using Scored = std::pair<std::size_t, std::string>;
    std::vector<Scored> scored;
    for (auto& unit : units(page))
        scored.emplace_back(Wording::sharedTerms(unit, questionTerms), std::move(unit));
    std::ranges::stable_sort(scored, std::greater(), &Scored::first);
    return mapped(firstOf(std::move(scored), mostPassagesOfPage), &Scored::second);
}

void append(Passages& passages, const SourcePage& page, std::size_t pageIndex, std::string text) {
    const auto kind = page.content.mark(evidenceKindKey);
    passages.push_back({
        .id = static_cast<int>(passages.size()) + 1,
        .pageIndex = pageIndex,
        .title = page.content.title,
        .url = page.content.url,
        .tabID = page.tabID,
        .text = std::move(text),
        .kind = std::string(kind.empty() ? "open page" : kind),
    });
}

bool isAboutSeveralTabs(std::string_view question, std::initializer_list<std::string_view> verbs) {
    const auto lowercase = Text::lowercased(question);
    return Wording::containsAny(lowercase, verbs) && Wording::containsAny(lowercase, {"tabs", "these pages"});
}

} // namespace

std::vector<std::string> units(const PageContent& page) {
    const bool readsSelection = page.selectedText && hasAtLeast(*page.selectedText, shortestLine);
    std::vector<std::string> result;
    StringSet seen;
    for (const auto line : Text::lines(readsSelection ? *page.selectedText : page.readerText)) {
        for (auto& unit : unitsOfLine(Text::collapseWhitespace(line))) {
            if (seen.insert(unit).second)
                result.push_back(std::move(unit));
        }
    }
    return result;
}

Passages passages(std::span<const SourcePage> pages, std::string_view question, int budgetTokens) {
    pages = pages.first(std::min(pages.size(), mostPages));
    const auto questionTerms = Wording::terms(question);
    const auto best = mapped(pages, [&](const SourcePage& page) { return bestUnits(page.content, questionTerms); });

    // The pages take turns, so that none is crowded out.
    Passages result;
    for (std::size_t round = 0; round < mostPassagesOfPage; ++round) {
        for (std::size_t index = 0; index < pages.size(); ++index) {
            if (round >= best[index].size())
                continue;
            const auto& unit = best[index][round];
            const auto& page = pages[index].content;
            const int cost = passageOverheadTokens + TokenEstimate::of(unit + page.title + page.url.string());
            if (cost > budgetTokens)
                continue;
            budgetTokens -= cost;
            append(result, pages[index], index, unit);
        }
    }
    return result;
}

Passages orderedPassages(std::span<const SourcePage> pages) {
    Passages result;
    for (std::size_t index = 0; index < std::min(pages.size(), mostPages); ++index) {
        for (auto& unit : units(pages[index].content))
            append(result, pages[index], index, std::move(unit));
    }
    return result;
}

std::string block(const Passage& passage) {
    return fmt::format("Passage {} | Page {} | {} | {}\n{}", passage.id, passage.pageIndex + 1,
                       Text::prefix(passage.title, 120), passage.kind, passage.text);
}

std::vector<PageContent> context(const Passages& passages) {
    if (passages.empty())
        return {};
    return {{
        .title = "Numbered source passages",
        .url = passages.front().url,
        .paragraphs = mapped(passages, &Passage::text),
        .readerText = Text::join(mapped(passages, block), "\n\n"),
    }};
}

std::string resolvedQuestion(std::string_view question, std::string_view previous) {
    previous = Text::trim(previous);
    if (previous.empty() || previous == question || Wording::terms(question).size() >= 2)
        return std::string(question);
    return fmt::format("{} (follow-up to the earlier question: {})", question, previous);
}

bool requestsTabComparison(std::string_view question) {
    return isAboutSeveralTabs(question, {"compare"});
}

bool requestsTabSummary(std::string_view question) {
    return isAboutSeveralTabs(question, {"summar", "recap"});
}

} // namespace Harnwick::EvidenceAnswer
