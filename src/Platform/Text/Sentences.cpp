#include "Platform/Text/ICU.h"
#include "Platform/Text/Resources.h"
#include "Platform/Text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

namespace Harnwick::Text {
namespace {

using WordSet = std::unordered_set<std::string>;

/// Words that begin a sentence: the articles, pronouns, prepositions and conjunctions of a language, and the few
/// adverbs that open a sentence most often. A full stop before one of them ends a sentence, also after an
/// abbreviation, an initial or an ordinal number, while one before a name or a noun ("St. Louis", "am 3. Oktober")
/// does not.
struct SentenceStarts {
    std::map<std::string, WordSet, std::less<>> byLanguage;
    /// Every language's words, for a text whose language has no list or is not known.
    WordSet any;

    static const SentenceStarts& shared() {
        static const SentenceStarts starts = [] {
            const std::pair<std::string_view, std::string_view> lists[] = {
                {"cs", Resources::SentenceStarts_cs_txt()}, {"da", Resources::SentenceStarts_da_txt()},
                {"de", Resources::SentenceStarts_de_txt()}, {"en", Resources::SentenceStarts_en_txt()},
                {"es", Resources::SentenceStarts_es_txt()}, {"fi", Resources::SentenceStarts_fi_txt()},
                {"fr", Resources::SentenceStarts_fr_txt()}, {"it", Resources::SentenceStarts_it_txt()},
                {"nb", Resources::SentenceStarts_nb_txt()}, {"nl", Resources::SentenceStarts_nl_txt()},
                {"pl", Resources::SentenceStarts_pl_txt()}, {"pt", Resources::SentenceStarts_pt_txt()},
                {"sv", Resources::SentenceStarts_sv_txt()}, {"tr", Resources::SentenceStarts_tr_txt()},
            };
            SentenceStarts made;
            for (const auto& [language, list] : lists) {
                auto& words = made.byLanguage[std::string(language)];
                for (const auto word : Text::words(list, isNewline)) {
                    words.emplace(word);
                    made.any.emplace(word);
                }
            }
            return made;
        }();
        return starts;
    }

