#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View AccessibilitySettingsView(AppEnvironment& env) {
    return Form("Accessibility",
                {Section("", {Toggle("Prefer reduced motion", env.settings.reduceMotionOverride)},
                         "Screen-reader names, keyboard use and text that follows the desktop’s size are enabled "
                         "throughout the browser. Privacy states always include text, not only color.")});
}

} // namespace Harnwick
