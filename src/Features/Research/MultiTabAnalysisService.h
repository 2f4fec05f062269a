#pragma once

#include "Core/Page/PageContent.h"

#include <map>
#include <string>
#include <vector>

namespace Harnwick {

/// What several pages have in common, found by counting words alone.
struct MultiTabAnalysis {
    /// The shared terms, in code point order.
    std::vector<std::string> overlap;
    /// For each page's label (its host, or its title without one), up to eight of its own longer terms, in no
    /// particular order.
    std::map<std::string, std::vector<std::string>> unique;
    /// "# Compare", the shared terms and a section for each page.
    std::string markdown;

    bool operator==(const MultiTabAnalysis&) const = default;
};

/// Compares the reader texts of open pages without a model. It keeps nothing, and any thread may call it.
class MultiTabAnalysisService {
public:
    static constexpr std::size_t sharedLimit = 12;
    static constexpr std::size_t uniqueLimit = 8;
    static constexpr std::size_t excerptLength = 280;

    MultiTabAnalysis analyze(const std::vector<PageContent>& pages) const;
};

} // namespace Harnwick
