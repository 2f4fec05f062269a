#include "Features/Grounding/Wording.h"

#include "Features/Grounding/Resources.h"
#include "Platform/Text/Text.h"

namespace Harnwick::Wording {

namespace {

/// Lower-casing and composition leave these as they are: the spaces, dashes, quotation marks and signs that most
/// pages in English are full of. U+2000 and U+2001 compose to other spaces.
bool foldsToItself(char32_t codePoint) {
    return (codePoint >= 0xA0 && codePoint <= 0xBF) || (codePoint >= 0x2002 && codePoint <= 0x206F) ||
           (codePoint >= 0x20A0 && codePoint <= 0x20C0);
}

bool isASCIIByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
}

bool foldsLikeASCII(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (isASCIIByte(text[offset]))
            ++offset;
        else if (!foldsToItself(Text::nextCodePoint(text, offset)))
            return false;
    }
    return true;
}

std::string folded(std::string_view text) {
    return foldsLikeASCII(text) ? Text::lowercasedASCII(text) : Text::normalized(Text::lowercased(text));
}

/// The runs of letters, marks and digits, as `Text::words` finds them, with ASCII taken a byte at a time: this
/// runs over whole pages.
template <typename Visit>
void forEachWord(std::string_view text, Visit visit) {
    constexpr auto none = std::string_view::npos;
    std::size_t start = none;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto begin = offset;
        bool isInWord = false;
        if (const char byte = text[offset]; isASCIIByte(byte)) {
            isInWord = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
            ++offset;
        } else {
            isInWord = Text::isAlphanumeric(Text::nextCodePoint(text, offset));
        }
        if (isInWord && start == none) {
            start = begin;
        } else if (!isInWord && start != none) {
            visit(text.substr(start, begin - start));
            start = none;
        }
    }
    if (start != none)
        visit(text.substr(start));
}

std::vector<std::string_view> wordsOfFolded(std::string_view text) {
    std::vector<std::string_view> words;
    forEachWord(text, [&](std::string_view word) { words.push_back(word); });
    return words;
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
    forEachWord(lowercase, [&](std::string_view word) {
        if (!terms.contains(word) && !(word.ends_with('s') && terms.contains(Text::withoutSuffix(word, "s"))))
            return;
        if (const auto term = termOf(word); term && terms.contains(*term))
            shared.emplace(*term);
    });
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
