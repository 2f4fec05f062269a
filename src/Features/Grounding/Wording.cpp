#include "Features/Grounding/Wording.h"

#include "Features/Grounding/Resources.h"
#include "Platform/Text/Text.h"

namespace Harnwick::Wording {

namespace {

std::string folded(std::string_view text) {
    return Text::isASCII(text) ? Text::lowercasedASCII(text) : Text::normalized(Text::lowercased(text));
}

std::vector<std::string_view> wordsOfFolded(std::string_view text) {
    return Text::words(text, [](char32_t character) { return !Text::isAlphanumeric(character); });
}

std::optional<std::string_view> termOf(std::string_view word) {
    static const std::unordered_set<std::string_view> stopWords = [] {
        const auto list = Text::words(Resources::StopWords_txt());
        return std::unordered_set(list.begin(), list.end());
    }();
    const auto length = Text::count(word);
    if (length < 3 || stopWords.contains(word))
        return std::nullopt;
    return length >= 5 ? Text::withoutSuffix(word, "s") : word;
}

} // namespace

std::vector<std::string> words(std::string_view text) {
    const auto lowercase = folded(text);
    const auto pieces = wordsOfFolded(lowercase);
    return {pieces.begin(), pieces.end()};
}

StringSet terms(std::string_view text) {
    StringSet result;
    for (const auto& word : words(text)) {
        if (const auto term = termOf(word))
            result.emplace(*term);
    }
    return result;
}

std::size_t sharedTerms(std::string_view text, const StringSet& terms) {
    // This runs over whole pages, so only the few words that can match are examined.
    const auto lowercase = folded(text);
    StringSet shared;
    for (const auto word : wordsOfFolded(lowercase)) {
        if (!terms.contains(word) && !(word.ends_with('s') && terms.contains(Text::withoutSuffix(word, "s"))))
            continue;
        if (const auto term = termOf(word); term && terms.contains(*term))
            shared.emplace(*term);
    }
    return shared.size();
}

bool isCalendarNavigation(std::string_view line) {
    static constexpr std::array<std::string_view, 4> navigationWords = {"archive", "archives", "next", "previous"};
    const auto lowercase = Text::lowercasedASCII(line);
    if (std::ranges::none_of(months, [&](auto month) { return Text::contains(lowercase, month); }))
        return false;
    int monthCount = 0;
    int otherCount = 0;
    for (const auto word : wordsOfFolded(lowercase)) {
        if (contains(months, word))
            ++monthCount;
        else if (!Text::toInteger(word) && !contains(navigationWords, word) && ++otherCount == 3)
            return false;
    }
    return monthCount >= 3;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> phrases) {
    return std::ranges::any_of(phrases, [&](std::string_view phrase) { return Text::contains(text, phrase); });
}

std::string withoutLinks(std::string_view copiedText) {
    return Text::replaceAll(copiedText, "](", "]\\(");
}

std::string asCopied(std::string_view pastedText) {
    return Text::replaceAll(pastedText, "]\\(", "](");
}

} // namespace Harnwick::Wording
