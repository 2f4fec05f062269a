#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Utilities/AppLog.h"
#include "Environment/AppEnvironment.h"
#include "Features/SiteData/WebsiteDataEraser.h"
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

void AppEnvironment::restartPrivacySession() {
    agent.runner.stop();
    tabs.restartPrivacySession();
    assistantContextTabIDs.set({});
    // What is being heard belongs to the session that ends.
    voice.liveVoice.cancel();
}

Task<> AppEnvironment::clearSiteDataIfNeeded() {
    if (*settings.clearSiteDataOnExit)
        co_await WebsiteDataEraser::eraseAll(WebsiteDataStore::persistent());
}

void AppEnvironment::handleMemoryPressure() {
    agent.runner.stop();
    performance.noteMemoryWarning();
    tabs.liveWebViewCap.set(performance.liveWebViewCap());
    tabs.relieveMemoryPressure();
    AppLog::general.error("Memory warning: slept inactive tabs");
}

bool AppEnvironment::needsCover() const {
    if (*settings.hideAppSwitcherContent || *settings.appLockEnabled || *tabs.isPrivateWindow)
        return true;
    const auto tab = tabs.selectedTab();
    if (!tab)
        return false;
    if (tab->isPrivate || *tab->containsPaymentFields)
        return true;
    const auto& url = *tab->url;
    if (!url)
        return false;
    // A page that has not been read yet could be anything.
    return PaymentPagePrivacy::blocksBackgroundRead(*url) || !*tab->extractedContent;
}

} // namespace Harnwick
