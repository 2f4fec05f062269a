#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

/// What the feature does, and for one that does not work in this build, that it is not enabled. Nothing for an id
/// that the roadmap does not know. It brings no section or margin: the screen that shows it places it.
UI::View FeatureStatusBanner(std::string_view featureID);

} // namespace Harnwick
