#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View GeneralSettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    return Form("General", {Section("", {
                                            Toggle("Open new windows in Private Mode", settings.defaultPrivateMode),
                                            Toggle("Clear site data on exit", settings.clearSiteDataOnExit),
                                            Toggle("Hide inactive browser windows", settings.hideAppSwitcherContent),
                                            Link("App Lock", [&env] { return AppLockView(env); }),
                                        })});
}

} // namespace Harnwick
