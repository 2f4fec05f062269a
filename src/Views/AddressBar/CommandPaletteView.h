#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// A query field over the rows that it finds: tabs to switch to, commands, bookmarks, history and a web search.
/// Return runs the first row; `close` is called once a row has run, or by the Close button.
UI::View CommandPaletteView(AppEnvironment& env, UI::Action close);

/// `base` with the palette over it, on a dimmed backdrop, while `showCommandPalette` holds.
UI::View CommandPaletteOverlay(AppEnvironment& env, const UI::View& base);

} // namespace Harnwick
