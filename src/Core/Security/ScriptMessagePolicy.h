#pragma once

#include "Platform/JSON/JSON.h"

#include <optional>
#include <string_view>

/// Bounds what pages and models hand to the browser. Callable from any thread.
namespace Harnwick::ScriptMessagePolicy {

inline constexpr std::size_t longestString = 500'000;
inline constexpr std::size_t longestArray = 2'000;

/// Whether page scripts may post to this handler. The payment signal is not one of them: it has no body to parse.
bool isAllowed(std::string_view handlerName);

/// The sanitized object that `text` spells, or none when it is not a JSON object.
std::optional<JSON> parseJSONObject(std::string_view text);

/// The same for the body of a script message, which is an object or a string that spells one.
std::optional<JSON> parseMessageBody(JSON body);

/// Cuts strings and arrays and drops nulls, also in nested objects. The elements of an array stay as they are.
JSON sanitize(JSON object);

} // namespace Harnwick::ScriptMessagePolicy
