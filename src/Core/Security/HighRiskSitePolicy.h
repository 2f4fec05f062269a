#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

enum class HighRiskCategory { financial, health, identity, government, passwordManager, unknown };

constexpr auto casesOf(HighRiskCategory) {
    using enum HighRiskCategory;
    return std::to_array<Case<HighRiskCategory>>({
        {financial, "financial"},
        {health, "health"},
        {identity, "identity"},
        {government, "government"},
        {passwordManager, "passwordManager"},
        {unknown, "unknown"},
    });
}

/// Tells sensitive sites by the words in their host names. Callable from any thread.
namespace HighRiskSitePolicy {

HighRiskCategory category(const URL& url);

} // namespace HighRiskSitePolicy

} // namespace Harnwick
