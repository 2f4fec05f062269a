#pragma once

#include "Features/ToolCalling/ToolArguments.h"
#include "Platform/Base/UUID.h"

#include <string>

namespace Harnwick {

/// What the user is shown of one validated call, and all that is needed to run it once approved. The id must stay
/// the same on the way through the approval: the agent refuses a sensitive action whose preview it did not hand out.
struct ActionPreview {
    UUID id = UUID::generate();
    /// The tool's name.
    std::string action;
    /// The tool's description.
    std::string reason;
    /// The call's arguments, unchanged.
    std::string dataInvolved;
    /// The same, read.
    ToolArguments arguments;
    bool isSensitive = false;

    bool operator==(const ActionPreview&) const = default;
};

} // namespace Harnwick