    const WordSet& of(std::string_view primaryLanguage) const {
        // Norwegian is written in two standards whose small words are nearly all the same.
        if (primaryLanguage == "no" || primaryLanguage == "nn")
            primaryLanguage = "nb";
        const auto found = byLanguage.find(primaryLanguage);
        return found == byLanguage.end() ? any : found->second;
    }
};

/// The languages that write an ordinal number as a numeral and a full stop.
constexpr std::array<std::string_view, 19> ordinalsWithFullStop = {
    "cs", "da", "de", "et", "eu", "fi", "fo", "hr", "hu", "is", "lv", "nb", "nn", "no", "pl", "sk", "sl", "sr", "tr"};

/// What the full stop at the end of a piece that Unicode's rules end is.
enum class FullStop {
    /// It ends the sentence.
    ofSentence,
    /// It ends an abbreviation that stands before what it names ("Mr.", "e.g."), so the sentence goes on.
    ofLeadingAbbreviation,
    /// It ends a title that stands before a name in one language and may end a sentence in another ("Dr." is also
    /// "Drive", "M." also an initial): the words after it tell, and a name that begins with a particle ("Le Goff", "De
    /// la Fuente") goes on the sentence.
    ofTitle,
    /// It ends an abbreviation, an initial or an ordinal number, which may end a sentence too: the word after it
    /// tells.
    ofAbbreviation,
};

std::vector<std::string_view> lines(std::string_view list) {
    return words(list, isNewline);
}

bool isMark(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_M_MASK) != 0;
}

char32_t lastCodePointOf(std::string_view text) {
    const auto last = suffix(text, 1);
    std::size_t offset = 0;
    return last.empty() ? 0 : nextCodePoint(last, offset);
}

/// Whether `text` ends in `abbreviation` as a whole word, as it is written or with a capital first letter.
bool endsInAbbreviation(std::string_view text, std::string_view abbreviation) {
    const auto endsIn = [&](std::string_view ending) {
        if (!text.ends_with(ending))
            return false;
        const auto before = text.substr(0, text.size() - ending.size());
        const auto previous = lastCodePointOf(before);
        return before.empty() || (!isAlphanumeric(previous) && previous != '.');
    };
    if (endsIn(abbreviation))
        return true;
    if (abbreviation.empty() || abbreviation[0] < 'a' || abbreviation[0] > 'z')
        return false;
    std::string capitalised(abbreviation);
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    return endsIn(capitalised);
}

/// Whether `token` is made of short groups of letters that each end in a full stop, as "a.m.", "U.S." and "Ph.D."
/// are: one group for an initial, at least two for the others.
bool isInitialOrDotted(std::string_view token) {
    std::size_t groups = 0;
    std::size_t letters = 0;
    std::size_t longest = 0;
    for (std::size_t offset = 0; offset < token.size();) {
        const auto codePoint = nextCodePoint(token, offset);
        if (codePoint == '.') {
            if (letters == 0)
                return false;
            ++groups;
            longest = std::max(longest, letters);
            letters = 0;
        } else if (isLetter(codePoint)) {
            ++letters;
        } else {
            return false;
        }
    }
    return letters == 0 && ((groups == 1 && longest == 1) || (groups >= 2 && longest <= 3));
}

/// Whether `token` is a number of one to three digits and a full stop, as an ordinal number is written.
bool isOrdinal(std::string_view token) {
    const auto digits = token.substr(0, token.size() - 1);
    return token.ends_with('.') && !digits.empty() && digits.size() <= 3 &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

FullStop fullStopOf(std::string_view piece, bool writesOrdinalsWithFullStop) {
    static const auto leading = lines(Resources::LeadingAbbreviations_txt());
    static const auto titles = lines(Resources::Titles_txt());
    static const auto others = lines(Resources::Abbreviations_txt());
    const auto body = trimEnd(piece);
    if (!body.ends_with('.'))
        return FullStop::ofSentence;
    if (std::ranges::any_of(leading, [&](auto abbreviation) { return endsInAbbreviation(body, abbreviation); }))
        return FullStop::ofLeadingAbbreviation;
    if (std::ranges::any_of(titles, [&](auto abbreviation) { return endsInAbbreviation(body, abbreviation); }))
        return FullStop::ofTitle;
    if (std::ranges::any_of(others, [&](auto abbreviation) { return endsInAbbreviation(body, abbreviation); }))
        return FullStop::ofAbbreviation;
    const auto space = body.find_last_of(" \t\n\r");
    auto token = body.substr(space == std::string_view::npos ? 0 : space + 1);
    // An opening bracket or quotation mark before it, as in "(U.S.", is no part of the word.
    while (!token.empty()) {
        std::size_t offset = 0;
        const auto first = nextCodePoint(token, offset);
        if (first == '.' || !isPunctuation(first))
            break;
        token.remove_prefix(offset);
    }
    if (isInitialOrDotted(token) || (writesOrdinalsWithFullStop && isOrdinal(token)))
        return FullStop::ofAbbreviation;
    return FullStop::ofSentence;
}

/// Where the first word of `rest` begins, after white space and at most three opening marks such as "„" or "¿".
std::size_t firstWordOf(std::string_view rest) {
    std::size_t offset = 0;
    std::size_t marks = 0;
    for (std::size_t next = 0; next < rest.size(); offset = next) {
        const auto codePoint = nextCodePoint(rest, next);
        if (isWhitespace(codePoint))
            continue;
        if (isPunctuation(codePoint) && codePoint != '.' && ++marks <= 3)
            continue;
        break;
    }
    return offset;
}

bool beginsWithUppercase(std::string_view word) {
    std::size_t offset = 0;
    return !word.empty() && isUppercase(nextCodePoint(word, offset));
}

/// The letters and marks at the start of `text`.
std::string_view lettersAtStart(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t next = 0; next < text.size(); end = next) {
        const auto codePoint = nextCodePoint(text, next);
        if (!isLetter(codePoint) && !isMark(codePoint))
            break;
    }
    return text.substr(0, end);
}

/// Whether `rest` begins with a name whose first words are particles, as "Le Goff", "Du Pont", "De la Fuente" and
/// "Van der Berg" do: a particle with a capital letter, then perhaps more of them, then a word with a capital letter
/// that begins no sentence.
bool beginsWithNameAfterParticles(std::string_view rest, const WordSet& starts) {
    static const auto particles = [] {
        WordSet words;
        for (const auto word : lines(Resources::NameParticles_txt()))
            words.emplace(word);
        return words;
    }();
    rest.remove_prefix(firstWordOf(rest));
    for (bool isFirst = true;; isFirst = false) {
        const auto word = lettersAtStart(rest);
        if (word.empty())
            return false;
        const auto lowered = lowercased(word);
        const bool isCapital = beginsWithUppercase(word);
        if (isFirst && !isCapital)
            return false;
        if (!particles.contains(lowered))
            return !isFirst && isCapital && !starts.contains(lowered);
        rest.remove_prefix(word.size());
        // The words of one name stand apart by single spaces.
        if (!rest.starts_with(' '))
            return false;
        rest.remove_prefix(1);
    }
}

/// Whether `rest` begins with a word of `starts` (after white space and opening marks such as "„" or "¿"), written
/// with a capital letter and not itself an initial or an abbreviation.
bool beginsWithSentenceStart(std::string_view rest, const WordSet& starts) {
    auto offset = firstWordOf(rest);
    if (!beginsWithUppercase(rest.substr(offset)))
        return false;
    const auto wordStart = offset;
    std::optional<std::size_t> apostrophe;
    for (std::size_t next = offset; next < rest.size(); offset = next) {
        const auto character = nextCodePoint(rest, next);
        if (isLetter(character) || isMark(character))
            continue;
        if ((character == '\'' || character == U'\u2019') && !apostrophe) {
            apostrophe = offset;
            continue;
        }
        if (character == '.')
            return false;
        break;
    }
    const auto word = rest.substr(wordStart, offset - wordStart);
    if (!apostrophe)
        return starts.contains(lowercased(word));
    // "It's" and "L'entrée" begin with a word of their own, while "O'Brien" and "D'Angelo" are names.
    const auto before = lowercased(rest.substr(wordStart, *apostrophe - wordStart));
    auto after = word.substr(*apostrophe - wordStart);
    after.remove_prefix(after.starts_with('\'') ? 1 : std::string_view("\u2019").size());
    constexpr std::array<std::string_view, 7> contractions = {"s", "ll", "re", "ve", "d", "m", "t"};
    std::size_t first = 0;
    const bool isElided = !after.empty() && !isUppercase(nextCodePoint(after, first));
    return (isElided && starts.contains(before + "'")) ||
           (std::ranges::find(contractions, lowercased(after)) != contractions.end() && starts.contains(before));
}

/// Whether a Japanese sentence goes on after the quotation that ends it, as "「…ください。」と言った" does: a full
/// stop, question or exclamation mark within the closing corner bracket, and the particle "と" or "って" at once after
/// it.
bool goesOnAfterQuotation(std::string_view sentence, std::string_view rest) {
    constexpr std::array<std::string_view, 6> quotationEnds = {"\u3002\u300D", "\uFF01\u300D", "\uFF1F\u300D",
                                                               "\u3002\u300F", "\uFF01\u300F", "\uFF1F\u300F"};
    const bool endsQuotation =
        std::ranges::any_of(quotationEnds, [&](std::string_view end) { return sentence.ends_with(end); });
    return endsQuotation && (rest.starts_with("\u3068") || rest.starts_with("\u3063\u3066"));
}

/// Adds `sentence` to `result`, parted after each ellipsis character that a capital letter follows after white space,
/// as Unicode's rules part three full stops there but not the one character.
void addPartedAtEllipses(std::string_view sentence, std::vector<std::string_view>& result) {
    constexpr std::string_view ellipsis = "\u2026";
    for (auto at = sentence.find(ellipsis); at != std::string_view::npos; at = sentence.find(ellipsis, at + 1)) {
        auto next = at + ellipsis.size();
        bool isSpaced = false;
        char32_t codePoint = 0;
        while (next < sentence.size()) {
            auto after = next;
            codePoint = nextCodePoint(sentence, after);
            if (!isWhitespace(codePoint))
                break;
            isSpaced = true;
            next = after;
        }
        if (isSpaced && next < sentence.size() && isUppercase(codePoint)) {
            result.push_back(sentence.substr(0, next));
            sentence.remove_prefix(next);
            at = 0;
        }
    }
    result.push_back(sentence);
}

bool isThaiLetterOrMark(char32_t codePoint) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(codePoint), &status) == USCRIPT_THAI &&
           (isLetter(codePoint) || isMark(codePoint));
}

