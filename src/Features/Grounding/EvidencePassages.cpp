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

bool isASCIIByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
}

/// Whether the text surely has more characters: each ASCII byte that is followed by another, or by the end, ends
/// one (but for CR before LF).
bool isSurelyLongerThan(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < text.size() && count <= characters; ++index) {
        const char next = index + 1 < text.size() ? text[index + 1] : '\0';
        count += isASCIIByte(text[index]) && isASCIIByte(next) && !(text[index] == '\r' && next == '\n');
    }
    return count > characters;
}

/// `Text::isLongerThan`, which walks the text's characters, without that walk for a text that is mostly ASCII.
bool isLongerThan(std::string_view text, std::size_t characters) {
    return isSurelyLongerThan(text, characters) || Text::isLongerThan(text, characters);
}

bool hasAtLeast(std::string_view text, std::size_t characters) {
    return isLongerThan(text, characters - 1);
}

/// `Text::collapseWhitespace`, with ASCII taken a byte at a time: this runs over whole pages.
std::string collapsedWhitespace(std::string_view line) {
    std::string result;
    result.reserve(line.size());
    std::size_t wordStart = std::string_view::npos;
    const auto endWord = [&](std::size_t end) {
        if (wordStart == std::string_view::npos)
            return;
        if (!result.empty())
            result += ' ';
        result.append(line.substr(wordStart, end - wordStart));
        wordStart = std::string_view::npos;
    };
    for (std::size_t offset = 0; offset < line.size();) {
        const auto begin = offset;
        bool isSpace = false;
        if (const char byte = line[offset]; isASCIIByte(byte)) {
            isSpace = byte == ' ' || byte == '\t' || (byte >= '\n' && byte <= '\r');
            ++offset;
        } else {
            isSpace = Text::isWhitespace(Text::nextCodePoint(line, offset));
        }
        if (isSpace)
            endWord(begin);
        else if (wordStart == std::string_view::npos)
            wordStart = begin;
    }
    endWord(line.size());
    return result;
}

std::vector<std::string> unitsOfLine(std::string line) {
    if (!hasAtLeast(line, shortestLine) || Wording::isCalendarNavigation(line))
        return {};
    if (!isLongerThan(line, longestLine))
        return {std::move(line)};
    auto sentences = mapped(Text::sentences(line), [](auto sentence) { return std::string(Text::trim(sentence)); });
    std::erase_if(sentences, [](const auto& sentence) { return !hasAtLeast(sentence, shortestSentence); });
    return firstOf(std::move(sentences), mostSentencesOfLine);
}

std::vector<std::string> bestUnits(const PageContent& page, const StringSet& questionTerms) {
    auto all = units(page);
    // The highest scores, the earlier unit first among equals.
    using Scored = std::pair<std::size_t, std::size_t>;
    std::vector<Scored> best;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Scored scored{Wording::sharedTerms(all[index], questionTerms), index};
        const auto place = std::ranges::find_if(best, [&](const Scored& each) { return each.first < scored.first; });
        if (place != best.end() || best.size() < mostPassagesOfPage)
            best.insert(place, scored);
        if (best.size() > mostPassagesOfPage)
            best.pop_back();
    }
    return mapped(best, [&](const Scored& scored) { return std::move(all[scored.second]); });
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
    for (const auto line : Text::lines(readsSelection ? *page.selectedText : page.readerText)) {
        for (auto& unit : unitsOfLine(collapsedWhitespace(line)))
            result.push_back(std::move(unit));
    }
    // Repeats are found once the units stand still, so that the set can hold views of them.
    std::vector<bool> isRepeat(result.size());
    std::unordered_set<std::string_view> seen;
    for (std::size_t index = 0; index < result.size(); ++index)
        isRepeat[index] = !seen.insert(result[index]).second;
    std::vector<std::string> distinct;
    distinct.reserve(result.size());
    for (std::size_t index = 0; index < result.size(); ++index) {
        if (!isRepeat[index])
            distinct.push_back(std::move(result[index]));
    }
    return distinct;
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
