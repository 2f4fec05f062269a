#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

struct FactCheckState {
    Binding<std::string> message = makeState<std::string>();
    Binding<std::vector<ClaimAssessment>> assessments = makeState<std::vector<ClaimAssessment>>();
    Binding<bool> searchWeb = makeState<bool>(false);
};

/// The selected tab's page as last read; no page is read afresh for it.
Task<> run(AppEnvironment& env, FactCheckState state) {
    const auto tab = env.tabs.selectedTab();
    auto page = PageContent::empty(URL("about:blank"), "None");
    if (tab && *tab->extractedContent)
        page = **tab->extractedContent;
    const bool isPrivate = *env.tabs.isPrivateWindow || (tab && tab->isPrivate);
    const bool hasSentences = FactCheckService::hasSentences(page);
    auto found = co_await env.research.factCheck.assess(std::move(page), state.searchWeb.get(), isPrivate);
    const bool none = found.empty();
    state.assessments.set(std::move(found));
    // A page whose sentences are all too short or too long to be claims says so.
    const auto why = hasSentences
                         ? tr("None of the sentences on this page is 41 to 219 characters long, as a claim must be.")
                         : std::string("No claim-like sentences were found on this page.");
    state.message.set(none ? why : "");
}

View assessmentRow(const ClaimAssessment& assessment) {
    return VStack(4, {Label(assessment.label).style("caption heading"), Label(assessment.claim, {.isSelectable = true}),
                      Footnote(assessment.evidence, {.isSelectable = true})})
        .margin(8, 12);
}

} // namespace

View FactCheckView(AppEnvironment& env) {
    const FactCheckState state;
    const auto rows = ForEach(state.assessments, [](const ClaimAssessment& each) { return assessmentRow(each); });
    return Form("Fact Check",
                {Section("", {FeatureStatusBanner("p2.factcheck")}),
                 Section("",
                         {Toggle("Search DuckDuckGo HTML for corroboration", state.searchWeb),
                          ButtonRow("Assess claims on this page",
                                    [&env, state] { env.research.tasks.spawn(run(env, state)); })},
                         "Unsupported claims stay Unverified. Only pages this app retrieved may be cited. This is not "
                         "a truth oracle."),
                 Section("", {rows}).visible([state] { return !state.assessments.get().empty(); }),
                 Label(state.message).margin(0, 12).visible([state] { return !state.message.get().empty(); })});
}

} // namespace Harnwick
