#include "Features/Search/DomainPreferenceStore.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

namespace Harnwick {
namespace {

constexpr auto key = "hwkx.search.domainPreferences";

std::string normalize(std::string_view host) {
    return std::string(Host::withoutWWW(Text::lowercased(Text::trim(host))));
}

DomainPreferences load(const UserDefaults& defaults) {
    using Stored = std::map<std::string, std::string>;
    DomainPreferences preferences;
    for (const auto& [host, value] : defaults.get<Stored>(key).value_or(Stored())) {
        if (const auto preference = fromRawValue<DomainPreference>(value))
            preferences[host] = *preference;
    }
    return preferences;
}

} // namespace

std::optional<DomainPreference> preferenceFor(std::string_view host, const DomainPreferences& preferences) {
    const auto normalized = normalize(host);
    for (std::string_view domain = normalized; !domain.empty();) {
        if (const auto found = preferences.find(domain); found != preferences.end())
            return found->second;
        const auto labels = Text::splitOnce(domain, ".");
        domain = labels ? labels->second : "";
    }
    return std::nullopt;
}

DomainPreferenceStore::DomainPreferenceStore(UserDefaults& defaults)
    : defaults_(defaults), preferences_(load(defaults)) {}

void DomainPreferenceStore::toggle(DomainPreference preference, std::string_view host) {
    const auto domain = normalize(host);
    if (domain.empty())
        return;
    auto changed = preferences();
    if (const auto found = changed.find(domain); found != changed.end() && found->second == preference)
        changed.erase(found);
    else
        changed[domain] = preference;
    save(std::move(changed));
}

void DomainPreferenceStore::remove(std::string_view host) {
    auto changed = preferences();
    changed.erase(normalize(host));
    save(std::move(changed));
}

void DomainPreferenceStore::save(DomainPreferences preferences) {
    if (defaults_.change(key, preferences))
        preferences_.set(std::move(preferences));
}

} // namespace Harnwick
