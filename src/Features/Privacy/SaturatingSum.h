#pragma once

#include <cstdint>
#include <limits>

namespace Harnwick {

/// For counts that come from a file, where any number may stand.
constexpr std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int64_t>;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? Limits::max() : Limits::min();
    return sum;
}

} // namespace Harnwick
