#include "Platform/Text/ICU.h"
#include "Platform/Text/Resources.h"
#include "Platform/Text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/filteredbrk.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <span>

namespace Harnwick::Text {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isASCIIByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
}

bool isInCategory(char32_t codePoint, std::uint32_t mask) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & mask) != 0;
}

/// Negative for a malformed sequence.
UChar32 decode(std::string_view text, std::size_t& offset) {
    UChar32 codePoint = 0;
    U8_NEXT(text.data(), offset, text.size(), codePoint);
    return codePoint;
}

/// This thread's iterator of one kind, set to `text`.
template <auto create>
icu::BreakIterator& breaksOf(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    thread_local const std::unique_ptr<icu::BreakIterator> iterator(create(icu::Locale::getEnglish(), status));
    ICU::check(status);
    iterator->setText(ICU::inPlace(text).getAlias(), status);
    return *iterator;
}

/// This thread's sentence iterator, which ends no sentence at a common abbreviation (one a line of the list) or an
/// initial, set to `text`. ICU's own lists of abbreviations differ from language to language in ways that are hard to
/// foresee, so one list serves all.
icu::BreakIterator& sentenceBreaksOf(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::FilteredBreakIteratorBuilder> builder(
            icu::FilteredBreakIteratorBuilder::createEmptyInstance(status));
        ICU::check(status);
        for (const auto abbreviation : words(Resources::Abbreviations_txt(), isNewline))
            builder->suppressBreakAfter(ICU::fromUTF8(abbreviation), status);
        // Initials, as in "J. K. Rowling".
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            builder->suppressBreakAfter(icu::UnicodeString(static_cast<UChar>(letter)) + u'.', status);
        ICU::check(status);
        std::unique_ptr<icu::BreakIterator> plain(
            icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        ICU::check(status);
        std::unique_ptr<icu::BreakIterator> filtered(builder->wrapIteratorWithFilter(plain.release(), status));
        ICU::check(status);
        return filtered;
    }();
    iterator->setText(ICU::inPlace(text).getAlias(), status);
    ICU::check(status);
    return *iterator;
}

/// The languages that write an ordinal number as a numeral and a full stop.
constexpr std::array<std::string_view, 19> ordinalsWithFullStop = {
    "cs", "da", "de", "et", "eu", "fi", "fo", "hr", "hu", "is", "lv", "nb", "nn", "no", "pl", "sk", "sl", "sr", "tr"};

/// Whether `sentence` ends in a number of one to three digits and a full stop, the white space after it aside.
bool endsInOrdinal(std::string_view sentence) {
    auto end = sentence.find_last_not_of(" \t\n\r");
    if (end == std::string_view::npos || sentence[end] != '.')
        return false;
    std::size_t digits = 0;
    while (end > digits && std::isdigit(static_cast<unsigned char>(sentence[end - digits - 1])))
        ++digits;
    const auto start = end - digits;
    return digits >= 1 && digits <= 3 && (start == 0 || sentence[start - 1] == ' ');
}

/// Steps through a text's characters, and asks ICU only where a byte outside ASCII is near.
class CharacterWalker {
public:
    explicit CharacterWalker(std::string_view text) : text_(text) {}

    std::size_t offset() const { return offset_; }

    bool advance() {
        if (offset_ == text_.size())
            return false;
        const char current = text_[offset_];
        const char following = offset_ + 1 < text_.size() ? text_[offset_ + 1] : '\0';
        if (isASCIIByte(current) && isASCIIByte(following)) {
            offset_ += current == '\r' && following == '\n' ? 2 : 1;
            return true;
        }
        if (!breaks_)
            breaks_ = &breaksOf<icu::BreakIterator::createCharacterInstance>(text_);
        const auto position = static_cast<int32_t>(offset_);
        offset_ = breaks_->current() == position ? breaks_->next() : breaks_->following(position);
        return true;
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
    icu::BreakIterator* breaks_ = nullptr;
};

} // namespace

std::size_t count(std::string_view text) {
    std::size_t total = 0;
    for (CharacterWalker walker(text); walker.advance();)
        ++total;
    return total;
}

std::string_view prefix(std::string_view text, std::size_t characters) {
    if (text.size() <= characters)
        return text;
    CharacterWalker walker(text);
    while (characters > 0 && walker.advance())
        --characters;
    return text.substr(0, walker.offset());
}

