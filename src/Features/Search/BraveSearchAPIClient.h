#pragma once

#include "Features/Search/SearchRefinements.h"
#include "Features/Search/VeltroseSearchResult.h"
#include "Platform/HTTP/HTTPMessage.h"

/// The formats of the Brave Search API, which answers to the user's own key.
namespace Harnwick::BraveSearchAPIClient {

inline constexpr std::string_view host = "api.search.brave.com";
inline constexpr std::string_view keychainAccount = "brave-search-api-key";

/// Its text is a sentence for the user.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

HTTPRequest request(std::string_view query, std::string_view key, SearchFreshness, const SearchRegion&);
/// Throws `Failure` for a refusal and for a body that cannot be read.
VeltroseSearchResponse response(std::string_view query, const HTTPResponse&);

} // namespace Harnwick::BraveSearchAPIClient
