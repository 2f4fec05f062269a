#include "Features/Research/MultiTabAnalysisService.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <unordered_set>

namespace Harnwick {

namespace {

bool isTermSeparator(char32_t codePoint) {
    return Text::isWhitespace(codePoint) || Text::isPunctuation(codePoint);
}

std::string label(const PageContent& page) {
    return page.url.host().empty() ? page.title : page.url.host();
}

/// The distinct words of the text in small letters, of four or more characters, sorted.
std::vector<std::string> terms(std::string_view text) {
    auto lowered = Text::lowercased(text);
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> result;
    for (auto word : Text::words(lowered, isTermSeparator)) {
        if (Text::isLongerThan(word, 3) && seen.insert(word).second) {
            result.emplace_back(word);
        }
    }
    std::ranges::sort(result);
    return result;
}

} // namespace

MultiTabAnalysis MultiTabAnalysisService::analyze(const std::vector<PageContent>& pages) const {
    std::vector<std::vector<std::string>> termSets;
    termSets.reserve(pages.size());
    for (const auto& page : pages) {
        termSets.push_back(terms(page.readerText));
    }

    std::vector<std::string> common;
    if (!termSets.empty()) {
        common = termSets.front();
        for (std::size_t index = 1; index < termSets.size() && !common.empty(); ++index) {
            std::vector<std::string> both;
            std::ranges::set_intersection(common, termSets[index], std::back_inserter(both));
            common = std::move(both);
        }
    }

    MultiTabAnalysis analysis;
    for (auto& term : common) {
        if (analysis.overlap.size() == sharedLimit) {
            break;
        }
        if (!Text::isLongerThan(term, 4)) {
            continue;
        }
        analysis.overlap.push_back(std::move(term));
    }
    // The terms sort as bytes, and the byte order of UTF-8 is the code point order.

    for (std::size_t index = 0; index < pages.size(); ++index) {
        std::vector<std::string> own;
        for (const auto& term : termSets[index]) {
            if (own.size() == uniqueLimit) {
                break;
            }
            if (Text::isLongerThan(term, 5) && !std::ranges::binary_search(analysis.overlap, term)) {
                own.push_back(term);
            }
        }
        analysis.unique[label(pages[index])] = std::move(own);
    }

    auto& markdown = analysis.markdown;
    markdown = "# Compare\n\nShared terms: " + Text::join(analysis.overlap, ", ") + "\n\n";
    for (const auto& page : pages) {
        markdown += "## " + page.title + "\n";
        markdown += page.url.string() + "\n\n";
        markdown += Text::prefix(page.readerText, excerptLength);
        markdown += "\n\n";
    }
    return analysis;
}

} // namespace Harnwick
