#include "Environment/AppEnvironment.h"
#include "Features/FilterRules/KnownHosts.h"
#include "Platform/Observation/Effect.h"

namespace Harnwick {

void AppEnvironment::connectContentBlocking() {
    auto& bindings = tabs.bindings;
    // Every navigation waits for these, so the first page of a fresh profile is already covered.
    bindings.ruleLists = [this] {
        return contentBlocking.ruleLists({.ads = settings.blockAds.get(),
                                          .trackers = settings.blockTrackers.get(),
                                          .cookies = settings.blockThirdPartyCookies.get()});
    };
    bindings.filterScripts = [this](std::string_view host) { return contentBlocking.userScripts(host); };
    bindings.frameRules = [this](const JSON& message) { return contentBlocking.frameRules(message); };
    bindings.cleanedURL = [this](const URL& url) { return contentBlocking.cleanedURL(url); };
    bindings.isTracker = [](const URL& url) { return KnownHosts::matches(url); };

    subscriptions_.push_back(contentBlocking.changed.connect([this] { tabs.applyShields(); }));
    subscriptions_.push_back(onChange(
        [this] {
            return std::tuple(settings.blockAds.get(), settings.blockTrackers.get(),
                              settings.blockThirdPartyCookies.get());
        },
        [this](const auto&) { tabs.applyShields(); }));

    contentBlocking.prepare();
}

void AppEnvironment::updateProtectionListsIfDue() {
    contentBlocking.updateIfDue(isBrowsingPrivately(), networkLog);
}

} // namespace Harnwick
