#include "Features/Tabs/RecentlyClosedService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

void RecentlyClosedService::record(const std::optional<URL>& url, bool isPrivate) {
    if (isPrivate)
        return;
    const auto site = URLValidator::automaticSite(url);
    if (!site)
        return;
    rows_.insert({.urlString = site->string(), .title = site->host()});
    if (rows_.count() > cap)
        rows_.newestFirst(&RecentlyClosedTab::closedAt).limit(cap).keepOnly();
}

std::vector<RecentlyClosedTab> RecentlyClosedService::all() const {
    return rows_.newestFirst(&RecentlyClosedTab::closedAt).limit(cap).all();
}

URL RecentlyClosedService::restore(const RecentlyClosedTab& row, TabManager& tabs) {
    const auto url = URLValidator::url(row.urlString);
    if (!url)
        throw HarnwickError::invalidURL(row.urlString);
    rows_.remove(row);
    tabs.newTab(std::nullopt, *url);
    return *url;
}

URL RecentlyClosedService::restoreLast(TabManager& tabs) {
    const auto rows = all();
    if (rows.empty())
        throw HarnwickError::invalidURL("No recently closed tab");
    return restore(rows.front(), tabs);
}

} // namespace Harnwick
