#pragma once

#include "Platform/UI/Window.h"

namespace Harnwick {

class AppEnvironment;

/// The lock's screen in the settings: the switch, the delay, and a test of the password.
UI::View AppLockView(AppEnvironment&);
/// The rows of the lock in the Advanced pane: the switch and, while it is on, the delay.
UI::Children AppLockSettingRows(AppEnvironment&, const std::string& switchTitle);
/// What covers a locked window until the user's login password opens it.
UI::View AppLockGateView(AppEnvironment&);

/// Drives the window's lock from its comings and goings, and lays the gate over it while it is locked. The gate is
/// in place at once, so a window locked from the start never shows its content.
Subscription followAppLock(AppEnvironment&, UI::Window&);

} // namespace Harnwick
