#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The notices about the window and the selected tab above the page; each takes no room while it has nothing to say.
UI::View PageBanners(AppEnvironment& env);

/// Tells, once after an exit that was not clean, that only the tabs that were not private came back.
UI::View CrashRecoveryBanner(AppEnvironment& env);
/// A restore of a backup that the last run of the program did not finish.
UI::View RestoreCutShortBanner(AppEnvironment& env);
/// Site data that the last run asked to erase at this start and that could not be erased.
UI::View UnerasedSiteDataBanner(AppEnvironment& env);

} // namespace Harnwick
