#include "Features/Library/RecentlyClosedService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

void RecentlyClosedService::record(const std::optional<URL>& url, std::string_view, bool isPrivate) {
    if (isPrivate)
        return;
    const auto site = URLValidator::automaticSite(url);
    if (!site)
        return;
    tabs_.insert({.urlString = site->string(), .title = site->host()});
    const auto kept = tabs_.newestFirst(&RecentlyClosedTab::closedAt).all();
    for (std::size_t index = cap; index < kept.size(); ++index)
        tabs_.remove(kept[index]);
}

std::vector<RecentlyClosedTab> RecentlyClosedService::all() const {
    return tabs_.newestFirst(&RecentlyClosedTab::closedAt).limit(cap).all();
}

URL RecentlyClosedService::restore(const RecentlyClosedTab& closed, TabManager& tabs) {
    const auto url = URLValidator::url(closed.urlString);
    if (!url)
        throw HarnwickError::invalidURL(closed.urlString);
    tabs_.remove(closed);
    tabs.newTab(std::nullopt, *url);
    return *url;
}

URL RecentlyClosedService::restoreLast(TabManager& tabs) {
    const auto newest = tabs_.newestFirst(&RecentlyClosedTab::closedAt).first();
    if (!newest)
        throw std::runtime_error("No recently closed tab");
    return restore(*newest, tabs);
}

} // namespace Harnwick
