#include "Features/Search/DuckDuckGoSearchBackend.h"

#include "Features/SearchEngines/DuckDuckGoClient.h"
#include "Platform/URL/Host.h"

namespace Harnwick::DuckDuckGoSearchBackend {

URL url(std::string_view query, SearchFreshness freshness, const SearchRegion& region) {
    auto address = DuckDuckGoClient::htmlSearchURL(query).string();
    if (const auto period = periodLetter(freshness))
        address.append("&df=").append(*period);
    if (!region.duckDuckGoRegion.empty())
        address.append("&kl=").append(region.duckDuckGoRegion);
    return URL(address);
}

VeltroseSearchResponse response(std::string_view query, const PageContent& page) {
    VeltroseSearchResponse response{.query = std::string(query), .backend = VeltroseSearchBackend::duckDuckGo};
    for (const auto& row : page.searchResults.value_or(std::vector<PageSearchResult>())) {
        response.add({.title = row.title,
                      .url = row.url,
                      .snippet = row.snippet,
                      .siteName = row.source.empty() ? std::string(Host::withoutWWW(row.url.host())) : row.source});
    }
    return response;
}

} // namespace Harnwick::DuckDuckGoSearchBackend
