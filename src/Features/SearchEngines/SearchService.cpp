#include "Features/SearchEngines/SearchService.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/SearchEngines/BangResolver.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

/// A bang may rewrite the query into one that holds a bang again, even itself.
constexpr int maximumRewrites = 4;

bool usesHTMLOnlyPage(const SearchOptions& options) {
    return options.htmlLite || options.engineID == SearchCatalog::duckDuckGoHTMLID;
}

std::optional<URL> searchPageWithoutQuery(const URLTemplateSearchProvider& engine) {
    const auto url = engine.searchURL("");
    if (!url || url->host().empty())
        return std::nullopt;
    return url->withQuery(std::nullopt).withFragment(std::nullopt);
}

} // namespace

std::optional<URL> SearchService::url(std::string_view query, const SearchOptions& options) const {
    std::string text(query);
    for (int rewrites = 0;; ++rewrites) {
        if (AddressBarIntentClassifier::unsafeForSearch(text))
            return std::nullopt;
        const auto resolution = rewrites < maximumRewrites ? BangResolver::resolve(text) : std::nullopt;
        if (!resolution)
            return engineURL(text, options);
        if (const auto* page = std::get_if<URL>(&resolution->target))
            return *page;
        text = std::get<std::string>(resolution->target);
    }
}

std::optional<URL> SearchService::engineURL(std::string_view query, const SearchOptions& options) const {
    if (Text::trim(query).starts_with('!'))
        return DuckDuckGoClient::resolve(query, options.htmlLite);
    if (usesHTMLOnlyPage(options))
        return DuckDuckGoClient::htmlSearchURL(query);
    if (options.engineID == VeltroseSearchURL::engineID)
        return VeltroseSearchURL::make(query);
    const auto url = SearchCatalog::provider(options.engineID, options.customTemplate).searchURL(query);
    return url ? std::optional(signedUnlessPrivate(*url, options)) : std::nullopt;
}

URL SearchService::homepageURL(const SearchOptions& options) const {
    if (options.engineID == VeltroseSearchURL::engineID)
        return VeltroseSearchURL::make("").value();
    if (usesHTMLOnlyPage(options))
        return DuckDuckGoClient::htmlSearchURL("").withQuery(std::nullopt);

    const auto engine = SearchCatalog::provider(options.engineID, options.customTemplate);
    const auto page = searchPageWithoutQuery(engine);
    if (!page)
        return DuckDuckGoClient::webSearchURL("").withQuery(std::nullopt);
    return engine.id == SearchCatalog::customID ? *page : signedUnlessPrivate(page->withPath("/"), options);
}

URL SearchService::signedUnlessPrivate(const URL& url, const SearchOptions& options) const {
    return options.isPrivate ? url : kagi_.signedURL(url);
}

} // namespace Harnwick
