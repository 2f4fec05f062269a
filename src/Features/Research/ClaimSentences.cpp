#include "Features/Research/ClaimSentences.h"

#include "Features/Research/Resources.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace Harnwick {
namespace {

/// The abbreviations of each kind, folded, and the words that tell an ordinal number in German: the articles before
/// it and the months after it.
struct Abbreviations {
    std::map<std::string, std::unordered_set<std::string>, std::less<>> byKind;
    std::unordered_set<std::string> particles;

    static const Abbreviations& shared() {
        static const Abbreviations made = [] {
            Abbreviations abbreviations;
            for (const auto line : Text::words(Resources::ClaimAbbreviations_tsv(), Text::isNewline)) {
                if (const auto pair = Text::splitOnce(line, "\t"))
                    abbreviations.byKind[std::string(pair->first)].emplace(Text::caseFolded(pair->second));
            }
            for (const auto word : Text::words(Resources::ClaimNameParticles_txt(), Text::isNewline))
                abbreviations.particles.emplace(word);
            return abbreviations;
        }();
        return made;
    }

    bool isOfKind(std::string_view kind, const std::string& folded) const {
        const auto found = byKind.find(kind);
        return found != byKind.end() && found->second.contains(folded);
    }
};

/// The languages that write an ordinal number as a numeral and a full stop.
constexpr std::array<std::string_view, 19> ordinalsWithFullStop = {
    "cs", "da", "de", "et", "eu", "fi", "fo", "hr", "hu", "is", "lv", "nb", "nn", "no", "pl", "sk", "sl", "sr", "tr"};

char32_t firstCodePoint(std::string_view text) {
    std::size_t offset = 0;
    return text.empty() ? 0 : Text::nextCodePoint(text, offset);
}

char32_t lastCodePoint(std::string_view text) {
    const auto last = Text::suffix(text, 1);
    std::size_t offset = 0;
    return last.empty() ? 0 : Text::nextCodePoint(last, offset);
}

bool isLetterOrMark(char32_t c) {
    return Text::isLetter(c) || (Text::isAlphanumeric(c) && !Text::isNumber(c));
}

/// A letter in small letters, of a script that has capitals.
bool isLowercaseLetter(char32_t c) {
    if (!Text::isLetter(c) || Text::isUppercase(c))
        return false;
    std::string letter;
    Text::append(letter, c);
    return Text::uppercased(letter) != letter;
}

/// The letters at the start of `text`, with an apostrophe within them ("l'île", "O'Brien").
std::string_view wordAtStart(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t next = 0; next < text.size();) {
        const auto at = next;
        const auto c = Text::nextCodePoint(text, next);
        if (isLetterOrMark(c)) {
            end = next;
            continue;
        }
        if ((c == '\'' || c == U'\u2019') && end == at && end > 0)
            continue;
        break;
    }
    return text.substr(0, end);
}

/// Whether `token` is made of short groups of letters that each end in a full stop, perhaps joined by hyphens, as
/// "J.", "U.S.", "J.-C." and "Ph.D." are.
bool isInitialOrDotted(std::string_view token) {
    std::size_t letters = 0;
    std::size_t groups = 0;
    for (std::size_t offset = 0; offset < token.size();) {
        const auto c = Text::nextCodePoint(token, offset);
        if (c == '.') {
            if (letters == 0 || letters > 3)
                return false;
            ++groups;
            letters = 0;
        } else if (c == '-' && letters == 0 && groups > 0) {
            continue;
        } else if (Text::isLetter(c)) {
            ++letters;
        } else {
            return false;
        }
    }
    return groups > 0 && letters == 0 && (groups > 1 || Text::count(token) == 2);
}

/// Whether the word has no vowel, as "np", "ul", "św" and "mgr" have and almost no word of a language written in
/// Latin letters has: such a word before a full stop is an abbreviation.
bool isWithoutVowels(std::string_view word) {
    const auto folded = Text::searchFolded(word);
    if (folded.empty() || Text::count(folded) > 3 || !Text::isASCII(folded))
        return false;
    return std::ranges::all_of(folded, [](char c) { return c >= 'a' && c <= 'z'; }) &&
           folded.find_first_of("aeiouy") == std::string::npos;
}

