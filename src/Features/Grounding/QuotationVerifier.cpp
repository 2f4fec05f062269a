#include "Features/Grounding/QuotationVerifier.h"

#include "Features/Grounding/AnswerConsistency.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::QuotationVerifier {

namespace {

constexpr std::size_t mostPages = 8;

std::vector<std::string> blockQuotes(std::string_view text) {
    std::vector<std::string> quotes;
    bool isInQuote = false;
    for (auto line : Text::lines(text)) {
        line = Text::trim(line, Text::isSpace);
        const bool continues = std::exchange(isInQuote, line.starts_with('>'));
        if (!isInQuote)
            continue;
        auto& quote = continues ? quotes.back().append(" ") : quotes.emplace_back();
        quote += Text::trim(line.substr(1), Text::isSpace);
    }
    return quotes;
}

bool hasUnpairedMarks(std::string_view text) {
    const auto occurrences = [&](std::string_view mark) { return Text::split(text, mark).size() - 1; };
    return occurrences("\"") % 2 != 0 || occurrences("“") != occurrences("”");
}

std::string comparable(std::string_view text) {
    return Text::normalized(Text::collapseWhitespace(Wording::asCopied(text)));
}

} // namespace

EvidenceList evidence(std::span<const SourcePage> pages) {
    EvidenceList list;
    for (const auto& [page, tabID] : pages.first(std::min(pages.size(), mostPages))) {
        if (!page.isSearchResults()) {
            list.push_back({page.title, page.truncatedReader()});
            continue;
        }
        for (int number = 0; const auto& row : page.resultRows()) {
            list.push_back({tr("Result {} — {} — {} (search snippet)", ++number, row.source, row.title), row.snippet});
        }
    }
    return list;
}

std::vector<std::string> quotations(std::string_view text) {
    static const std::array patterns = {
        Regex(R"re("([^"]+)")re"),
        Regex("“([^”]+)”"),
        Regex("‘([^’]+)’"),
        // Not an apostrophe within a word.
        Regex(R"((?<![\p{L}\p{N}])'([^'\n]+)'(?![\p{L}\p{N}]))"),
    };
    std::vector<std::string> found;
    for (const auto& pattern : patterns) {
        for (const auto& match : pattern.allMatches(text))
            found.emplace_back(match[1]);
    }
    std::ranges::move(blockQuotes(text), std::back_inserter(found));
    return found;
}

bool requiresCorrection(std::string_view text, const EvidenceList& evidence) {
    if (evidence.empty())
        return false;
    if (hasUnpairedMarks(text))
        return true;
    const auto quoted = mapped(quotations(text), comparable);
    if (quoted.empty())
        return false;

    const auto sources = mapped(evidence, [](const Evidence& item) { return comparable(item.text); });
    return !std::ranges::all_of(quoted, [&](const std::string& quotation) {
        return !quotation.empty() &&
               std::ranges::any_of(sources, [&](const auto& source) { return Text::contains(source, quotation); });
    });
}

std::string checked(std::string text, const EvidenceList& evidence) {
    if (!requiresCorrection(text, evidence))
        return text;
    constexpr auto introduction = "I couldn't verify the generated quotation. Here is the available source text:";
    return AnswerConsistency::sourceExcerpts(evidence, introduction).value_or(introduction);
}

} // namespace Harnwick::QuotationVerifier
