#include "Features/ToolCalling/ToolJSON.h"

#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <charconv>
#include <cmath>

namespace Harnwick::ToolJSON {

std::string compact(const JSON& value) {
    // A slash can only stand inside a string, keys included, so escaping every one keeps the text valid.
    return Text::replaceAll(jsonText(value), "/", "\\/");
}

std::string quoted(std::string_view text) {
    return jsonText(JSON(std::string(text)));
}

std::string numberText(double number) {
    if (!std::isfinite(number))
        return "0";
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return std::to_string(static_cast<std::int64_t>(number));
    char buffer[32];
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), number).ptr;
    return {buffer, end};
}

} // namespace Harnwick::ToolJSON
