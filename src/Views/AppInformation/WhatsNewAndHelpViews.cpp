#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Shared/MarkdownText.h"

namespace Harnwick {

using namespace UI;

View WhatsNewView(AppEnvironment& env) {
    auto& whatsNew = env.information.whatsNew;
    const auto putAway = [&env] {
        env.information.whatsNew.markSeen();
        env.showWhatsNew.set(false);
    };
    return Form("What’s New", {Section("", {FeatureStatusBanner("p6.whatsNew")}),
                               MarkdownText(whatsNew.notes(whatsNew.currentVersion())).margin(0, 12)})
        .toolbar({}, {Button("Don’t show for this version", putAway)});
}

View HelpTipsView(AppEnvironment& env) {
    Children sections{Section("", {FeatureStatusBanner("p6.help")})};
    for (const auto& tip : env.information.help.tips())
        sections.emplace_back(Section(tip.title, {Label(tip.body).margin(10, 12)}));
    return Form("Tips", std::move(sections));
}

} // namespace Harnwick
