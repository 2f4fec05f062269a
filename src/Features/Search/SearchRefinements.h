#pragma once

#include "Platform/Base/Enumeration.h"

#include <span>
#include <string>

namespace Harnwick {

enum class SearchFreshness { any, day, week, month, year };

constexpr auto casesOf(SearchFreshness) {
    using enum SearchFreshness;
    return std::to_array<Case<SearchFreshness>>({{any, "any", "Any time"},
                                                 {day, "day", "Past day"},
                                                 {week, "week", "Past week"},
                                                 {month, "month", "Past month"},
                                                 {year, "year", "Past year"}});
}

/// "d", "w", "m" or "y", as both services name the period; none for any time.
std::optional<std::string> periodLetter(SearchFreshness);

struct SearchRegion {
    std::string_view id;
    std::string_view name;
    /// These two are empty when the service is to decide.
    std::string_view braveCountry;
    std::string_view duckDuckGoRegion;

    static std::span<const SearchRegion> all();
    /// The automatic region for an unknown id.
    static SearchRegion region(std::string_view id);
};

struct ParsedSearchQuery {
    /// What the service receives.
    std::string backendQuery;
    /// The words without the site token.
    std::string terms;
    std::optional<std::string> site;
    bool wantsAnswer = false;

    bool operator==(const ParsedSearchQuery&) const = default;
};

namespace SearchQueryParser {

/// A first or last word such as "@gh" or "@example.org" limits the search to that site.
ParsedSearchQuery parse(std::string_view query);

} // namespace SearchQueryParser

enum class SearchKeyCommand { next, previous, open, openInNewTab, focusSearch, pin, block, clear };

namespace SearchKeys {

inline constexpr std::string_view hint =
    "j/k to move · Return to open · ⇧Return in a new tab · p to pin · b to block · / to search";

/// `key` is a key's lower-case name, such as "j", "down" or "slash".
std::optional<SearchKeyCommand> command(std::string_view key, bool shift, bool otherModifiers);
/// The highlighted row after the command. It never wraps around.
std::optional<std::size_t> move(SearchKeyCommand, std::optional<std::size_t> from, std::size_t count);

} // namespace SearchKeys

} // namespace Harnwick
