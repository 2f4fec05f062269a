#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// What a tab without a page shows: the brand, a search field with local suggestions, shortcuts, favourite
/// sites and the tabs that were closed last.
UI::View NewTabPage(AppEnvironment& env);

} // namespace Harnwick
