#pragma once

#include "Platform/UI/View.h"

#include <vector>

namespace Harnwick {

struct ProductFeature;
enum class ProductPhase;

/// The totals by status, then every phase with its features, each leading to its detail, and a link to the
/// phase's hub; then `releaseChecks`, the screens of release readiness that have no entry elsewhere.
UI::View PhaseRoadmapView(std::vector<UI::View> releaseChecks = {});
/// One phase's summary and its features, each leading to its try-it screen.
UI::View ProductBuildoutHubView(ProductPhase);
/// A feature's banner, its references and next steps, and a check with the feature gate; it starts nothing.
UI::View PhaseFeatureTryView(const ProductFeature&);
UI::View PhaseFeatureDetailView(const ProductFeature&);
/// The detail of the feature, or a notice that no feature has this id.
UI::View PhaseScaffoldScreen(std::string_view featureID);

} // namespace Harnwick
