#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Translates the reader text of the selected tab into a language that the user names by its code, on this computer,
/// and shows the original above the translation.
UI::View PageTranslateView(AppEnvironment&);

} // namespace Harnwick
