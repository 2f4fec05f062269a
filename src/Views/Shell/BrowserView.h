#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Window.h"
#include "Views/Shell/BrowserCommands.h"

namespace Harnwick {

/// What fills a window once it has an environment: the tabs beside the selected one's page under a header bar
/// with its address and the window's menu, and the window's alerts.
UI::View BrowserView(AppEnvironment& env, UI::Window& window, WindowCommands commands);

} // namespace Harnwick
