#include "Features/Grounding/ClaimNames.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::ClaimNames {
namespace {

/// An inflection such as "’s", "s" or "er" adds no more to a name.
constexpr std::size_t longestEnding = 3;
/// So that two short words that merely begin alike are not one name.
constexpr std::size_t shortestStem = 3;

std::u32string codePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t offset = 0; offset < text.size();)
        points.push_back(Text::nextCodePoint(text, offset));
    return points;
}

/// In one case and without accents, so that "ÉLISE" and "Élise" are one.
std::u32string folded(std::string_view word) {
    return codePoints(Text::searchFolded(word));
}

bool isInflectionOf(const std::u32string& name, const std::u32string& word) {
    if (name == word)
        return true;
    const auto stem = static_cast<std::size_t>(std::ranges::mismatch(name, word).in1 - name.begin());
    return stem >= shortestStem && name.size() - stem <= longestEnding && word.size() - stem <= longestEnding;
}

/// Where each sentence of the text begins, and each quotation, whose words the quotation check holds against the
/// passages as they stand.
std::vector<std::size_t> sentenceStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    std::size_t offset = 0;
    for (const auto sentence : Text::sentences(text)) {
        starts.push_back(offset);
        offset += sentence.size();
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto codePoint = Text::nextCodePoint(text, at);
        if (codePoint == '"' || codePoint == U'“' || codePoint == U'‘' || codePoint == U'«' || codePoint == U'„' ||
            codePoint == U'¿' || codePoint == U'¡')
            starts.push_back(at);
    }
    std::ranges::sort(starts);
    return starts;
}

} // namespace

std::vector<std::string_view> names(std::string_view text) {
    const auto starts = sentenceStarts(text);
    std::vector<std::string_view> found;
    auto nextStart = starts.begin();
    for (const auto word : Text::wordsOf(text)) {
        const auto offset = static_cast<std::size_t>(word.data() - text.data());
        // The first word at or after a sentence's start has its capital from its place.
        bool isFirst = false;
        while (nextStart != starts.end() && *nextStart <= offset) {
            isFirst = true;
            ++nextStart;
        }
        const auto points = codePoints(word);
        if (std::ranges::count_if(points, Text::isLetter) < 2)
            continue;
        const auto capitals = std::ranges::count_if(points, Text::isUppercase);
        const bool isCapitalisedByPlace = isFirst && capitals == 1 && Text::isUppercase(points.front());
        if (capitals > 0 && !isCapitalisedByPlace)
            found.push_back(word);
    }
    return found;
}

std::vector<std::string_view> missingNames(std::string_view text, const QuotationVerifier::EvidenceList& evidence) {
    auto missing = names(text);
    if (missing.empty())
        return missing;
    std::vector<std::u32string> given;
    for (const auto& item : evidence) {
        for (const auto* source : {&item.text, &item.label}) {
            for (const auto word : Text::wordsOf(*source))
                given.push_back(folded(word));
        }
    }
    std::erase_if(missing, [&](std::string_view name) {
        const auto wanted = folded(name);
        return std::ranges::any_of(given, [&](const auto& word) { return isInflectionOf(wanted, word); });
    });
    return missing;
}

} // namespace Harnwick::ClaimNames
