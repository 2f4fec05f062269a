#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The window's tabs as a searchable grid of cards, by group, to open, close, pin or duplicate.
UI::View TabSwitcherView(AppEnvironment& env);

/// A list of the window's tabs that a search narrows, for the settings window; choosing one brings it to the front.
UI::View OpenTabSearchView(AppEnvironment& env);

} // namespace Harnwick
