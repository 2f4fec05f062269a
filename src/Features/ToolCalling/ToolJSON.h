#pragma once

#include "Platform/JSON/JSONForward.h"

#include <string>
#include <string_view>

/// JSON as tool calls write it: compact, keys sorted, "/" written "\/", other characters raw.
namespace Harnwick::ToolJSON {

std::string compact(const JSON& value);

/// The text as one JSON string literal, quotes included, fit to splice into a page script.
std::string quoted(std::string_view text);

/// "3" for 3.0, "2.5" for 2.5, in any locale; NaN and infinities as "0".
std::string numberText(double number);

} // namespace Harnwick::ToolJSON
