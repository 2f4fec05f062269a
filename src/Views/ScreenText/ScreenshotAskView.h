#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Reads the text or a chart of what the selected tab shows, on this computer, and asks the assistant about it.
UI::View ScreenshotAskView(AppEnvironment&);

} // namespace Harnwick
