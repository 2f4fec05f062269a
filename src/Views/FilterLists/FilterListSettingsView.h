#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// "Protection lists": the maintained hosts list, the site fixes and the cookie notice filters, for a navigation
/// stack.
UI::View FilterListSettingsView(AppEnvironment&);

/// The two sections of the cookie notice filters, which end that screen.
UI::View CookieNoticesSection(AppEnvironment&);

/// The one switch of the cookie notice filters, for a pane of privacy settings.
UI::View CookieNoticeToggle(AppEnvironment&);

} // namespace Harnwick
