#include "Platform/Text/Text.h"

#include "Platform/Text/ICU.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace Harnwick::Text {
namespace {

char toLowerASCII(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

template <auto form>
icu::UnicodeString inForm(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = form(status);
    ICU::check(status);
    return normalizer->normalize(text, status);
}

constexpr auto composed = inForm<icu::Normalizer2::getNFCInstance>;
constexpr auto decomposed = inForm<icu::Normalizer2::getNFDInstance>;

/// The marks that Latin, Greek and Cyrillic letters carry. Other scripts spell with their marks.
bool isAccent(char16_t unit) {
    return unit >= 0x0300 && unit <= 0x036F;
}

/// Each code point in small letters on its own, so that each byte of the result comes from one code point of `text`;
/// `origins` gets where that code point starts.
std::string lowercasedByCodePoint(std::string_view text, std::vector<std::size_t>* origins = nullptr) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const auto start = offset;
        const auto codePoint = nextCodePoint(text, offset);
        if (codePoint < 0x80)
            result += toLowerASCII(static_cast<char>(codePoint));
        else
            icu::UnicodeString(static_cast<UChar32>(codePoint)).toLower(icu::Locale::getRoot()).toUTF8String(result);
        if (origins)
            origins->resize(result.size(), start);
    }
    return result;
}

std::unique_ptr<icu::Collator> makeNaturalCollator() {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale sorts by code point, which nobody wants to read.
    const auto& preferred = icu::Locale::getDefault();
    const bool isPOSIX = std::string_view(preferred.getVariant()) == "POSIX";
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(isPOSIX ? icu::Locale::getRoot() : preferred, status));
    ICU::check(status);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

template <typename Number>
std::optional<Number> toNumber(std::string_view text) {
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    Number number{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    if (error != std::errc() || end != text.end())
        return std::nullopt;
    return number;
}

} // namespace

std::string_view trim(std::string_view text, CharacterSet isMember) {
    return trimEnd(trimStart(text, isMember), isMember);
}

bool isBlank(std::string_view text) {
    return consistsOf(text, isWhitespace);
}

std::string_view withoutPrefix(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

std::string_view withoutSuffix(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    while (const auto halves = splitOnce(text, separator)) {
        pieces.push_back(halves->first);
        text = halves->second;
    }
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> words(std::string_view text, CharacterSet isSeparator) {
    auto pieces = lines(text, isSeparator);
    std::erase(pieces, std::string_view());
    return pieces;
}

std::vector<std::string_view> lines(std::string_view text, CharacterSet isBreak) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto end = offset;
        if (!isBreak(nextCodePoint(text, offset)))
            continue;
        if (text.substr(end).starts_with("\r\n"))
            ++offset;
        pieces.push_back(text.substr(start, end - start));
        start = offset;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::optional<std::pair<std::string_view, std::string_view>> splitOnce(std::string_view text,
                                                                       std::string_view separator) {
    const auto position = text.find(separator);
    if (separator.empty() || position == std::string_view::npos)
        return std::nullopt;
    return std::pair(text.substr(0, position), text.substr(position + separator.size()));
}

std::string collapseWhitespace(std::string_view text) {
    return join(words(text), " ");
}

std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement) {
    return join(split(text, target), replacement);
}

std::string lowercased(std::string_view text) {
    return isASCII(text) ? lowercasedASCII(text) : ICU::toUTF8(ICU::fromUTF8(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return ICU::toUTF8(ICU::fromUTF8(text).toUpper(icu::Locale::getRoot()));
}

std::string capitalized(std::string_view text) {
    return ICU::toUTF8(ICU::fromUTF8(text).toTitle(nullptr, icu::Locale::getRoot()));
}

std::string lowercasedASCII(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), toLowerASCII);
    return result;
}

std::string normalized(std::string_view text) {
    return isASCII(text) ? std::string(text) : ICU::toUTF8(composed(ICU::fromUTF8(text)));
}

bool isNormalized(std::string_view text) {
    if (isASCII(text))
        return true;
    // Malformed bytes come out of `normalized` replaced.
    if (!isValidUTF8(text))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFCInstance(status);
    ICU::check(status);
    const auto isNormal =
        normalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    ICU::check(status);
    return isNormal;
}

std::string caseFolded(std::string_view text) {
    return isASCII(text) ? lowercasedASCII(text) : ICU::toUTF8(composed(ICU::fromUTF8(text).foldCase()));
}

std::string searchFolded(std::string_view text) {
    if (isASCII(text))
        return lowercasedASCII(text);
    const auto apart = decomposed(ICU::fromUTF8(text).foldCase());
    icu::UnicodeString bare;
    for (int32_t index = 0; index < apart.length(); ++index) {
        if (!isAccent(apart[index]))
            bare.append(apart[index]);
    }
    return ICU::toUTF8(composed(bare));
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return contains(caseFolded(text), caseFolded(part));
}

bool containsIgnoringCaseAndAccents(std::string_view text, std::string_view part) {
    return contains(searchFolded(text), searchFolded(part));
}

std::optional<std::pair<std::size_t, std::size_t>> findIgnoringCase(std::string_view text, std::string_view part) {
    if (isASCII(text) && isASCII(part)) {
        const auto start = lowercasedASCII(text).find(lowercasedASCII(part));
        return start == std::string::npos ? std::nullopt : std::optional(std::pair(start, start + part.size()));
    }
    std::vector<std::size_t> origins;
    const auto lowered = lowercasedByCodePoint(text, &origins);
    const auto needle = lowercasedByCodePoint(part);
    const auto start = lowered.find(needle);
    if (start == std::string::npos)
        return std::nullopt;
    if (needle.empty())
        return std::pair(std::size_t{0}, std::size_t{0});
    // The match ends with the whole code point from which its last byte came.
    auto end = origins[start + needle.size() - 1];
    nextCodePoint(text, end);
    return std::pair(origins[start], end);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return caseFolded(a) == caseFolded(b);
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, toLowerASCII, toLowerASCII);
}

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    return equalsIgnoringASCIICase(text.substr(0, prefix.size()), prefix);
}

int compareNaturally(std::string_view a, std::string_view b) {
    static const auto collator = makeNaturalCollator();
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(ICU::piece(a), ICU::piece(b), status);
}

std::optional<std::int64_t> toInteger(std::string_view text) {
    return toNumber<std::int64_t>(text);
}

std::optional<double> toDouble(std::string_view text) {
    const auto number = toNumber<double>(text);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::string grouped(std::int64_t number) {
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault()).grouping(UNUM_GROUPING_ON_ALIGNED);
    return ICU::toUTF8(formatter.formatInt(number, status).toString(status));
}

std::string decimal(double number, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                               .precision(icu::number::Precision::fixedFraction(fractionDigits));
    return ICU::toUTF8(formatter.formatDouble(number, status).toString(status));
}

std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
    auto text = grouped(count);
    text += ' ';
    text += count == 1 ? singular : plural;
    return text;
}

} // namespace Harnwick::Text
