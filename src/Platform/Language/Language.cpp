#include "Platform/Language/Language.h"

// The recogniser's header uses the C library's size types without including it.
#include <cld2/public/compact_lang_det.h>
#include <unicode/locid.h>

#include <cstdio>

namespace Harnwick::Language {
namespace {

/// ICU takes any well-formed tag, known or not; a language that it knows has a three-letter code.
std::optional<icu::Locale> localeOf(std::string_view code) {
    if (code.empty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto locale = icu::Locale::forLanguageTag({code.data(), static_cast<int32_t>(code.size())}, status);
    if (U_FAILURE(status) || locale.isBogus() || *locale.getLanguage() == '\0' || *locale.getISO3Language() == '\0')
        return std::nullopt;
    return locale;
}

} // namespace

std::optional<std::string> recognised(std::string_view text) {
    bool isReliable = false;
    int validBytes = 0;
    const auto language =
        CLD2::DetectLanguageCheckUTF8(text.data(), static_cast<int>(text.size()), true, &isReliable, &validBytes);
    if (!isReliable || language == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    return canonical(CLD2::LanguageCode(language));
}

std::optional<std::string> canonical(std::string_view code) {
    const auto locale = localeOf(code);
    return locale ? std::optional<std::string>(locale->getLanguage()) : std::nullopt;
}

std::optional<std::string> threeLetterCode(std::string_view code) {
    const auto locale = localeOf(code);
    return locale ? std::optional<std::string>(locale->getISO3Language()) : std::nullopt;
}

std::optional<std::string> englishName(std::string_view code) {
    const auto locale = localeOf(code);
    if (!locale)
        return std::nullopt;
    icu::UnicodeString name;
    locale->getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string result;
    return name.toUTF8String(result);
}

} // namespace Harnwick::Language
