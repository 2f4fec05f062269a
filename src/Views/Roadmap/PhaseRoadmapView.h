#pragma once

#include "Platform/UI/View.h"

#include <functional>
#include <vector>

namespace Harnwick {

struct ProductFeature;
enum class ProductPhase;

/// Opens, for "Try in this build", the place where this build has the feature; nothing where it has no place of its
/// own, such as the store or the logs.
using FeatureOpener = std::function<void(const ProductFeature&)>;

/// The totals by status, then every phase with its features, each leading to its detail, and a link to the
/// phase's hub; then `releaseChecks`, the screens of release readiness that have no entry elsewhere.
UI::View PhaseRoadmapView(std::vector<UI::View> releaseChecks = {}, FeatureOpener = {});
/// One phase's summary and its features, each leading to its try-it screen.
UI::View ProductBuildoutHubView(ProductPhase, FeatureOpener = {});
/// A feature's banner, its references and next steps, and a check with the feature gate, which opens the feature
/// when it may run.
UI::View PhaseFeatureTryView(const ProductFeature&, FeatureOpener = {});
UI::View PhaseFeatureDetailView(const ProductFeature&);
/// The detail of the feature, or a notice that no feature has this id.
UI::View PhaseScaffoldScreen(std::string_view featureID);

} // namespace Harnwick
