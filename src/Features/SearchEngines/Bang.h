#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// A shortcut such as "!gh", which sends a search to one site.
struct Bang {
    static constexpr std::string_view placeholder = "{{{s}}}";

    struct Flags {
        /// Without terms, open the site's front page.
        bool openBasePath = false;
        /// Without terms, open `snapDomain`.
        bool openSnapDomain = false;
        bool encodePlaceholder = false;
        /// Only together with `encodePlaceholder`.
        bool spaceToPlus = false;

        bool operator==(const Flags&) const = default;
    };
    static const Flags allFlags;

    /// Without the "!".
    std::string trigger;
    std::string name;
    std::string domain;
    /// An address with the placeholder. One that begins with "/" is a search with the user's own engine.
    std::string urlTemplate;
    Flags flags;
    std::optional<std::string> snapDomain;

    bool operator==(const Bang&) const = default;
};

inline constexpr Bang::Flags Bang::allFlags = {
    .openBasePath = true, .openSnapDomain = true, .encodePlaceholder = true, .spaceToPlus = true};

} // namespace Harnwick
