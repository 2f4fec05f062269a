#pragma once

#include "Features/SearchEngines/BangCatalog.h"
#include "Platform/URL/URL.h"

#include <variant>

namespace Harnwick {

/// A page to open, or a text to search for with the user's own engine.
using BangTarget = std::variant<URL, std::string>;

namespace BangResolver {

struct Resolution {
    /// None when a built-in trigger answered.
    std::optional<Bang> bang;
    /// The other words of the query.
    std::string terms;
    BangTarget target;

    bool operator==(const Resolution&) const = default;
};

/// Follows the first word of `query` that is a known bang; none makes it an ordinary search.
std::optional<Resolution> resolve(std::string_view query, const BangCatalog& catalog = BangCatalog::shared());

std::optional<BangTarget> expand(const Bang& bang, std::string_view terms);

std::string encode(std::string_view terms, Bang::Flags flags);

} // namespace BangResolver

} // namespace Harnwick
