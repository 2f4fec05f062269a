#pragma once

#include <string>

namespace Harnwick {

/// One call as a model made it. Nothing here is checked: the registry decides whether it may run.
struct ToolCallRequest {
    std::string name;
    /// The text of a JSON object; empty stands for no arguments.
    std::string argumentsJSON;

    bool operator==(const ToolCallRequest&) const = default;
};

} // namespace Harnwick
