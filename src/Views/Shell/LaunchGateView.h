#pragma once

#include "Environment/LaunchGate.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The content of every window: "Starting", the failure screen, or what `browser` builds on the environment.
UI::View LaunchGateView(LaunchGate& gate, std::function<UI::View(AppEnvironment&)> browser);

} // namespace Harnwick
