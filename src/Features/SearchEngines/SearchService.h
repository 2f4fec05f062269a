#pragma once

#include "Features/SearchEngines/KagiAuthService.h"

namespace Harnwick {

/// How a tab searches.
struct SearchOptions {
    std::string engineID;
    std::string customTemplate{};
    /// Use DuckDuckGo's HTML-only page, whatever the engine.
    bool htmlLite = false;
    /// A private tab never sends the Kagi token.
    bool isPrivate = false;
};

/// The one way from text to the address of a search. Nothing here touches the network.
class SearchService {
public:
    explicit SearchService(const KagiAuthService& kagi) : kagi_(kagi) {}

    /// Follows a bang, or else asks the chosen engine. None for sensitive input and for a broken custom template.
    std::optional<URL> url(std::string_view query, const SearchOptions& options) const;
    URL homepageURL(const SearchOptions& options) const;

private:
    std::optional<URL> engineURL(std::string_view query, const SearchOptions& options) const;
    URL signedUnlessPrivate(const URL& url, const SearchOptions& options) const;

    const KagiAuthService& kagi_;
};

} // namespace Harnwick
