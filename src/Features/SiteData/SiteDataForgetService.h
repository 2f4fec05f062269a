#pragma once

#include "Core/Persistence/HistoryStore.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Web/WebsiteDataStore.h"

#include <functional>

namespace Harnwick {

class PrivacyStats;
class SiteSettingsStore;

/// Removes what the browser holds of one site: when the user asks, or when the site's last tab closes and the
/// settings say so. One for each window; `openTabs` shows it the tabs of every window, so that a site still open
/// elsewhere keeps its data.
class SiteDataForgetService {
public:
    struct Tab {
        UUID id;
        std::optional<URL> url;
        /// The tab or its window is private.
        bool isPrivate = false;
        /// Tabs of two windows share an id when both windows restored the same session.
        const void* window = nullptr;
    };

    /// `openTabs` lists the tabs of all windows.
    SiteDataForgetService(const SiteSettingsStore& siteSettings, const SettingsStore& settings, RecordStore& store,
                          PrivacyStats& stats, std::function<std::vector<Tab>()> openTabs);

    void tabClosing(const Tab& closing);
    bool shouldForget(std::string_view host) const;

    /// Removes the site's cookies, storage and caches from the persistent store and from `privateStore`, and
    /// tells how many records there were. Throws a sentence for the user when something is left. Once started,
    /// it goes on even if its task is cancelled.
    Task<std::size_t> forget(std::string domain, bool includeHistory,
                             std::optional<WebsiteDataStore> privateStore = std::nullopt);

    /// The program should not quit while this holds.
    bool isBusy() const { return tasks_.isBusy(); }

private:
    Task<std::size_t> remove(std::string domain, bool includeHistory, std::optional<WebsiteDataStore> privateStore);
    bool removeHistory(const std::string& domain);

    const SiteSettingsStore& siteSettings_;
    const SettingsStore& settings_;
    HistoryStore history_;
    PrivacyStats& stats_;
    std::function<std::vector<Tab>()> openTabs_;
    TaskScope tasks_;
};

} // namespace Harnwick