bool isOrdinal(std::string_view token) {
    const auto digits = token.substr(0, token.size() - 1);
    return token.ends_with('.') && !digits.empty() && digits.size() <= 3 &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

bool isQuotationMark(char32_t c) {
    constexpr std::u32string_view marks = U"\"'\u201C\u201D\u201E\u00AB\u00BB\u2018\u2019\u2039\u203A\u300C\u300D";
    return marks.find(c) != std::u32string_view::npos;
}

/// How a piece of a line ends: its last mark, whether a quotation closes after it, its last word and the word before.
struct Ending {
    char32_t mark = 0;
    bool closesQuotation = false;
    std::string_view token;
    std::string_view previous;
};

Ending endingOf(std::string_view before) {
    Ending ending;
    auto text = Text::trimEnd(before);
    // Closing marks after the full stop, and the space that French sets before them ("partons ! »").
    while (!text.empty()) {
        const auto last = lastCodePoint(text);
        if (isQuotationMark(last)) {
            ending.closesQuotation = true;
        } else if (last != ')' && last != ']') {
            break;
        }
        text = Text::trimEnd(text.substr(0, text.size() - Text::suffix(text, 1).size()));
    }
    ending.mark = lastCodePoint(text);
    const auto space = text.find_last_of(" \t");
    auto token = text.substr(space == std::string_view::npos ? 0 : space + 1);
    // Opening marks before it, as in "(ibid.", and an elided article, as in "dall'avv.", are no part of the word.
    while (!token.empty() && firstCodePoint(token) != '.' && Text::isPunctuation(firstCodePoint(token)))
        token = Text::dropFirst(token, 1);
    if (const auto apostrophe = token.find_last_of("'"); apostrophe != std::string_view::npos)
        token.remove_prefix(apostrophe + 1);
    if (const auto apostrophe = token.rfind("\u2019"); apostrophe != std::string_view::npos)
        token.remove_prefix(apostrophe + std::string_view("\u2019").size());
    ending.token = token;
    if (space != std::string_view::npos) {
        const auto rest = Text::trimEnd(text.substr(0, space));
        const auto previousSpace = rest.find_last_of(" \t");
        ending.previous = rest.substr(previousSpace == std::string_view::npos ? 0 : previousSpace + 1);
    }
    return ending;
}

/// What follows a full stop: the first word after white space, closing marks and at most three opening marks, the
/// whole run of characters it begins, and whether a quotation mark stood before it.
struct Following {
    std::string_view token;
    std::string_view word;
    bool hasQuotationMark = false;
};

Following followingOf(std::string_view after) {
    Following following;
    std::size_t offset = 0;
    for (std::size_t next = 0, marks = 0; next < after.size(); offset = next) {
        const auto c = Text::nextCodePoint(after, next);
        if (Text::isWhitespace(c))
            continue;
        if (Text::isPunctuation(c) && c != '.' && ++marks <= 3) {
            following.hasQuotationMark = following.hasQuotationMark || isQuotationMark(c);
            continue;
        }
        break;
    }
    const auto rest = after.substr(offset);
    following.token = rest.substr(0, std::min(rest.find_first_of(" \t\n"), rest.size()));
    following.word = wordAtStart(rest);
    return following;
}

/// Whether an opening bracket before the full stop closes within the next few words, before any sentence could end,
/// as "(ibid. Table 3)" does.
bool isInShortBrackets(std::string_view before, std::string_view after) {
    const auto opened = std::ranges::count(before, '(') + std::ranges::count(before, '[');
    const auto closed = std::ranges::count(before, ')') + std::ranges::count(before, ']');
    if (opened <= closed)
        return false;
    const auto closing = after.find_first_of(")]");
    const auto stop = after.find_first_of(".!?");
    return closing != std::string_view::npos && closing < stop && Text::words(after.substr(0, closing)).size() <= 5;
}

} // namespace

ClaimSentences::ClaimSentences(std::string_view pageText, std::string_view language)
    : language_(Text::lowercasedASCII(language.substr(0, language.find_first_of("-_")))) {
    for (const auto line : Text::words(pageText, Text::isNewline)) {
        std::string_view previous;
        for (const auto token : Text::words(line, Text::isWhitespace)) {
            auto start = token;
            while (!start.empty() && !isLetterOrMark(firstCodePoint(start)) &&
                   Text::isPunctuation(firstCodePoint(start)))
                start = Text::dropFirst(start, 1);
            const auto word = wordAtStart(start);
            if (!word.empty()) {
                const auto first = firstCodePoint(word);
                const auto folded = Text::caseFolded(word);
                if (isLowercaseLetter(first)) {
                    lowercase_.insert(folded);
                } else if (Text::isUppercase(first) && !previous.empty()) {
                    const auto last = lastCodePoint(previous);
                    if (isLetterOrMark(last) || Text::isNumber(last) || last == ',' || last == ';')
                        capitalisedWithin_.insert(folded);
                }
            }
            // "approx. 5 km" and "ul. długiej" show an abbreviation by what follows its full stop.
            if (!previous.empty() && previous.ends_with('.') && !word.empty()) {
                const auto before = wordAtStart(previous);
                const auto first = firstCodePoint(word);
                const bool goesOn = isLowercaseLetter(first);
                if (goesOn && before.size() + 1 == previous.size() && Text::count(before) <= 5)
                    abbreviations_.insert(Text::caseFolded(before));
            } else if (!previous.empty() && previous.ends_with('.') && Text::isNumber(firstCodePoint(token))) {
                const auto before = wordAtStart(previous);
                if (!before.empty() && before.size() + 1 == previous.size() && Text::count(before) <= 5)
                    abbreviations_.insert(Text::caseFolded(before));
            }
            previous = token;
        }
    }
}

bool ClaimSentences::isName(std::string_view word) const {
    const auto folded = Text::caseFolded(word);
    return capitalisedWithin_.contains(folded) && !lowercase_.contains(folded);
}

