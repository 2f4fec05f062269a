#include "Features/SiteData/SiteDataForgetService.h"

#include "Core/Security/Hosts.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLog.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Platform/Async/Continuation.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick {

namespace {

std::optional<std::string> siteOf(const std::optional<URL>& url) {
    return url ? Hosts::registrableDomain(url->host()) : std::nullopt;
}

WebsiteDataStore::NameTest belongingTo(std::string domain) {
    return [domain = std::move(domain)](const std::string& recordName) {
        return Host::isWithin(Hosts::normalized(recordName), domain) || Hosts::registrableDomain(recordName) == domain;
    };
}

} // namespace

SiteDataForgetService::SiteDataForgetService(const SiteSettingsStore& siteSettings, const SettingsStore& settings,
                                             RecordStore& store, PrivacyStats& stats,
                                             std::function<std::vector<Tab>()> openTabs)
    : siteSettings_(siteSettings),
      settings_(settings),
      history_(store, settings),
      stats_(stats),
      openTabs_(std::move(openTabs)) {}

void SiteDataForgetService::tabClosing(const Tab& closing) {
    const auto site = siteOf(closing.url);
    if (closing.isPrivate || !site || !shouldForget(*site))
        return;

    const auto keepsSiteOpen = [&](const Tab& tab) {
        const bool isClosing = tab.id == closing.id && tab.window == closing.window;
        return !isClosing && !tab.isPrivate && siteOf(tab.url) == site;
    };
    if (std::ranges::none_of(openTabs_(), keepsSiteOpen))
        tasks_.spawn(
            [this, site]() -> Task<> { co_await remove(*site, settings_.shredHistoryWithSiteData.get(), {}); });
}

bool SiteDataForgetService::shouldForget(std::string_view host) const {
    return Hosts::registrableDomain(host) &&
           (settings_.forgetSitesByDefault.get() || siteSettings_.settings(host).forgetOnClose);
}

Task<std::size_t> SiteDataForgetService::forget(std::string domain, bool includeHistory,
                                                std::optional<WebsiteDataStore> privateStore) {
    co_return co_await suspend<std::size_t>([&](const Continuation<std::size_t>& done) {
        tasks_.spawn(captureOutcome(remove(domain, includeHistory, privateStore), [done](Outcome<std::size_t> outcome) {
            done.complete([&] { return outcome.take(); });
        }));
    });
}

Task<std::size_t> SiteDataForgetService::remove(std::string domain, bool includeHistory,
                                                std::optional<WebsiteDataStore> privateStore) {
    const auto store = WebsiteDataStore::persistent();
    // The engine may still write to its disk cache what the site's last pages used.
    store.sweepCacheAtNextStart(domain);
    const auto records = co_await orNone(store.removeRecords(belongingTo(domain)));
    std::optional<std::size_t> privateRecords = 0;
    if (privateStore)
        privateRecords = co_await orNone(privateStore->removeRecords(belongingTo(domain)));
    const bool historyIsDone = !includeHistory || removeHistory(domain);

    if (!records || !privateRecords || !historyIsDone) {
        AppLog::privacy.failure("siteDataRemoval");
        throw HarnwickError::storage(historyIsDone ? "Some of this site’s data could not be removed."
                                                   : "This site’s history could not be deleted.");
    }
    const std::size_t count = *records + *privateRecords;
    stats_.increment(PrivacyCounter::sitesForgotten);
    AppLog::privacy.info(fmt::format("Forgot site data: {} records", count));
    co_return count;
}

/// Removes as much as it can, and tells whether that was all.
bool SiteDataForgetService::removeHistory(const std::string& domain) {
    bool isComplete = true;
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const DatabaseError&) {
            isComplete = false;
        }
    };

    std::vector<HistoryItem> candidates;
    attempt([&] { candidates = history_.items(domain); });
    for (const HistoryItem& item : candidates) {
        if (siteOf(item.url()) == domain)
            attempt([&] { history_.remove(item); });
    }
    return isComplete;
}

} // namespace Harnwick
