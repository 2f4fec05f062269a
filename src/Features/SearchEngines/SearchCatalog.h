#pragma once

#include "Platform/URL/URL.h"

#include <vector>

namespace Harnwick {

/// A search engine that is asked by filling in an address.
struct URLTemplateSearchProvider {
    static constexpr std::string_view placeholder = "{query}";

    /// As stored in the settings.
    std::string id;
    std::string displayName;
    std::string urlTemplate;

    std::optional<URL> searchURL(std::string_view query) const;
};

namespace SearchCatalog {

inline constexpr std::string_view duckDuckGoID = "duckduckgo";
inline constexpr std::string_view duckDuckGoHTMLID = "duckduckgo-html";
/// The engine of the user's own template, which is not among `all()`.
inline constexpr std::string_view customID = "custom";

/// In the order of the pickers.
const std::vector<URLTemplateSearchProvider>& all();

/// DuckDuckGo for an unknown id.
URLTemplateSearchProvider provider(std::string_view id, std::string_view customTemplate = "");

} // namespace SearchCatalog

} // namespace Harnwick
