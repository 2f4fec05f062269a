#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// The hosts that a filter is for. An entry is a domain with all below it, or an entity key such as "site.*", which
/// stands for that name under any ending of one or two labels. Entries and hosts are in lower case.
struct DomainList {
    /// Empty for every host.
    std::vector<std::string> includes;
    std::vector<std::string> excludes;

    /// Reads a list such as "site.test,~shop.site.test"; none when any entry is invalid.
    static std::optional<DomainList> parse(std::string_view text, std::string_view separator);

    static bool isValid(std::string_view entry);
    static bool isEntityKey(std::string_view entry) { return entry.ends_with(".*"); }

    static bool matches(std::string_view entry, std::string_view host);
    static bool matchesAny(const std::vector<std::string>& entries, std::string_view host);

    /// Every entry that matches the host, the most specific first.
    static std::vector<std::string> keys(std::string_view host);

    bool operator==(const DomainList&) const = default;
};

} // namespace Harnwick
