#pragma once

#include "Platform/Base/Enumeration.h"

#include <string>

namespace Harnwick {

struct ChatTurn {
    enum class Role { user, assistant };

    Role role = Role::user;
    std::string text;

    bool operator==(const ChatTurn&) const = default;
};

constexpr auto casesOf(ChatTurn::Role) {
    using enum ChatTurn::Role;
    return std::to_array<Case<ChatTurn::Role>>({{user, "user"}, {assistant, "assistant"}});
}

} // namespace Harnwick
