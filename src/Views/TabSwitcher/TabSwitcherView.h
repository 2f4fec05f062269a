#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The window's tabs as a searchable grid of cards, by group, to open, close, pin or duplicate.
UI::View TabSwitcherView(AppEnvironment& env);

} // namespace Harnwick
