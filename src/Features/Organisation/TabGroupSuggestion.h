#pragma once

#include "Platform/Base/UUID.h"

#include <string>
#include <vector>

namespace Harnwick {

/// A group of tabs that someone proposes; nothing changes until it is applied.
struct TabGroupSuggestion {
    UUID id = UUID::generate();
    std::string name;
    /// In the order of the members.
    std::vector<UUID> tabIDs;
    /// Why these tabs belong together, for the user.
    std::string reason;

    bool operator==(const TabGroupSuggestion&) const = default;
};

} // namespace Harnwick
