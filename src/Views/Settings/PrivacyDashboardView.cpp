#include "Core/Utilities/ByteCount.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

View State(const std::string& title, const Setting<bool>& setting, const char* onText = "On") {
    return Value(title, [&setting, onText] { return *setting ? onText : "Off"; });
}

} // namespace

View PrivacyDashboardView(AppEnvironment& env) {
    env.ai.modelManager.downloader.refresh();
    auto& settings = env.settings;
    auto& stats = env.process.stats;
    // The counters are not observable, so a reset shows through this revision.
    const auto resets = makeState(0);
    std::vector<View> counters;
    for (const auto counter : allCases<PrivacyCounter>()) {
        counters.push_back(Value(std::string(titleOf(counter)), [&stats, counter, resets] {
            resets.get();
            return std::to_string(stats.value(counter));
        }));
    }
    counters.push_back(ButtonRow("Reset counters", [&stats, resets] {
                           stats.reset();
                           resets.set(resets.get() + 1);
                       }).style("destructive"));
    auto& privacy = env.ai.privacy;
    const auto today = [&privacy](std::int64_t AIUsage::* count) {
        return [&privacy, count] { return std::to_string(privacy.usageToday().*count); };
    };
    auto& sites = env.process.siteSettings;
    const auto forgetting = [&settings, &sites] {
        if (*settings.forgetSitesByDefault)
            return std::string("All sites");
        const auto chosen =
            std::ranges::count_if(sites.sites(), [](const auto& site) { return site.second.forgetOnClose; });
        return Text::counted(chosen, "chosen site", "chosen sites");
    };
    return Form(
        "Privacy Dashboard",
        {Section("Today’s AI",
                 {Value("Local AI requests today", today(&AIUsage::localRequests)),
                  Value("Cloud AI requests today", today(&AIUsage::cloudRequests)),
                  Value("Pages processed locally", today(&AIUsage::pagesProcessedLocally)),
                  Value("Recorded AI payload bytes sent",
                        [&privacy] { return ByteCount::string(privacy.usageToday().bytesTransmittedExternally); })},
                 [&privacy] {
                     return privacy.usageToday().cloudRequests == 0
                                ? "No cloud AI requests were recorded today. Local AI stays on-device. Private "
                                  "Network AI still leaves this computer."
                                : "";
                 }),
         Section("",
                 {Value("Models installed", [&env] { return std::to_string(env.ai.modelManager.installed().size()); }),
                  State("AI memory", settings.allowMemory), State("History", settings.saveHistory),
                  State("Embedding database", settings.storeEmbeddings, "Enabled"),
                  State("HTTPS-Only", settings.httpsOnlyMode),
                  State("Strip tracking parameters", settings.stripTrackingParameters),
                  State("Global Privacy Control", settings.signalGlobalPrivacyControl, "Signaled"),
                  State("Tracking-redirect debouncing", settings.debounceTrackingRedirects),
                  State("De-AMP", settings.deAMPEnabled), Value("Forget sites when closed", forgetting),
                  Value("Search", [&settings] { return *settings.searchEngineID; })}),
         Section("Since you installed Veltrose", {std::move(counters)})});
}

} // namespace Harnwick