ClaimSentences::Decision ClaimSentences::decide(std::string_view before, std::string_view after) const {
    const auto& lists = Abbreviations::shared();
    const auto ending = endingOf(before);
    const auto following = followingOf(after);
    const auto first = firstCodePoint(following.word.empty() ? following.token : following.word);
    const bool isLower = isLowercaseLetter(first);
    // "“Get on board, the wind is turning!” shouted the captain": the quotation ends, the sentence goes on.
    if (ending.mark == '!' || ending.mark == '?')
        return isLower && (ending.closesQuotation || following.hasQuotationMark) ? Decision::goesOn
                                                                                 : Decision::undecided;
    if (ending.mark != '.' || following.token.empty())
        return Decision::undecided;
    if (isInShortBrackets(before, after))
        return Decision::goesOn;
    const auto token = ending.token;
    const auto folded = Text::caseFolded(token);
    const auto bare = Text::caseFolded(wordAtStart(token));
    const bool isWord = !bare.empty() && wordAtStart(token).size() + 1 == token.size();
    const bool isLeading = lists.isOfKind("leading", folded);
    const bool isStreet = folded == "st." && Text::isUppercase(firstCodePoint(ending.previous));
    const bool isTrailing = lists.isOfKind("trailing", folded) || isStreet;
    const bool isInitial = isInitialOrDotted(token);
    const bool isOrdinalNumber =
        std::ranges::find(ordinalsWithFullStop, language_) != ordinalsWithFullStop.end() && isOrdinal(token);
    // A word without vowels in small letters ("np.", "ul."); one with a capital may be a word in capitals ("TV.").
    const bool isBareAbbreviation = isWithoutVowels(bare) && isLowercaseLetter(firstCodePoint(token));
    const bool isAbbreviation =
        isLeading || isTrailing || isInitial || (isWord && (abbreviations_.contains(bare) || isBareAbbreviation));
    if (!isAbbreviation && !isOrdinalNumber)
        return Decision::undecided;
    if (isLower || Text::isNumber(first))
        return Decision::goesOn;
    if (!Text::isUppercase(first))
        return Decision::undecided;
    if (isOrdinalNumber) {
        // "am 3. Oktober" and "die 12. Klasse" go on, "von 10 auf 12. Fahrgäste" ends.
        const bool hasArticle = lists.isOfKind("article", Text::caseFolded(ending.previous));
        return hasArticle || lists.isOfKind("month", Text::caseFolded(following.word)) ? Decision::goesOn
                                                                                       : Decision::ends;
    }
    if (isTrailing)
        return Decision::ends;
    if (isInitialOrDotted(following.token) ||
        isInitialOrDotted(Text::trimEnd(following.token, [](char32_t c) { return c == ',' || c == ')'; })))
        return Decision::goesOn;
    // "A. Del Río", "M. L. Las Heras", "J. Van der Berg": particles with a capital, then the name.
    auto rest = after.substr(static_cast<std::size_t>(following.token.data() - after.data()));
    for (bool isFirst = true;; isFirst = false) {
        const auto word = wordAtStart(rest);
        if (word.empty() || (isFirst && !Text::isUppercase(firstCodePoint(word))))
            break;
        if (!lists.particles.contains(Text::lowercased(word))) {
            if (!isFirst && Text::isUppercase(firstCodePoint(word)))
                return Decision::goesOn;
            break;
        }
        rest.remove_prefix(word.size());
        if (!rest.starts_with(' '))
            break;
        rest.remove_prefix(1);
    }
    if (isLeading)
        return Decision::goesOn;
    if (lowercase_.contains(Text::caseFolded(following.word)))
        return Decision::ends;
    if (isName(following.word))
        return Decision::goesOn;
    return Decision::undecided;
}

std::vector<std::string_view> ClaimSentences::of(std::string_view line) const {
    // Where Unicode's rules and the language's lists end a sentence, and every other full stop before a space.
    std::set<std::size_t> ends;
    std::set<std::size_t> candidates;
    std::size_t offset = 0;
    for (const auto piece : Text::sentences(line, language_)) {
        offset += piece.size();
        if (offset < line.size())
            ends.insert(offset);
    }
    for (auto at = line.find(". "); at != std::string_view::npos; at = line.find(". ", at + 1)) {
        auto next = at + 1;
        while (next < line.size() && (line[next] == ' ' || line[next] == '\t'))
            ++next;
        if (next < line.size() && !ends.contains(next))
            candidates.insert(next);
    }
    for (const auto end : std::set(ends)) {
        if (decide(line.substr(0, end), line.substr(end)) == Decision::goesOn)
            ends.erase(end);
    }
    for (const auto candidate : candidates) {
        if (decide(line.substr(0, candidate), line.substr(candidate)) == Decision::ends)
            ends.insert(candidate);
    }
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (const auto end : ends) {
        result.push_back(line.substr(start, end - start));
        start = end;
    }
    if (start < line.size())
        result.push_back(line.substr(start));
    return result;
}

} // namespace Harnwick
