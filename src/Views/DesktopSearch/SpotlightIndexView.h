#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Rebuilds the desktop's search entries of the saved bookmarks, and says what was indexed once it is written.
UI::View SpotlightIndexView(AppEnvironment&);

} // namespace Harnwick
