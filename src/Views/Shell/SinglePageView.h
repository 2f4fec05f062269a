#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

namespace Harnwick {

/// One web page under a header bar with its address and the window's menu.
UI::View SinglePageView(AppEnvironment& env, UI::Window& window, UI::Menu menu);

} // namespace Harnwick
