#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The first start: six pages whose choices are stored as they are made. Finishing marks onboarding as done and
/// closes it in this window.
UI::View OnboardingView(AppEnvironment&);

/// The flow while the window's `showOnboarding` is set, and the browser after it.
UI::View WithOnboarding(AppEnvironment&, UI::ViewBuilder browser);

} // namespace Harnwick
