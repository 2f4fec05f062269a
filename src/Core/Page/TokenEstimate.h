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

constexpr std::size_t charactersIn(int tokens) {
    return static_cast<std::size_t>(std::max(0, tokens)) * 37 / 10;
}

} // namespace Harnwick::TokenEstimate
