#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Utilities/AppLog.h"
#include "Environment/AppEnvironment.h"
#include "Features/SiteData/WebsiteDataEraser.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick {

namespace {

/// The engine clears a profile in well under a second; one that has not answered by then may never do so, as when
/// its network process is stuck, and what it has not cleared goes at the next start.
constexpr auto quitEraseLimit = std::chrono::seconds(5);

} // namespace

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
    ai.llm.stop();
    // What is being heard belongs to the session that ends.
    voice.liveVoice.cancel();
    // The next regime may not want the cloud at all; its user decides again.
    ai.privacy.revokeSessionCloudAuthorization();
    tabs.restartPrivacySession();
    ai.assistant.resetSession("New chat", std::nullopt, *tabs.isPrivateWindow);
    assistantContextTabIDs.set({});
}

Task<> AppEnvironment::clearSiteDataIfNeeded() {
    if (*settings.clearSiteDataOnExit)
        co_await WebsiteDataEraser::eraseAllBeforeQuitting(WebsiteDataStore::persistent(), quitEraseLimit);
}

void AppEnvironment::handleMemoryPressure() {
    performance.noteMemoryWarning();
    tabs.liveWebViewCap.set(performance.liveWebViewCap());
    ai.llm.stop();
    ai.llm.unloadOnDeviceWeights();
    agent.runner.stop();
    ai.assistant.stop();
    tabs.relieveMemoryPressure();
    AppLog::general.error("Memory warning: slept inactive tabs, cancelled AI, and unloaded GGUF weights");
}

void AppEnvironment::followDevice() {
    // While the pressure lasts, answers are shorter.
    ai.llm.generationTokenLimit = [this](int requested) { return performance.generationTokenLimit(requested); };
    using Device::ThermalState;
    subscriptions_.push_back(onChange([] { return *Device::Conditions::current().thermalState; },
                                      [this](ThermalState state) {
                                          ai.llm.refreshActiveDescriptor();
                                          // A hot computer should not go on working for an answer.
                                          if (state >= ThermalState::serious)
                                              ai.llm.stop();
                                      }));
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
