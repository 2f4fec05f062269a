#pragma once

#include "Features/ToolCalling/BrowserToolDefinition.h"

#include <optional>
#include <string>
#include <vector>

/// What a model is told about the browser's tools, and the grammar that holds its reply to one call.
namespace Harnwick::ToolPrompt {

/// Switches a lazy grammar on from the opening tag, or from a brace followed by a "name" or "tool" member.
inline constexpr std::string_view grammarTriggerPattern =
    R"re(^[\s\S]*?(<tool_call>[\s\S]*|\{\s*"(?:name|tool)"[\s\S]*)$)re";

/// The tools block that ends a system text; empty without tools. The tools are listed by name.
std::string catalog(const std::vector<BrowserToolDefinition>& tools);

/// One tool as a line of JSON: a function whose parameters are all required.
std::string functionSignature(const BrowserToolDefinition& tool);

/// GBNF with the start rule "root" that admits one call of one of the tools, in their given order.
std::optional<std::string> grammar(const std::vector<BrowserToolDefinition>& tools);

} // namespace Harnwick::ToolPrompt
