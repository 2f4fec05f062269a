#pragma once

#include "Features/ToolCalling/ToolCallRequest.h"

#include <optional>
#include <string>
#include <string_view>

/// Finds the one tool call in a model's reply: tagged, fenced or bare.
namespace Harnwick::ToolCallParser {

struct Parsed {
    std::optional<ToolCallRequest> call;
    /// The reply without the call, trimmed; the whole reply, trimmed, when there is no call.
    std::string text;

    bool operator==(const Parsed&) const = default;
};

Parsed parse(std::string_view reply);

/// An object with a name of 1 to 40 characters under "tool", "name" or "function" (the first present decides), and
/// arguments as an object, or as a string that holds one, under "arguments", "args", "parameters" or "input".
std::optional<ToolCallRequest> call(std::string_view json);

/// The offset of the brace that closes the object opening at `from`, skipping braces inside strings.
std::optional<std::size_t> balancedClose(std::string_view text, std::size_t from);

/// Names are short and calls are flat: a tool's name is at most this many characters.
inline constexpr std::size_t longestName = 40;

} // namespace Harnwick::ToolCallParser
