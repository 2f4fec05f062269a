#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The models that can run on this computer: storage, the catalog, and each model's download and roles.
UI::View ModelsSettingsView(AppEnvironment&);

} // namespace Harnwick
