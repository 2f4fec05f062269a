#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

struct ProductFeature;

/// The totals by status, then every phase with its features, each leading to its detail.
UI::View PhaseRoadmapView();
UI::View PhaseFeatureDetailView(const ProductFeature&);
/// The detail of the feature, or a notice that no feature has this id.
UI::View PhaseScaffoldScreen(std::string_view featureID);

} // namespace Harnwick
