#pragma once

#include "Platform/URL/URL.h"

#include <string>
#include <vector>

namespace Harnwick {

struct PageContent;

struct PhishingFinding {
    std::string title;
    std::string detail;

    bool operator==(const PhishingFinding&) const = default;
};

/// Warning signs of a deceptive page. None of them is proof. Callable from any thread.
namespace PhishingHeuristics {

/// `page` is null while the content is not known.
std::vector<PhishingFinding> analyze(const URL& url, const PageContent* page);

} // namespace PhishingHeuristics

} // namespace Harnwick
