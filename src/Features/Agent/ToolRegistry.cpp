#include "Features/Agent/ToolRegistry.h"

#include "Core/Security/ScriptMessagePolicy.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Agent/Resources.h"
#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr std::size_t longestIdentifier = 80;

std::string describe(const JSON& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_number())
        return ToolJSON::numberText(value.get<double>());
    return ToolJSON::compact(value);
}

bool readsAsFalse(const JSON& value) {
    return (value.is_boolean() && !value.get<bool>()) || (value.is_number() && value.get<double>() == 0);
}

} // namespace

ToolRegistry::ToolRegistry() {
    for (const auto line : Text::lines(Resources::BrowserTools_tsv())) {
        const auto fields = Text::split(line, "\t");
        if (fields.size() != 5)
            continue;
        BrowserToolDefinition tool{
            .name = std::string(fields[0]),
            .description = std::string(fields[4]),
            .jsonSchema = std::string(fields[3]),
            .permissionLevel = fields[1] == "2" ? AgentPermissionLevel::assisted : AgentPermissionLevel::readOnly,
            .alwaysConfirm = fields[2] == "yes",
        };
        tools_.insert_or_assign(tool.name, std::move(tool));
    }
}

std::vector<BrowserToolDefinition> ToolRegistry::available(AgentPermissionLevel level) const {
    std::vector<BrowserToolDefinition> offered;
    for (const auto& [name, tool] : tools_) {
        if (grants(level, tool.permissionLevel))
            offered.push_back(tool);
    }
    return offered;
}

ActionPreview ToolRegistry::validate(const ToolCallRequest& call, AgentPermissionLevel level) const {
    if (!call.argumentsJSON.empty() && !ScriptMessagePolicy::parseJSONObject(call.argumentsJSON))
        throw HarnwickError::permissionDenied("Tool arguments must be JSON.");
    const auto found = tools_.find(call.name);
    if (found == tools_.end())
        throw HarnwickError::permissionDenied("Unknown browser tool.");
    const auto& tool = found->second;
    if (!grants(level, tool.permissionLevel))
        throw HarnwickError::permissionDenied(fmt::format("This tool needs {}.", titleOf(tool.permissionLevel)));

    bool isSensitive = tool.alwaysConfirm;
    if (!isSensitive && !isReadOnly(tool.name))
        isSensitive = containsSensitiveName(significantArgumentText(call.argumentsJSON) + " " + call.name);
    return {.action = tool.name,
            .reason = tool.description,
            .dataInvolved = call.argumentsJSON,
            .isSensitive = isSensitive};
}

bool ToolRegistry::isReadOnly(std::string_view name) const {
    const auto found = tools_.find(name);
    return found != tools_.end() && found->second.permissionLevel == AgentPermissionLevel::readOnly &&
           !found->second.alwaysConfirm;
}

bool ToolRegistry::containsSensitiveName(std::string_view text) {
    const auto lowered = Text::lowercased(text);
    return std::ranges::any_of(sensitiveNames,
                               [&](std::string_view word) { return Text::contains(lowered, Text::lowercased(word)); });
}

std::optional<std::string> ToolRegistry::argument(std::string_view argumentsJSON, std::string_view key) {
    const auto object = ScriptMessagePolicy::parseJSONObject(argumentsJSON);
    if (!object)
        return std::nullopt;
    const auto& value = memberOf(*object, key);
    if (value.is_string() || value.is_number() || value.is_boolean())
        return describe(value);
    return std::nullopt;
}

std::string ToolRegistry::significantArgumentText(std::string_view argumentsJSON) {
    const auto object = ScriptMessagePolicy::parseJSONObject(argumentsJSON);
    if (!object)
        return std::string(argumentsJSON);
    std::vector<std::string> pieces;
    for (const auto& [key, value] : object->items()) {
        if (!readsAsFalse(value))
            pieces.push_back(key + " " + describe(value));
    }
    return Text::join(pieces, " ");
}

bool ToolRegistry::isSafeIdentifier(std::string_view text) {
    const auto trimmed = Text::trim(text);
    if (trimmed.empty() || Text::isLongerThan(trimmed, longestIdentifier))
        return false;
    return Text::consistsOf(trimmed, [](char32_t scalar) {
        return Text::isAlphanumeric(scalar) || scalar == '_' || scalar == '-' || scalar == '.' || scalar == ':';
    });
}

std::string ToolRegistry::jsString(std::string_view text) {
    return ToolJSON::quoted(text);
}

} // namespace Harnwick
