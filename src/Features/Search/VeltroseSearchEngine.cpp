#include "Features/Search/VeltroseSearchEngine.h"

#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/Search/DuckDuckGoSearchBackend.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

constexpr std::size_t maximumLibraryHits = 12;
constexpr std::size_t librarySnippetLength = 240;
constexpr std::size_t maximumAnswerRows = 12;

} // namespace

VeltroseSearchEngine::VeltroseSearchEngine(const SettingsStore& settings, SearchPreferences& preferences,
                                           Services services)
    : preferences(preferences), settings_(settings), services_(std::move(services)) {
    if (!services_.loadKey)
        services_.loadKey = [&preferences] { return preferences.braveKey.load(); };
}

void VeltroseSearchEngine::search(Search search) {
    PageState page{.query = std::string(Text::trim(search.query))};
    const bool isRefused = AddressBarIntentClassifier::unsafeForSearch(page.query);
    if (isRefused)
        page = {.error = tr(
                    "This input was not sent to search or AI because it may contain payment details or credentials.")};
    if (page.query.empty()) {
        tasks_.erase(search.tabID);
        return show(search.tabID, std::move(page));
    }

    const auto* current = state(search.tabID);
    page.freshness = search.freshness.value_or(current ? current->freshness : SearchFreshness::any);
    if (!search.force && current && current->query == page.query && current->freshness == page.freshness &&
        (current->response || current->isLoading))
        return;
    page.isLoading = true;
    show(search.tabID, page);
    tasks_[search.tabID].replace(answer(search.tabID, std::move(page), search.isPrivate));
}

void VeltroseSearchEngine::refresh(UUID tabID, bool isPrivate) {
    if (const auto* page = state(tabID))
        search({.query = page->query, .tabID = tabID, .isPrivate = isPrivate, .force = true});
}

void VeltroseSearchEngine::forget(UUID tabID) {
    tasks_.erase(tabID);
    if (pages_.erase(tabID))
        revision_.changed();
}

const VeltroseSearchEngine::PageState* VeltroseSearchEngine::state(UUID tabID) const {
    revision_.read();
    const auto page = pages_.find(tabID);
    return page == pages_.end() ? nullptr : &page->second;
}

VeltroseSearchEngine::Route VeltroseSearchEngine::route(bool isPrivate) const {
    return route(isPrivate, preferences.braveKey.value().has_value());
}

VeltroseSearchEngine::Route VeltroseSearchEngine::route(bool isPrivate, bool hasKey) const {
    using enum VeltroseSearchBackend;
    if (!settings_.braveSearchAPIEnabled.get())
        return {duckDuckGo};
    if (!hasKey)
        return {duckDuckGo, tr("Add a Brave Search API key in Settings to get Brave's index.")};
    if (isPrivate)
        return {duckDuckGo, tr("Private tabs use DuckDuckGo so the Brave key never identifies them.")};
    return {braveAPI};
}

std::vector<VeltroseSearchResult> VeltroseSearchEngine::displayResults(UUID tabID, SearchView view) const {
    const auto* page = state(tabID);
    if (page && view == SearchView::yourPages)
        return page->yourPages;
    if (!page || !page->response)
        return {};
    auto results = page->response->results;
    if (view == SearchView::discussions)
        results = filtered(std::move(results), DiscussionsFilter::isDiscussion);
    results =
        SearchLensRanker::apply(preferences.lenses.selected(), std::move(results), preferences.domains.preferences());
    for (auto& result : results)
        result.rewrittenURL = preferences.rewrites.rewrite(result.url);
    return results;
}

std::optional<PageContent> VeltroseSearchEngine::answerPage(UUID tabID, SearchView view) const {
    const auto rows =
        firstOf(displayResults(tabID, view == SearchView::yourPages ? SearchView::all : view), maximumAnswerRows);
    const auto* page = state(tabID);
    const auto address = rows.empty() ? std::nullopt : VeltroseSearchURL::make(page->query);
    if (!address)
        return std::nullopt;
    auto content = PageContent::empty(*address, "Veltrose Search: " + page->query);
    content.metadata[PageContent::kindKey] = PageContent::searchResultsKind;
    content.metadata["hwkx.searchBackend"] = rawValue(page->response->backend);
    content.setSearchContext(mapped(rows, &VeltroseSearchResult::asPageSearchResult));
    return content;
}

