#pragma once

#include "Platform/UI/View.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

class SettingsStore;
struct SearchPreferences;

/// The built-in search's options, for a navigation stack.
UI::View VeltroseSearchSettingsView(SettingsStore&, SearchPreferences&, std::function<void(URL)> openLink);

} // namespace Harnwick
