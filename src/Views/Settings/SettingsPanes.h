#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

// The screens of the settings window. Each is built when it is opened, and binds the settings it shows.

UI::View GeneralSettingsView(AppEnvironment&);
UI::View SearchSettingsView(AppEnvironment&);
UI::View AISettingsView(AppEnvironment&);
UI::View PrivacyPresetsView(AppEnvironment&);
UI::View PrivacySettingsView(AppEnvironment&);
UI::View PermissionsSettingsView(AppEnvironment&);
UI::View HistorySettingsView(AppEnvironment&);
UI::View DownloadsSettingsView(AppEnvironment&);
UI::View AppearanceSettingsView(AppEnvironment&);
UI::View PageZoomSettingsView(AppEnvironment&);
UI::View AccessibilitySettingsView(AppEnvironment&);
UI::View DataStorageSettingsView(AppEnvironment&);
UI::View AdvancedSettingsView(AppEnvironment&);
UI::View SiteDataDashboardView(AppEnvironment&);
UI::View PrivacyDashboardView(AppEnvironment&);
UI::View NetworkLogView(AppEnvironment&);
UI::View MemoryView(AppEnvironment&);
UI::View InjectionLogView(AppEnvironment&);

} // namespace Harnwick
