#include "Features/SiteData/CookieControlService.h"

#include "Core/Security/Hosts.h"

namespace Harnwick {

namespace {

std::string bareDomain(std::string_view name) {
    auto domain = Hosts::normalized(name);
    return domain.erase(0, domain.find_first_not_of('.'));
}

} // namespace

Task<std::size_t> CookieControlService::clearCookies(std::string host, WebsiteDataStore store) {
    const auto target = bareDomain(host);
    if (target.empty())
        co_return 0;
    const auto isRelated = [&](const std::string& name) {
        const auto domain = bareDomain(name);
        return domain == target || target.ends_with("." + domain) || domain.ends_with("." + target);
    };
    const auto count = co_await store.deleteCookies(isRelated);
    co_await store.removeRecords(isRelated, WebsiteDataStore::Data::cookies);
    co_return count;
}

} // namespace Harnwick
