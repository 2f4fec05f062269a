#pragma once

#include "Features/Search/SearchPreferences.h"
#include "Platform/Base/UUID.h"

namespace Harnwick {

class SettingsStore;

enum class SearchView { all, discussions, yourPages };

constexpr auto casesOf(SearchView) {
    using enum SearchView;
    return std::to_array<Case<SearchView>>(
        {{all, "all", "All"}, {discussions, "discussions", "Discussions"}, {yourPages, "yourPages", "Your pages"}});
}

/// Answers the browser's own results page. It keeps one page for each tab of a window, in memory only.
class VeltroseSearchEngine : Pinned {
public:
    struct PageState {
        /// Empty for empty or refused input.
        std::string query{};
        SearchFreshness freshness = SearchFreshness::any;
        std::optional<VeltroseSearchResponse> response{};
        std::vector<VeltroseSearchResult> yourPages{};
        bool isLoading = false;
        std::optional<std::string> error{};
        /// Why the keyless service answered in place of the keyed one.
        std::optional<std::string> fallbackReason{};
    };

    struct Route {
        VeltroseSearchBackend backend;
        std::optional<std::string> reason{};
    };

    /// A piece of a page in the user's library.
    struct LibraryHit {
        std::string address;
        std::string title;
        std::string text;
        Date createdAt;
    };

    /// The engine's ways to the outside.
    struct Services {
        /// Enters a request in the network log. Never called for a private tab.
        std::function<void(std::string destination, std::string reason, std::string dataCategory)> record;
        /// Must not follow redirects, because the request carries the key.
        std::function<Task<HTTPResponse>(HTTPRequest)> send;
        std::function<Task<PageContent>(URL)> downloadPage;
        /// Best first. Unset without a library index.
        std::function<Task<std::vector<LibraryHit>>(std::string terms)> searchLibrary{};
        /// None for the key in the preferences.
        std::function<Task<std::optional<std::string>>()> loadKey{};
    };

    struct Search {
        std::string query;
        UUID tabID;
        bool isPrivate = false;
        /// None keeps the tab's.
        std::optional<SearchFreshness> freshness{};
        /// Ask again even when the tab has, or awaits, this very answer.
        bool force = false;
    };

    VeltroseSearchEngine(const SettingsStore&, SearchPreferences&, Services);

    SearchPreferences& preferences;

    /// Returns at once; the tab's state follows.
    void search(Search);
    void refresh(UUID tabID, bool isPrivate);
    void forget(UUID tabID);

    // All of these are observable.

    /// Null for a tab that has not searched.
    const PageState* state(UUID tabID) const;
    /// The service that a search would ask, by the key as far as it has been read.
    Route route(bool isPrivate) const;
    /// Ranked by the lens and the site preferences, with rewritten links.
    std::vector<VeltroseSearchResult> displayResults(UUID tabID, SearchView) const;
    /// The first results as a page for the assistant; never the user's own pages.
    std::optional<PageContent> answerPage(UUID tabID, SearchView) const;

private:
    Route route(bool isPrivate, bool hasKey) const;
    void show(UUID tabID, PageState);
    Task<> answer(UUID tabID, PageState, bool isPrivate);
    Task<> askKeyedService(PageState&, std::string query, bool isPrivate);
    Task<> askKeylessService(PageState&, std::string query, bool isPrivate);
    Task<std::vector<VeltroseSearchResult>> yourPages(std::string terms, bool isPrivate);

    const SettingsStore& settings_;
    Services services_;
    std::unordered_map<UUID, PageState> pages_;
    Revision revision_;
    std::unordered_map<UUID, TaskScope> tasks_;
};

} // namespace Harnwick
