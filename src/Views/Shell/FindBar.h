#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// Searches the selected tab's page, a match at a time, while `showFindBar` holds.
UI::View FindBar(AppEnvironment& env);

} // namespace Harnwick
