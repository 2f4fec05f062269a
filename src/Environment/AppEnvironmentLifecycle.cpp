#include "Environment/AppEnvironment.h"
#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick {

bool AppEnvironment::isBrowsingPrivately() const {
    return *tabs.isPrivateWindow || tabs.selectedTab()->isPrivate;
}

void AppEnvironment::togglePrivateBrowsing() {
    if (*settings.ephemeralBrowsing) {
        showExitPrivateConfirmation.set(true);
        return;
    }
    const bool becomesPrivate = !isBrowsingPrivately();
    tabs.isPrivateWindow.set(becomesPrivate);
    if (becomesPrivate) {
        tabs.newTab(true);
        return;
    }
    if (*settings.closePrivateTabsOnExit)
        tabs.closePrivateSession();
    const auto& all = tabs.tabs();
    const auto lastNormal = std::find_if(all.rbegin(), all.rend(), [](const auto& tab) { return !tab->isPrivate; });
    if (lastNormal != all.rend())
        tabs.select(*lastNormal);
    else
        tabs.newTab(false);
}

Task<> AppEnvironment::deleteAllLocalData() {
    // The tabs go first, so that no page writes its history or session back afterwards.
    tabs.restartPrivacySession();
    container->eraseAll();
    models.removeAll();
    process.stats.reset();
    // Last, since a screen that is closed meanwhile ends its wait; the engine finishes the removal all the same.
    co_await WebsiteDataStore::persistent().removeAll();
}

} // namespace Harnwick
