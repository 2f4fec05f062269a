#pragma once

#include "Features/Search/SearchRefinements.h"
#include "Features/Search/VeltroseSearchResult.h"

/// Searching without a key, by reading DuckDuckGo's HTML-only results page.
namespace Harnwick::DuckDuckGoSearchBackend {

URL url(std::string_view query, SearchFreshness, const SearchRegion&);
/// A page without rows means no results.
VeltroseSearchResponse response(std::string_view query, const PageContent&);

} // namespace Harnwick::DuckDuckGoSearchBackend
