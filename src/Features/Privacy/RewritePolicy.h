#pragma once

#include "Features/Navigation/PrivacyNavigation.h"

namespace Harnwick {

class SettingsStore;

/// The rewrites that the user has switched on, as a value that may go to another thread.
PrivacyNavigation::RewritePolicy rewritePolicy(const SettingsStore& settings);

} // namespace Harnwick
