#pragma once

#include "Features/FilterRules/ContentRule.h"
#include "Features/FilterRules/FilterIndex.h"

#include <cstdint>

namespace Harnwick {

struct FilterStats {
    std::int64_t networkFilters = 0;
    std::int64_t networkRules = 0;
    std::int64_t cosmeticFilters = 0;
    std::int64_t scriptletFilters = 0;
    std::int64_t skipped = 0;

    bool operator==(const FilterStats&) const = default;
};

/// Turns the texts of several lists into rules for the engine and an index for the page runtime. Any thread may.
namespace FilterCompiler {

/// Which rules a list's network filters join. Exceptions and "badfilter" act within one of them.
enum class NetworkGroup { ads, privacy, both };

struct Source {
    std::string_view text;
    NetworkGroup group = NetworkGroup::ads;
};

struct Result {
    FilterIndex index;
    /// Against advertisements.
    std::vector<ContentRule> networkRules;
    std::vector<ContentRule> privacyRules;
    /// For the engine to hide; the index does not have them.
    std::vector<std::string> genericSelectors;
    /// The hosts on which it must not, sorted.
    std::vector<std::string> genericHideOff;
    FilterStats stats;
};

/// Generic selectors that nothing restricts are left to the engine once there are `nativeGenericMinimum` of them.
Result compile(const std::vector<Source>&, std::size_t nativeGenericMinimum = 0);

} // namespace FilterCompiler
} // namespace Harnwick
