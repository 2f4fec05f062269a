#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// "Import from Another Browser": reads one file that another browser exported, shows what it holds, and imports
/// the chosen part into bookmarks and history, with a way to take that import back while the screen is open.
UI::View BrowserImportView(AppEnvironment& env);

/// The screen in a modal window with a "Done" button. `isShown` opens and closes it.
UI::View BrowserImportSheet(AppEnvironment& env, UI::View base, Binding<bool> isShown);

} // namespace Harnwick