void VeltroseSearchEngine::show(UUID tabID, PageState page) {
    pages_[tabID] = std::move(page);
    revision_.changed();
}

Task<> VeltroseSearchEngine::answer(UUID tabID, PageState page, bool isPrivate) {
    const auto parsed = SearchQueryParser::parse(page.query);
    co_await askKeyedService(page, parsed.backendQuery, isPrivate);
    if (!page.response)
        co_await askKeylessService(page, parsed.backendQuery, isPrivate);
    if (page.response)
        page.response->query = page.query;
    page.yourPages = co_await yourPages(parsed.terms, isPrivate);
    page.isLoading = false;
    show(tabID, std::move(page));
}

Task<> VeltroseSearchEngine::askKeyedService(PageState& page, std::string query, bool isPrivate) {
    std::optional<std::string> key;
    if (settings_.braveSearchAPIEnabled.get())
        key = (co_await orNone(services_.loadKey())).value_or(std::nullopt);
    const auto chosen = route(isPrivate, key.has_value());
    page.fallbackReason = chosen.reason;
    if (chosen.backend != VeltroseSearchBackend::braveAPI)
        co_return;

    auto request =
        BraveSearchAPIClient::request(query, *key, page.freshness, SearchRegion::region(settings_.searchRegion.get()));
    services_.record(request.url.host(), "Veltrose Search (Brave Search API)", "search query and your API key");
    try {
        page.response = BraveSearchAPIClient::response(query, co_await services_.send(std::move(request)));
    } catch (const BraveSearchAPIClient::Failure& failure) {
        page.fallbackReason = failure.what();
    } catch (const std::exception& error) {
        page.fallbackReason = tr("Brave Search did not answer ({}); using DuckDuckGo.", error.what());
    }
}

Task<> VeltroseSearchEngine::askKeylessService(PageState& page, std::string query, bool isPrivate) {
    const auto url =
        DuckDuckGoSearchBackend::url(query, page.freshness, SearchRegion::region(settings_.searchRegion.get()));
    if (!isPrivate)
        services_.record(url.host(), "Veltrose Search (DuckDuckGo results)", "search query only");
    try {
        page.response = DuckDuckGoSearchBackend::response(query, co_await services_.downloadPage(url));
    } catch (const HarnwickError& error) {
        // The reader's own sentence speaks of asking the assistant again.
        page.error = error.kind() == HarnwickError::Kind::extractionFailed
                         ? tr("Search failed: DuckDuckGo answered with a page that holds no results, such as a check "
                              "for automated searches. Try again later.")
                         : tr("Search failed: {}", error.what());
    } catch (const std::exception& error) {
        page.error = tr("Search failed: {}", error.what());
    }
}

Task<std::vector<VeltroseSearchResult>> VeltroseSearchEngine::yourPages(std::string terms, bool isPrivate) {
    if (isPrivate || !settings_.storeEmbeddings.get() || !services_.searchLibrary)
        co_return {};
    const auto hits = co_await orNone(services_.searchLibrary(std::move(terms)));
    std::vector<VeltroseSearchResult> pages;
    for (const auto& hit : firstOf(hits.value_or(std::vector<LibraryHit>()), maximumLibraryHits)) {
        const auto url = URL::parse(hit.address);
        if (!url || std::ranges::find(pages, *url, &VeltroseSearchResult::url) != pages.end())
            continue;
        const std::string site(Host::withoutWWW(url->host()));
        pages.push_back({.title = hit.title.empty() ? site : hit.title,
                         .url = *url,
                         .snippet = std::string(Text::prefix(hit.text, librarySnippetLength)),
                         .publishedAt = hit.createdAt,
                         .siteName = site,
                         .kind = VeltroseSearchResult::Kind::yourPage});
    }
    co_return pages;
}

} // namespace Harnwick