std::string_view suffix(std::string_view text, std::size_t characters) {
    const auto total = count(text);
    return dropFirst(text, total - std::min(total, characters));
}

std::string_view dropFirst(std::string_view text, std::size_t characters) {
    return text.substr(prefix(text, characters).size());
}

bool isLongerThan(std::string_view text, std::size_t characters) {
    return prefix(text, characters).size() < text.size();
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    CharacterWalker walker(text);
    for (std::size_t start = 0; walker.advance(); start = walker.offset())
        result.push_back(text.substr(start, walker.offset() - start));
    return result;
}

/// German words that begin a sentence and never follow an ordinal number, which comes before a noun or an adjective:
/// after "Kinder zahlen 3." the sentence "Im Winter…" is one of its own, while "am 3. Oktober" goes on.
constexpr std::array<std::string_view, 56> germanSentenceStarts = {
    "Aber", "Alle",  "Als", "Am",   "Auch",  "Auf",  "Bei",     "Da",    "Dabei", "Daher",  "Damit",  "Dann",
    "Das",  "Dem",   "Den", "Denn", "Der",   "Des",  "Deshalb", "Die",   "Diese", "Dieser", "Dieses", "Doch",
    "Dort", "Du",    "Ein", "Eine", "Einer", "Er",   "Es",      "Heute", "Hier",  "Ich",    "Ihr",    "Im",
    "In",   "Jetzt", "Man", "Mit",  "Nach",  "Noch", "Nun",     "Oder",  "Seit",  "Sie",    "So",     "Um",
    "Und",  "Viele", "Vor", "Was",  "Wenn",  "Wie",  "Wir",     "Zum"};

/// Whether `rest` begins with one of `words` as a whole word.
bool beginsWithWord(std::string_view rest, std::span<const std::string_view> words) {
    // No word of the list is longer than this.
    const auto start = rest.substr(0, 12);
    const auto word = start.substr(0, start.find_first_of(" \t\n\r,.;:!?"));
    return std::ranges::find(words, word) != words.end();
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

std::vector<std::string_view> sentences(std::string_view text, std::string_view language) {
    const auto primary = language.substr(0, language.find_first_of("-_"));
    const bool joinsOrdinals = std::ranges::find(ordinalsWithFullStop, primary) != ordinalsWithFullStop.end();
    std::vector<std::string_view> result;
    auto& breaks = sentenceBreaksOf(text);
    std::size_t start = 0;
    for (int32_t end = 0; (end = breaks.next()) != icu::BreakIterator::DONE;) {
        const auto sentence = text.substr(start, static_cast<std::size_t>(end) - start);
        const auto rest = text.substr(static_cast<std::size_t>(end));
        const bool isOrdinal = joinsOrdinals && !rest.empty() && endsInOrdinal(sentence) &&
                               !(primary == "de" && beginsWithWord(rest, germanSentenceStarts));
        if (isOrdinal || goesOnAfterQuotation(sentence, rest))
            continue;
        addPartedAtEllipses(sentence, result);
        start = static_cast<std::size_t>(end);
    }
    if (start < text.size())
        addPartedAtEllipses(text.substr(start), result);
    return result;
}

std::size_t wordBoundaryFrom(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return text.size();
    auto& breaks = breaksOf<icu::BreakIterator::createWordInstance>(text);
    const auto position = static_cast<int32_t>(offset);
    if (breaks.isBoundary(position))
        return offset;
    const auto next = breaks.following(position);
    return next == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(next);
}

std::size_t wordBoundaryUpTo(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return text.size();
    auto& breaks = breaksOf<icu::BreakIterator::createWordInstance>(text);
    const auto position = static_cast<int32_t>(offset);
    if (breaks.isBoundary(position))
        return offset;
    const auto previous = breaks.preceding(position);
    return previous == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(previous);
}

char32_t nextCodePoint(std::string_view text, std::size_t& offset) {
    const auto codePoint = decode(text, offset);
    return codePoint < 0 ? replacementCharacter : codePoint;
}

void append(std::string& text, char32_t codePoint) {
    if (codePoint > UCHAR_MAX_VALUE || U_IS_SURROGATE(codePoint))
        codePoint = replacementCharacter;
    std::size_t end = text.size();
    text.resize(end + U8_LENGTH(codePoint));
    U8_APPEND_UNSAFE(text, end, codePoint);
}

bool isWhitespace(char32_t codePoint) {
    return isSpace(codePoint) || isNewline(codePoint);
}

bool isSpace(char32_t codePoint) {
    return codePoint < 0x80 ? codePoint == ' ' || codePoint == '\t' : isInCategory(codePoint, U_GC_ZS_MASK);
}

bool isNewline(char32_t codePoint) {
    return (codePoint >= '\n' && codePoint <= '\r') || codePoint == 0x85 || codePoint == 0x2028 || codePoint == 0x2029;
}

bool isLetter(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_L_MASK);
}

