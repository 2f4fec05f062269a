#include "Features/ToolCalling/ToolPrompt.h"

#include "Core/Security/ScriptMessagePolicy.h"
#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::ToolPrompt {
namespace {

constexpr std::string_view catalogHead =
    "\n\n# Tools\n\n"
    "You may call one function at a time to act in the user's browser. Every call runs on this device, the user sees "
    "each action, and sensitive actions pause for the user's approval.\n\n"
    "You are provided with function signatures within <tools></tools> XML tags:\n"
    "<tools>\n";

constexpr std::string_view catalogTail =
    "</tools>\n\n"
    "For each function call, return a json object with function name and arguments within <tool_call></tool_call> "
    "XML tags:\n"
    "<tool_call>\n"
    "{\"name\": <function-name>, \"arguments\": <args-json-object>}\n"
    "</tool_call>\n"
    "After a call you receive TOOL_RESULT with what happened. Use observePage to see the page and get element refs "
    "before click or type. When the task is done, or you need the user, answer in plain prose without a tool call. "
    "Never invent tool results.";

constexpr std::string_view grammarHead = R"(root ::= tagged | bare
tagged ::= "<tool_call>" ws call ws "</tool_call>"
bare ::= call
call ::= "{" ws key ws ":" ws name ws "," ws "\"arguments\"" ws ":" ws object ws "}"
key ::= "\"name\"" | "\"tool\""
name ::= )";

constexpr std::string_view grammarTail = R"(
object ::= "{" ws ( member ( ws "," ws member )* )? ws "}"
member ::= string ws ":" ws value
value ::= string | number | object | array | "true" | "false" | "null"
array ::= "[" ws ( value ( ws "," ws value )* )? ws "]"
string ::= "\"" ( [^"\\\x7F\x00-\x1F] | "\\" (["\\bfnrt] | "u" [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F]) )* "\""
number ::= "-"? ( "0" | [1-9] [0-9]* ) ( "." [0-9]+ )? ( [eE] [-+]? [0-9]+ )?
ws ::= [ \t\n]*)";

} // namespace

std::string catalog(const std::vector<BrowserToolDefinition>& tools) {
    if (tools.empty())
        return "";
    std::vector<const BrowserToolDefinition*> sorted;
    for (const auto& tool : tools)
        sorted.push_back(&tool);
    std::ranges::sort(sorted, {}, &BrowserToolDefinition::name);
    std::string text(catalogHead);
    for (const auto* tool : sorted)
        text.append(functionSignature(*tool)).append("\n");
    return text.append(catalogTail);
}

std::string functionSignature(const BrowserToolDefinition& tool) {
    auto properties = JSON::object();
    auto required = JSON::array();
    if (const auto schema = ScriptMessagePolicy::parseJSONObject(tool.jsonSchema)) {
        // An object keeps its keys sorted, so the parameters come in order.
        for (const auto& [name, type] : schema->items()) {
            properties[name] = JSON{{"type", type.is_string() ? type.get<std::string>() : "string"}};
            required.push_back(name);
        }
    }
    const JSON signature = {
        {"type", "function"},
        {"function",
         {{"name", tool.name},
          {"description", tool.description},
          {"parameters", {{"type", "object"}, {"properties", properties}, {"required", required}}}}},
    };
    return ToolJSON::compact(signature);
}

std::optional<std::string> grammar(const std::vector<BrowserToolDefinition>& tools) {
    if (tools.empty())
        return std::nullopt;
    std::vector<std::string> alternatives;
    for (const auto& tool : tools)
        alternatives.push_back("\"\\\"" + tool.name + "\\\"\"");
    return std::string(grammarHead) + Text::join(alternatives, " | ") + std::string(grammarTail);
}

} // namespace Harnwick::ToolPrompt
