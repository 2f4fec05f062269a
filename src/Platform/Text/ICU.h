#pragma once

#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <stdexcept>
#include <string>
#include <string_view>

/// What the files of this module share in calling ICU.
namespace Harnwick::ICU {

inline icu::StringPiece piece(std::string_view text) {
    return {text.data(), static_cast<int32_t>(text.size())};
}

inline icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(piece(text));
}

inline std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    return text.toUTF8String(result);
}

inline void check(UErrorCode status) {
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
}

/// Lets ICU read `text` in place, with offsets in bytes.
inline icu::LocalUTextPointer inPlace(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUTextPointer result(utext_openUTF8(nullptr, text.data(), std::ssize(text), &status));
    check(status);
    return result;
}

} // namespace Harnwick::ICU
