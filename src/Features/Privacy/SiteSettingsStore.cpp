#include "Features/Privacy/SiteSettingsStore.h"

#include "Core/Security/Hosts.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

namespace {

constexpr auto defaultsKey = "hwkx.siteShields.v1";

} // namespace

constexpr auto jsonFields(const SiteShieldSettings*) {
    return std::tuple(JSONField("shieldsDown", &SiteShieldSettings::shieldsDown),
                      JSONField("blockScripts", &SiteShieldSettings::blockScripts),
                      JSONField("forgetOnClose", &SiteShieldSettings::forgetOnClose));
}

SiteSettingsStore::SiteSettingsStore(UserDefaults& defaults)
    : defaults_(defaults), sites_(defaults.get<Sites>(defaultsKey).value_or(Sites{})) {}

SiteShieldSettings SiteSettingsStore::settings(std::string_view host) const {
    const auto domain = Hosts::registrableDomain(host);
    const auto entry = domain ? sites().find(*domain) : sites().end();
    return entry == sites().end() ? SiteShieldSettings{} : entry->second;
}

void SiteSettingsStore::update(std::string_view host, const std::function<void(SiteShieldSettings&)>& change) {
    const auto domain = Hosts::registrableDomain(host);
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
    defaults_.set(defaultsKey, sites);
    sites_.set(std::move(sites));
}

} // namespace Harnwick