/// Adds the pieces of `sentence` to `result`. Thai has no full stop: a space between two Thai words ends its
/// sentence, where Unicode's rules see none.
void addParted(std::string_view sentence, std::vector<std::string_view>& result) {
    char32_t previous = 0;
    for (std::size_t offset = 0; offset < sentence.size();) {
        const auto codePoint = nextCodePoint(sentence, offset);
        if (!isSpace(codePoint) || !isThaiLetterOrMark(previous)) {
            previous = codePoint;
            continue;
        }
        auto next = offset;
        char32_t following = 0;
        for (auto after = next; after < sentence.size(); next = after) {
            following = nextCodePoint(sentence, after);
            if (!isSpace(following))
                break;
        }
        if (next < sentence.size() && isThaiLetterOrMark(following)) {
            addPartedAtEllipses(sentence.substr(0, next), result);
            sentence.remove_prefix(next);
            offset = 0;
        }
        previous = codePoint;
    }
    addPartedAtEllipses(sentence, result);
}

/// This thread's sentence iterator with Unicode's rules and no exceptions, set to `text`.
icu::BreakIterator& sentenceBreaksOf(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    thread_local const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    ICU::check(status);
    iterator->setText(ICU::inPlace(text).getAlias(), status);
    ICU::check(status);
    return *iterator;
}

} // namespace

