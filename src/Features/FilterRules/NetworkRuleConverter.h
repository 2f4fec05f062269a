#pragma once

#include "Features/FilterRules/ContentRule.h"
#include "Features/FilterRules/NetworkFilter.h"

#include <cstdint>

/// Turns filters into the engine's rules. What its format cannot express is dropped and counted, never approximated.
namespace Harnwick::NetworkRuleConverter {

inline constexpr std::size_t maximumRules = 120'000;

/// One or two rules, and as many again for a pattern that ends in a separator; none when the filter cannot be
/// expressed.
std::vector<ContentRule> rules(const NetworkFilter&);

struct Output {
    /// Blocks, then the exceptions that cancel them, then the important blocks that nothing cancels.
    std::vector<ContentRule> rules;
    std::int64_t converted = 0;
    /// Filters that could not be expressed, and rules beyond the maximum.
    std::int64_t skipped = 0;
    /// By host.
    std::vector<std::pair<std::string, NetworkFilter::PageException>> pageExceptions;
};

/// Filters that remove parameters are passed over, and so are those that a "badfilter" cancels.
Output convert(const std::vector<NetworkFilter>&);

/// Rules that hide the selectors' elements on every page but those of `unlessDomains`.
std::vector<ContentRule> cosmeticRules(const std::vector<std::string>& selectors,
                                       std::vector<std::string> unlessDomains, std::size_t groupSize = 200);

} // namespace Harnwick::NetworkRuleConverter
