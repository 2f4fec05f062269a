#include "Views/Roadmap/FeatureStatusBanner.h"

#include "Features/Roadmap/FeatureCatalog.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

View FeatureStatusBanner(std::string_view featureID) {
    const auto* feature = FeatureCatalog::feature(featureID);
    if (!feature)
        return {};
    const bool isScaffolded = feature->status == FeatureStatus::scaffolded;
    const std::string note =
        isScaffolded ? "This screen compiles so later work has a home. It is not enabled in this build." : "";
    return VStack(6, {Footnote(feature->summary), isScaffolded ? Footnote(note) : View()})
        .align(Align::fill, Align::start)
        .spokenAs(isScaffolded ? feature->summary + " " + note : feature->summary);
}

} // namespace Harnwick
