#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The settings window's root: a list that leads to every pane and screen of settings.
UI::View SettingsView(AppEnvironment&);

} // namespace Harnwick
