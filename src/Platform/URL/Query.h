#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

namespace Percent {

/// Escapes all but letters, digits, "-._~" and the characters of `keep`.
std::string encode(std::string_view text, std::string_view keep = "");
/// None for a broken escape, and when the result is not UTF-8 or holds a NUL. A "+" stays a plus sign.
std::optional<std::string> decode(std::string_view text);
/// Leaves a broken escape as it stands and takes any bytes.
std::string decodeBytes(std::string_view text);

} // namespace Percent

/// Decoded. "?a" has no value, "?a=" an empty one.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;
};

namespace Query {

/// A name that does not decode stays as it was written; such a value is none.
std::vector<QueryItem> parse(std::string_view query);
std::string build(const std::vector<QueryItem>& items);

} // namespace Query

} // namespace Harnwick