std::vector<std::string_view> sentences(std::string_view text, std::string_view language) {
    const auto primary = lowercasedASCII(language.substr(0, language.find_first_of("-_")));
    const bool writesOrdinals = std::ranges::find(ordinalsWithFullStop, primary) != ordinalsWithFullStop.end();
    const auto& starts = SentenceStarts::shared().of(primary);
    std::vector<std::string_view> result;
    auto& breaks = sentenceBreaksOf(text);
    std::size_t start = 0;
    for (int32_t end = 0; (end = breaks.next()) != icu::BreakIterator::DONE;) {
        const auto sentence = text.substr(start, static_cast<std::size_t>(end) - start);
        const auto rest = text.substr(static_cast<std::size_t>(end));
        if (!rest.empty()) {
            const auto fullStop = fullStopOf(sentence, writesOrdinals);
            const bool isAbbreviation = fullStop == FullStop::ofAbbreviation || fullStop == FullStop::ofTitle;
            const bool goesOn = fullStop == FullStop::ofLeadingAbbreviation ||
                                (isAbbreviation && !beginsWithSentenceStart(rest, starts)) ||
                                (fullStop == FullStop::ofTitle && beginsWithNameAfterParticles(rest, starts)) ||
                                goesOnAfterQuotation(sentence, rest);
            if (goesOn)
                continue;
        }
        addParted(sentence, result);
        start = static_cast<std::size_t>(end);
    }
    if (start < text.size())
        addParted(text.substr(start), result);
    return result;
}

} // namespace Harnwick::Text
