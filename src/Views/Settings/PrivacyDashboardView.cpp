#include "Environment/AppEnvironment.h"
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
    return Form("Privacy Dashboard",
                {Section("", {Value("Models installed",
                                    [&env] { return std::to_string(env.ai.modelManager.installed().size()); }),
                              State("History", settings.saveHistory), State("HTTPS-Only", settings.httpsOnlyMode),
                              State("Strip tracking parameters", settings.stripTrackingParameters),
                              State("Global Privacy Control", settings.signalGlobalPrivacyControl, "Signaled"),
                              State("Tracking-redirect debouncing", settings.debounceTrackingRedirects),
                              State("De-AMP", settings.deAMPEnabled),
                              Value("Search", [&settings] { return *settings.searchEngineID; })}),
                 Section("Since you installed Harnwick", {std::move(counters)})});
}

} // namespace Harnwick
