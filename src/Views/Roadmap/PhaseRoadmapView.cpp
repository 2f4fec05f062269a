#include "Views/Roadmap/PhaseRoadmapView.h"

#include "Features/Roadmap/FeatureCatalog.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Symbol symbolOf(FeatureStatus status) {
    switch (status) {
    case FeatureStatus::shipped: return Symbol("checkmark.circle.fill");
    case FeatureStatus::partial: return Symbol("circle.lefthalf.filled");
    case FeatureStatus::scaffolded: return Symbol("circle.dashed");
    }
    return {};
}

/// The phase's summary stands above its list rather than in it: a list that Tab enters at a row of text that takes no
/// focus is passed over whole. Each phase's list is one stop of Tab, which the arrows go through.
View PhaseSection(ProductPhase phase, const FeatureOpener& open) {
    std::vector<View> rows;
    for (const auto& feature : FeatureCatalog::features(phase)) {
        const auto spoken = fmt::format("{}, {}, {}", feature.title, titleOf(feature.status), shortTitleOf(phase));
        rows.push_back(Link(feature.title, [feature] { return PhaseFeatureDetailView(feature); },
                            {.symbol = symbolOf(feature.status)})
                           .spokenAs(spoken));
    }
    rows.push_back(
        Link("Hub of " + shortTitleOf(phase), [phase, open] { return ProductBuildoutHubView(phase, open); }));
    return VStack(0,
                  {Heading(std::string(titleOf(phase))).margin({.bottom = 4}),
                   Footnote(std::string(summaryOf(phase))).margin({.bottom = 10}), ListSection("", {std::move(rows)})});
}

} // namespace

View ProductBuildoutHubView(ProductPhase phase, FeatureOpener open) {
    const auto features = FeatureCatalog::features(phase);
    const bool hasScaffolded =
        std::ranges::any_of(features, [](const auto& feature) { return feature.status == FeatureStatus::scaffolded; });
    std::vector<View> rows;
    for (const auto& feature : features) {
        rows.push_back(Link(feature.title, [feature, open] { return PhaseFeatureTryView(feature, open); },
                            {.symbol = symbolOf(feature.status)})
                           .spokenAs(fmt::format("{}, {}", feature.title, titleOf(feature.status))));
    }
    return Form(shortTitleOf(phase),
                {Section("", {Footnote(std::string(summaryOf(phase))),
                              hasScaffolded ? Footnote("These screens compile so later work has a home. Scaffolded "
                                                       "features throw and never claim to work.")
                                            : View()}),
                 ListSection("", {std::move(rows)})});
}

View PhaseFeatureTryView(const ProductFeature& feature, FeatureOpener open) {
    const auto message = makeState<std::string>();
    std::vector<View> steps;
    for (const auto& step : feature.nextWork)
        steps.push_back(Label(step).margin(10, 12));
    const auto tryIt = [feature, message, open = std::move(open)] {
        try {
            FeatureGate::require(feature.id);
        } catch (const std::exception& error) {
            message.set(error.what());
            return;
        }
        message.set("Runnable.");
        if (open)
            open(feature);
    };
    return Form(feature.title,
                {Section(shortTitleOf(feature.phase), {FeatureStatusBanner(feature.id), Value("Spec", feature.spec)}),
                 steps.empty() ? View() : Section("Next implementation steps", {std::move(steps)}),
                 Section("", {ButtonRow("Try in this build", tryIt)}),
                 Footnote(message, {.isSelectable = true}).margin(0, 12)});
}

View PhaseRoadmapView(std::vector<View> releaseChecks, FeatureOpener open) {
    Children sections{Section("", {
                                      Value("Shipped", std::to_string(FeatureCatalog::shippedCount())),
                                      Value("Partial", std::to_string(FeatureCatalog::partialCount())),
                                      Value("Scaffolded", std::to_string(FeatureCatalog::scaffoldedCount())),
                                      Footnote("This is the whole product roadmap, with the status of each feature in "
                                               "this build. There is no VPN in this product."),
                                  })};
    for (const auto phase : allCases<ProductPhase>())
        sections.emplace_back(PhaseSection(phase, open));
    if (!releaseChecks.empty())
        sections.emplace_back(ListSection("Release checks", {std::move(releaseChecks)}));
    return Form("Buildout", std::move(sections));
}

View PhaseFeatureDetailView(const ProductFeature& feature) {
    std::vector<View> steps;
    for (const auto& step : feature.nextWork)
        steps.push_back(Label(step));
    return Form(feature.title,
                {Section(shortTitleOf(feature.phase), {Value("Status", std::string(titleOf(feature.status))),
                                                       Value("Spec", feature.spec), Label(feature.summary)}),
                 Section("Next implementation steps", {std::move(steps)}),
                 feature.status == FeatureStatus::scaffolded
                     ? Footnote("This surface is a real type in the app so later work has a home. It does not claim "
                                "to work yet.")
                     : View()});
}

View PhaseScaffoldScreen(std::string_view featureID) {
    if (const auto* feature = FeatureCatalog::feature(featureID))
        return PhaseFeatureDetailView(*feature);
    return EmptyState(Symbol("questionmark.circle"), "Unknown feature", std::string(featureID))
        .title("Unknown feature");
}

} // namespace Harnwick
