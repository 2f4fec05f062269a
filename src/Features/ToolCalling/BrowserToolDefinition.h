#pragma once

#include "Core/Settings/SettingChoices.h"

#include <string>

namespace Harnwick {

/// One browser tool as a model is offered it.
struct BrowserToolDefinition {
    /// The key in the registry and the word a model writes in a call.
    std::string name;
    /// For the model, and the reason of an action's preview.
    std::string description;
    /// A flat object of parameter names and type words ("string", "integer", "number", "boolean"); "{}" for none.
    std::string jsonSchema;
    /// The lowest level at which the tool is offered and allowed.
    AgentPermissionLevel permissionLevel = AgentPermissionLevel::readOnly;
    /// Every call needs the user's own confirmation.
    bool alwaysConfirm = false;

    bool operator==(const BrowserToolDefinition&) const = default;
};

/// Whether `level` grants what a tool of level `needed` does.
constexpr bool grants(AgentPermissionLevel level, AgentPermissionLevel needed) {
    return static_cast<int>(level) >= static_cast<int>(needed);
}

/// Exactly 1, 2 or 3.
constexpr std::optional<AgentPermissionLevel> agentPermissionLevel(int rawValue) {
    if (rawValue < 1 || rawValue > 3)
        return std::nullopt;
    return static_cast<AgentPermissionLevel>(rawValue);
}

} // namespace Harnwick
