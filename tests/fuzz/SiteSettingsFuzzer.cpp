#include "Core/Security/Hosts.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

/// The exceptions for sites as a settings file holds them, on the first line, and hosts of pages on the others. Each
/// host is spoken for by its site's entry or by one stored under its former name, and a change made on it changes
/// that entry and nothing that speaks for another host.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lines = Text::split(input, "\n");
    UserDefaults defaults;
    if (auto stored = parseJSON(lines.front()))
        defaults.set("hwkx.siteShields.v1", std::move(*stored));
    SiteSettingsStore store(defaults);
    const std::vector<std::string_view> hosts(lines.begin() + 1, lines.end());

    for (const auto host : hosts) {
        const auto name = store.entryName(host);
        const auto site = Hosts::registrableDomain(host);
        require(name.has_value() == site.has_value());
        if (!name)
            continue;
        require(*name == *site || *name == Hosts::formerRegistrableDomain(host));
        const auto entry = store.sites().find(*name);
        const auto before = store.settings(host);
        require(before == (entry == store.sites().end() ? SiteShieldSettings{} : entry->second));

        std::vector<std::pair<std::optional<std::string>, SiteShieldSettings>> others;
        for (const auto other : hosts)
            others.emplace_back(store.entryName(other), store.settings(other));
        store.update(host, [](SiteShieldSettings& settings) { settings.blockScripts = !settings.blockScripts; });
        // Unless the entry went with the change, for then the host's own site speaks for it.
        require(store.entryName(host) == name || store.settings(host).isDefault());
        require(store.settings(host).blockScripts != before.blockScripts);
        for (std::size_t index = 0; index < hosts.size(); ++index) {
            if (others[index].first != name)
                require(store.settings(hosts[index]) == others[index].second);
        }
        store.update(host, [](SiteShieldSettings& settings) { settings.blockScripts = !settings.blockScripts; });
        require(store.settings(host) == before);
        for (const auto& [key, settings] : store.sites())
            require(!settings.isDefault() || key != *name);
    }
    return 0;
}
