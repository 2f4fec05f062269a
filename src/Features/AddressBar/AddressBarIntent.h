#pragma once

#include "Platform/URL/URL.h"

#include <string>
#include <variant>

namespace Harnwick {

namespace Intent {

struct Navigate {
    URL url;
    bool operator==(const Navigate&) const = default;
};

struct Search {
    std::string query;
    bool operator==(const Search&) const = default;
};

struct AIQuery {
    std::string question;
    bool operator==(const AIQuery&) const = default;
};

/// Text that holds a credential or a card number, or is oversized. It is used for nothing and recorded nowhere.
struct BlockedSensitiveInput {
    bool operator==(const BlockedSensitiveInput&) const = default;
};

} // namespace Intent

/// What typed or spoken text asks for.
using AddressBarIntent = std::variant<Intent::Navigate, Intent::Search, Intent::AIQuery, Intent::BlockedSensitiveInput>;

} // namespace Harnwick
