#include "Features/SearchEngines/SearchCatalog.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {

std::optional<URL> URLTemplateSearchProvider::searchURL(std::string_view query) const {
    // Of what a query may hold, "&", "=" and "+" are escaped too: an engine would read them as syntax.
    return URL::parse(Text::replaceAll(urlTemplate, placeholder, Percent::encode(query, "!$'()*,;:@/?")));
}

const std::vector<URLTemplateSearchProvider>& SearchCatalog::all() {
    static const std::vector<URLTemplateSearchProvider> engines = {
        {"duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q={query}"},
        {"veltrose", "Veltrose Search", "veltrose://search?q={query}"},
        {"duckduckgo-html", "DuckDuckGo HTML", "https://html.duckduckgo.com/html/?q={query}"},
        {"startpage", "Startpage", "https://www.startpage.com/sp/search?query={query}"},
        {"brave", "Brave Search", "https://search.brave.com/search?q={query}"},
        {"kagi", "Kagi", "https://kagi.com/search?q={query}"},
        {"bing", "Bing", "https://www.bing.com/search?q={query}"},
        {"google", "Google", "https://www.google.com/search?q={query}"},
    };
    return engines;
}

URLTemplateSearchProvider SearchCatalog::provider(std::string_view id, std::string_view customTemplate) {
    if (id == customID)
        return {std::string(customID), "Custom", std::string(customTemplate)};
    const auto engine = std::ranges::find(all(), id, &URLTemplateSearchProvider::id);
    return engine == all().end() ? all().front() : *engine;
}

} // namespace Harnwick
