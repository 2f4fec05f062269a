#pragma once

#include "Platform/Text/Text.h"

#include <algorithm>

/// Budgets are reckoned without a tokenizer, at 3.7 characters a token.
namespace Harnwick::TokenEstimate {

constexpr int ofCharacters(std::size_t characters) {
    return static_cast<int>(std::max<std::size_t>(1, characters * 10 / 37));
}

inline int of(std::string_view text) {
    return ofCharacters(Text::count(text));
}

/// Whether the estimate of `text` is less than `tokens`. It reads no further into the text than that answer needs, and
/// not at all where the text has fewer bytes than the characters that would fill `tokens`, since no character takes
/// less than a byte: a text of megabytes is answered from its start.
inline bool isUnder(std::string_view text, int tokens) {
    if (tokens <= 1)
        return false;
    // The fewest characters whose estimate is `tokens`.
    const auto filling = (static_cast<std::size_t>(tokens) * 37 + 9) / 10;
    return text.size() < filling || !Text::isLongerThan(text, filling - 1);
}

constexpr std::size_t charactersIn(int tokens) {
    return static_cast<std::size_t>(std::max(0, tokens)) * 37 / 10;
}

} // namespace Harnwick::TokenEstimate
