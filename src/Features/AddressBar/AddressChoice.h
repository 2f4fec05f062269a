#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// A row under the address field that runs the typed text one way or the other.
struct AddressChoice {
    enum class Kind { ask, search };

    Kind kind;
    std::string title;

    bool operator==(const AddressChoice&) const = default;

    /// None for an address, for sensitive input and for fewer than three characters.
    static std::vector<AddressChoice> rows(std::string_view text);
};

} // namespace Harnwick
