#include "Features/Privacy/SiteSettingsStore.h"

#include "Core/Security/Hosts.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

namespace {

constexpr auto siteShieldsKey = "hwkx.siteShields.v1";
constexpr auto formerEntriesKey = "hwkx.siteShields.formerEntries";

} // namespace

constexpr auto jsonFields(const SiteShieldSettings*) {
    return std::tuple(JSONField("shieldsDown", &SiteShieldSettings::shieldsDown),
                      JSONField("blockScripts", &SiteShieldSettings::blockScripts),
                      JSONField("forgetOnClose", &SiteShieldSettings::forgetOnClose));
}

SiteSettingsStore::SiteSettingsStore(UserDefaults& defaults)
    : defaults_(defaults), sites_(defaults.get<Sites>(siteShieldsKey).value_or(Sites{})) {
    if (auto former = defaults.get<std::set<std::string>>(formerEntriesKey)) {
        formerEntries_ = std::move(*former);
        return;
    }
    // The first start since sites followed the public-suffix list: what is stored now was stored before it.
    for (const auto& [name, settings] : sites())
        formerEntries_.insert(name);
    defaults.set(formerEntriesKey, formerEntries_);
}

SiteShieldSettings SiteSettingsStore::settings(std::string_view host) const {
    const auto name = entryName(host);
    const auto entry = name ? sites().find(*name) : sites().end();
    return entry == sites().end() ? SiteShieldSettings{} : entry->second;
}

std::optional<std::string> SiteSettingsStore::entryName(std::string_view host) const {
    auto site = Hosts::registrableDomain(host);
    auto former = Hosts::formerRegistrableDomain(host);
    if (!site || !former || *former == *site || !sites().contains(*former) || !formerEntries_.contains(*former))
        return site;
    // Of the two names, the one nearer to the host was the choice made for it: a site's own entry over one for all
    // the names of a suffix, and the former name where the list now joins hosts that it kept apart.
    return !sites().contains(*site) || former->size() > site->size() ? former : site;
}

void SiteSettingsStore::update(std::string_view host, const std::function<void(SiteShieldSettings&)>& change) {
    const auto domain = entryName(host);
    if (!domain)
        return;

    Sites changed = sites();
    change(changed[*domain]);
    if (changed[*domain].isDefault())
        changed.erase(*domain);
    save(std::move(changed));
}

void SiteSettingsStore::reset() {
    save({});
}

void SiteSettingsStore::save(Sites sites) {
    // A former entry that has gone is gone for good: a new one of that name speaks only for its own site.
    auto former = formerEntries_;
    std::erase_if(former, [&](const std::string& name) { return !sites.contains(name); });
    const bool isKept = defaults_.changeAll([&] {
        defaults_.change(siteShieldsKey, sites);
        if (former.size() != formerEntries_.size())
            defaults_.change(formerEntriesKey, former);
    });
    // Refused, the screen goes on showing what the file holds.
    if (!isKept)
        return;
    formerEntries_ = std::move(former);
    sites_.set(std::move(sites));
}

} // namespace Harnwick
