#pragma once

#include "Features/ToolCalling/ActionPreview.h"
#include "Features/ToolCalling/BrowserToolDefinition.h"
#include "Features/ToolCalling/ToolCallRequest.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// The 27 browser tools the agent knows: which are offered at a level, whether a call may run and how the user sees
/// it, and what its arguments say. It runs nothing.
class ToolRegistry {
public:
    ToolRegistry();

    const std::map<std::string, BrowserToolDefinition, std::less<>>& tools() const { return tools_; }

    /// The tools at or below `level`, by name.
    std::vector<BrowserToolDefinition> available(AgentPermissionLevel level) const;

    /// The preview of a call that may run, its arguments read; otherwise throws `HarnwickError::permissionDenied` with
    /// the reason.
    ActionPreview validate(const ToolCallRequest& call, AgentPermissionLevel level) const;

    /// A Level 1 tool that needs no confirmation.
    bool isReadOnly(std::string_view name) const;

    /// Words that make a call of an otherwise harmless tool need the user's confirmation, found in any letter case.
    static constexpr std::array<std::string_view, 7> sensitiveNames = {"purchase", "submit",   "sendMessage", "post",
                                                                       "delete",   "password", "account"};
    static bool containsSensitiveName(std::string_view text);
    /// No tool needs a longer argument: a longer one is refused before anything shows or measures it.
    static constexpr std::size_t longestArgument = 4'096;

    /// One argument as text: a string unchanged, a number in decimal, true and false as "1" and "0".
    static std::optional<std::string> argument(std::string_view argumentsJSON, std::string_view key);
    /// The arguments as "key value" words, leaving out those that are false or 0; text that is no object unchanged.
    static std::string significantArgumentText(std::string_view argumentsJSON);
    /// 1 to 80 letters, marks, digits and "_-.:" once trimmed: fit to name an element in a page script.
    static bool isSafeIdentifier(std::string_view text);
    /// A JSON string literal of the text, to splice into a page script.
    static std::string jsString(std::string_view text);

private:
    std::map<std::string, BrowserToolDefinition, std::less<>> tools_;
};

} // namespace Harnwick
