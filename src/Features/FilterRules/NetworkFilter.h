#pragma once

#include "Features/FilterRules/DomainList.h"
#include "Platform/Base/Containers.h"

#include <set>

namespace Harnwick {

/// A line of a filter list that blocks requests, lets them through, exempts a site or removes a query parameter.
struct NetworkFilter {
    enum class Kind { script, image, stylesheet, xhr, frame, media, font, object, ping, websocket, other };
    enum class Party { first, third };
    enum class PageException { genericHide, elementHide, document };

    bool exception = false;
    /// As it was written; may be empty.
    std::string pattern;
    /// Empty for every kind.
    std::set<Kind> kinds;
    std::optional<Party> party;
    /// The pages on which it applies.
    DomainList domains;
    bool important = false;
    bool matchCase = false;
    /// The line cancels the filters of the same `identity`.
    bool badfilter = false;
    std::set<PageException> pageExceptions;
    /// A parameter's name, or a regular expression between slashes.
    std::optional<std::string> removeParam;
    /// The hosts whose addresses lose `removeParam`.
    DomainList targetDomains;
    /// The line without its "badfilter" option.
    std::string identity;

    /// None for a line with any syntax that is not supported: nothing is repaired or guessed.
    static std::optional<NetworkFilter> parse(std::string_view line);

    /// Those of the "badfilter" lines, which thereby also cancel themselves.
    static StringSet cancelledIdentities(const std::vector<NetworkFilter>&);

    /// The host, when the pattern is no more than "||host^".
    std::optional<std::string> anchoredHost() const;

    bool operator==(const NetworkFilter&) const = default;
};

} // namespace Harnwick
