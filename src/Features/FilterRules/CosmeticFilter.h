#pragma once

#include "Features/FilterRules/DomainList.h"

namespace Harnwick {

/// A line of a filter list that hides or styles elements, or that cancels such a line.
struct CosmeticFilter {
    struct Selector {
        enum class Kind {
            hide,
            style,
            /// With operators that the page runtime evaluates.
            procedural,
        };

        Kind kind = Kind::hide;
        std::string text;
        /// Of a style only.
        std::string declarations;

        /// None for a body that could break out of its style rule or make the page fetch something.
        static std::optional<Selector> parse(std::string_view body);

        bool operator==(const Selector&) const = default;
    };

    DomainList domains;
    bool exception = false;
    Selector selector;

    bool operator==(const CosmeticFilter&) const = default;
};

} // namespace Harnwick
