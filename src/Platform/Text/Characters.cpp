#include "Platform/Text/ICU.h"
#include "Platform/Text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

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

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    if (text.empty())
        return words;
    auto& breaks = breaksOf<icu::BreakIterator::createWordInstance>(text);
    for (auto start = breaks.first(), end = breaks.next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks.next()) {
        // Spaces and punctuation have the status of no word.
        if (breaks.getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            words.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    return words;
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

bool isHiddenInText(char32_t codePoint) {
    return codePoint != '\n' && isInvisible(codePoint);
}

bool isRightToLeft(char32_t codePoint) {
    const auto direction = u_charDirection(static_cast<UChar32>(codePoint));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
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

namespace {

bool joins(char32_t codePoint) {
    const auto type = u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_JOINING_TYPE);
    return type == U_JT_DUAL_JOINING || type == U_JT_RIGHT_JOINING || type == U_JT_LEFT_JOINING ||
           type == U_JT_JOIN_CAUSING;
}

bool isPictograph(char32_t codePoint) {
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_EXTENDED_PICTOGRAPHIC);
}

/// Whether Unicode's emoji data names the sequence of `codePoints` as a whole by `property`, one of ICU's properties
/// of strings.
bool isNamedEmoji(std::initializer_list<char32_t> codePoints, UProperty property) {
    icu::UnicodeString text;
    for (const auto each : codePoints)
        text.append(static_cast<UChar32>(each));
    return u_stringHasBinaryProperty(text.getBuffer(), text.length(), property);
}

/// Whether a variation selector between `before` and `after` makes a sequence that the emoji data names: the emoji
/// presentation of a character that has both, its text presentation, or a keycap's.
bool isEmojiVariation(char32_t selector, char32_t before, char32_t after) {
    constexpr char32_t textStyle = 0xFE0E;
    constexpr char32_t emojiStyle = 0xFE0F;
    constexpr char32_t keycap = 0x20E3;
    if (selector != textStyle && selector != emojiStyle)
        return false;
    if (isNamedEmoji({before, emojiStyle}, UCHAR_BASIC_EMOJI))
        return true;
    return selector == emojiStyle && after == keycap &&
           isNamedEmoji({before, emojiStyle, keycap}, UCHAR_EMOJI_KEYCAP_SEQUENCE);
}

/// Whether a joiner between `before` and `after` does only what a script needs: between two letters that join, or
/// after a virama.
bool isNeededJoiner(char32_t before, char32_t after) {
    constexpr int virama = 9;
    if (u_getCombiningClass(static_cast<UChar32>(before)) == virama && isLetter(after))
        return true;
    return joins(before) && joins(after);
}

/// The emoji presentation selector and the skin tones, which follow a pictograph in an emoji's sequence.
bool isEmojiDress(char32_t codePoint) {
    return codePoint == 0xFE0F || u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_EMOJI_MODIFIER);
}

bool isCombiningMark(char32_t codePoint) {
    return isInCategory(codePoint, U_GC_MN_MASK | U_GC_ME_MASK) &&
           !u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_VARIATION_SELECTOR);
}

/// The most marks that one character carries as they are. Vietnamese stacks two on a vowel, and pointed Hebrew with
/// its cantillation, Tibetan and the Indic scripts up to five; past that they only draw over the lines around them.
constexpr int mostCombiningMarks = 5;

struct CodePoint {
    char32_t value;
    std::string_view bytes;
    /// A byte that is no character, escaped as itself.
    bool isBroken;
};

} // namespace

std::string withHiddenInTextEscaped(std::string_view text) {
    std::vector<CodePoint> codePoints;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto start = offset;
        const auto value = nextCodePoint(text, offset);
        const auto bytes = text.substr(start, offset - start);
        codePoints.push_back({value, bytes, value == replacementCharacter && bytes != "\xEF\xBF\xBD"});
    }
    // The tags of a flag such as Scotland's, from its black flag to the cancel tag, when the whole is one that the
    // emoji data names; any other tag hides text.
    constexpr char32_t blackFlag = 0x1F3F4;
    constexpr char32_t cancelTag = 0xE007F;
    std::vector<bool> isNamedTag(codePoints.size());
    for (std::size_t index = 0; index < codePoints.size(); ++index) {
        if (codePoints[index].value != blackFlag)
            continue;
        icu::UnicodeString sequence(static_cast<UChar32>(blackFlag));
        auto end = index + 1;
        while (end < codePoints.size() && codePoints[end].value >= 0xE0020 && codePoints[end].value < cancelTag)
            sequence.append(static_cast<UChar32>(codePoints[end++].value));
        if (end == codePoints.size() || codePoints[end].value != cancelTag)
            continue;
        sequence.append(static_cast<UChar32>(cancelTag));
        if (u_stringHasBinaryProperty(sequence.getBuffer(), sequence.length(), UCHAR_RGI_EMOJI_TAG_SEQUENCE))
            std::fill(isNamedTag.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                      isNamedTag.begin() + static_cast<std::ptrdiff_t>(end) + 1, true);
    }

    std::string shown;
    int marks = 0;
    for (std::size_t index = 0; index < codePoints.size(); ++index) {
        const auto [value, bytes, isBroken] = codePoints[index];
        const auto before = index > 0 ? codePoints[index - 1].value : 0;
        const auto after = index + 1 < codePoints.size() ? codePoints[index + 1].value : 0;
        marks = isCombiningMark(value) ? marks + 1 : 0;
        const bool isShown = [&, value = value, isBroken = isBroken]() -> bool {
            if (isBroken || marks > mostCombiningMarks)
                return false;
            if (!isHiddenInText(value))
                return true;
            if (value == 0x200C || value == 0x200D) {
                if (isNeededJoiner(before, after))
                    return true;
                // A zero-width joiner joins two pictographs as they are drawn, with a selector and a skin's tone.
                auto pictograph = index;
                while (pictograph > 0 && isEmojiDress(codePoints[pictograph - 1].value))
                    --pictograph;
                return value == 0x200D && pictograph > 0 && isPictograph(codePoints[pictograph - 1].value) &&
                       isPictograph(after);
            }
            if (u_hasBinaryProperty(static_cast<UChar32>(value), UCHAR_VARIATION_SELECTOR))
                return isEmojiVariation(value, before, after);
            return isNamedTag[index];
        }();
        if (isShown) {
            shown += bytes;
            continue;
        }
        for (const char byte : bytes) {
            constexpr std::string_view digits = "0123456789ABCDEF";
            const auto byteValue = static_cast<unsigned char>(byte);
            shown += {'%', digits[byteValue >> 4], digits[byteValue & 0xF]};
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
