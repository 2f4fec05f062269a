#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// "Import from Another Browser": reads one file that another browser exported, shows what it holds, and imports
/// the chosen part into bookmarks and history, with a way to take that import back while the screen is open.
UI::View BrowserImportView(AppEnvironment& env);

/// Opens the screen in place of the one whose control acts, with a way back to it rather than a window of its own.
/// `isShown` is true from then until the screen is left.
void showBrowserImport(AppEnvironment& env, Binding<bool> isShown);

} // namespace Harnwick
