#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View AdvancedSettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    return Form(
        "Advanced",
        {Section("Battery", {Toggle("Pause AI under 20% battery", settings.pauseAIUnder20Percent),
                             Toggle("Disable indexing on battery", settings.disableIndexingOnBattery),
                             Toggle("Heavy AI only while charging", settings.heavyAIOnlyWhileCharging)}),
         Section("Agent", {Toggle("Agent activity log", settings.agentAuditLogEnabled)}),
         Section("App Lock", AppLockSettingRows(env, "App Lock"), AppLockService::authenticationDescription())});
}

} // namespace Harnwick
