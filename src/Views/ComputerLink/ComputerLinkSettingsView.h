#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Sharing this computer's models with the user's other computers, and using another computer's.
UI::View ComputerLinkSettingsView(AppEnvironment& env);

} // namespace Harnwick
