#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

namespace Harnwick {

/// The window's tabs beside the selected one's page, under a header bar with its address and the window's menu.
UI::View BrowserView(AppEnvironment& env, UI::Window& window, UI::Menu menu);

} // namespace Harnwick