bool isNumber(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_N_MASK);
}

bool isAlphanumeric(char32_t codePoint) {
    if (codePoint < 0x80)
        return (codePoint >= '0' && codePoint <= '9') || (codePoint >= 'a' && codePoint <= 'z') ||
               (codePoint >= 'A' && codePoint <= 'Z');
    return isInCategory(codePoint, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

bool isPunctuation(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_P_MASK);
}

bool isSymbol(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_S_MASK);
}

bool isUppercase(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_LU_MASK | U_GC_LT_MASK);
}

bool isControl(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_CC_MASK | U_GC_CF_MASK);
}

bool isInvisible(char32_t codePoint) {
    if (codePoint < 0x80)
        return codePoint < 0x20 || codePoint == 0x7F;
    const auto character = static_cast<UChar32>(codePoint);
    return isInCategory(codePoint, U_GC_CC_MASK | U_GC_CF_MASK | U_GC_Z_MASK) ||
           u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(character, UCHAR_BIDI_CONTROL);
}

bool isBidiControl(char32_t codePoint) {
    return codePoint >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_BIDI_CONTROL);
}

std::string withInvisibleEscaped(std::string_view text, CharacterSet escaped) {
    std::string shown;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto start = offset;
        const auto codePoint = nextCodePoint(text, offset);
        const auto bytes = text.substr(start, offset - start);
        const bool isBroken = codePoint == replacementCharacter && bytes != "\xEF\xBF\xBD";
        if (!isBroken && !escaped(codePoint)) {
            shown += bytes;
            continue;
        }
        for (const char byte : bytes) {
            constexpr std::string_view digits = "0123456789ABCDEF";
            const auto value = static_cast<unsigned char>(byte);
            shown += {'%', digits[value >> 4], digits[value & 0xF]};
        }
    }
    return shown;
}

bool containsAny(std::string_view text, CharacterSet isMember) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (isMember(nextCodePoint(text, offset)))
            return true;
    }
    return false;
}

bool consistsOf(std::string_view text, CharacterSet isMember) {
    return trimStart(text, isMember).empty();
}

std::string_view trimStart(std::string_view text, CharacterSet isMember) {
    for (std::size_t length = 0; !text.empty() && isMember(nextCodePoint(text, length));)
        text.remove_prefix(std::exchange(length, 0));
    return text;
}

std::string_view trimEnd(std::string_view text, CharacterSet isMember) {
    while (!text.empty()) {
        auto start = static_cast<int32_t>(text.size());
        UChar32 codePoint = 0;
        U8_PREV_OR_FFFD(text.data(), 0, start, codePoint);
        if (!isMember(codePoint))
            break;
        text = text.substr(0, start);
    }
    return text;
}

bool isASCII(std::string_view text) {
    return std::ranges::all_of(text, isASCIIByte);
}

bool isValidUTF8(std::string_view text) {
    if (isASCII(text))
        return true;
    for (std::size_t offset = 0; offset < text.size();) {
        if (decode(text, offset) < 0)
            return false;
    }
    return true;
}

std::string repaired(std::string_view text) {
    if (isValidUTF8(text) && text.find('\0') == std::string_view::npos)
        return std::string(text);
    std::string result;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto codePoint = nextCodePoint(text, offset);
        append(result, codePoint == 0 ? replacementCharacter : codePoint);
    }
    return result;
}

std::size_t completeUTF8Length(std::string_view bytes) {
    auto length = static_cast<int32_t>(bytes.size());
    U8_TRUNCATE_IF_INCOMPLETE(bytes.data(), 0, length);
    return length;
}

} // namespace Harnwick::Text
