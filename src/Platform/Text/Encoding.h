#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

namespace Base64 {

std::string encode(std::string_view bytes);
/// Strict: none for a stray character, white space or missing padding.
std::optional<std::string> decode(std::string_view text);

} // namespace Base64

namespace Hex {

/// In lower case.
std::string encode(std::string_view bytes);
std::optional<std::string> decode(std::string_view text);

} // namespace Hex

} // namespace Harnwick
