#pragma once

#include "Features/Search/DomainPreferenceStore.h"
#include "Features/Search/SmallWebCatalog.h"
#include "Features/Search/VeltroseSearchResult.h"

namespace Harnwick {

struct SearchLensRule {
    enum class Action { boost, bury, drop };

    Action action = Action::boost;
    /// "example.org" with its subdomains, the suffix ".edu", or "*word*" anywhere in the host.
    std::string pattern;

    /// `host` is in lower case.
    bool matches(std::string_view host) const;

    bool operator==(const SearchLensRule&) const = default;
};

constexpr auto casesOf(SearchLensRule::Action) {
    using enum SearchLensRule::Action;
    return std::to_array<Case<SearchLensRule::Action>>({{boost, "boost"}, {bury, "bury"}, {drop, "drop"}});
}

/// A named way of ranking results anew on the device.
struct SearchLens {
    /// What the user typed into the editor; sites are separated by commas, spaces or line breaks.
    struct Draft {
        std::string name{}, boost{}, bury{}, drop{};
    };

    std::string id;
    std::string name;
    std::string summary;
    std::vector<SearchLensRule> rules{};
    bool prefersRecent = false;
    bool isBuiltIn = true;
    std::optional<bool> prefersSmallWeb{};

    /// In menu order. The first changes nothing.
    static const std::vector<SearchLens>& builtIn();
    static SearchLens make(const Draft&);

    bool operator==(const SearchLens&) const = default;
};

namespace SearchLensRanker {

/// Results that nothing lifts or lowers keep their order; blocked and dropped ones are left out.
std::vector<VeltroseSearchResult> apply(const SearchLens&, std::vector<VeltroseSearchResult>, const DomainPreferences&,
                                        Date now = Date::now(), const SmallWebCatalog& = SmallWebCatalog::shared());

} // namespace SearchLensRanker

} // namespace Harnwick
