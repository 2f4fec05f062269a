#include "Features/Agent/ToolRegistry.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Agent/Resources.h"
#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr std::size_t longestIdentifier = 80;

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
    const auto arguments = ToolArguments::read(call.argumentsJSON);
    if (!arguments)
        throw HarnwickError::permissionDenied("Tool arguments must be JSON.");
    const auto found = tools_.find(call.name);
    if (found == tools_.end())
        throw HarnwickError::permissionDenied("Unknown browser tool.");
    const auto& tool = found->second;
    if (!grants(level, tool.permissionLevel))
        throw HarnwickError::permissionDenied(fmt::format("This tool needs {}.", titleOf(tool.permissionLevel)));

    if (const auto longest = arguments->longest(); longest && longest->characters > longestArgument)
        throw HarnwickError::permissionDenied(
            fmt::format("The {} argument is {} characters long, and no tool takes more than {}. Use a shorter one.",
                        longest->key, longest->characters, longestArgument));

    bool isSensitive = tool.alwaysConfirm;
    if (!isSensitive && !isReadOnly(tool.name))
        isSensitive = containsSensitiveName(arguments->significantText() + " " + call.name);
    return {.action = tool.name,
            .reason = tool.description,
            .dataInvolved = call.argumentsJSON,
            .arguments = *arguments,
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
    const auto arguments = ToolArguments::read(argumentsJSON);
    return arguments ? arguments->text(key) : std::nullopt;
}

std::string ToolRegistry::significantArgumentText(std::string_view argumentsJSON) {
    const auto arguments = ToolArguments::read(argumentsJSON);
    return arguments ? arguments->significantText() : std::string(argumentsJSON);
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
