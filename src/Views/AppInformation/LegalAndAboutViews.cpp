#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

/// One shipped text, shown as it stands: its Markdown is not rendered.
View Document(std::string title, std::string text) {
    return Form(std::move(title), {Label(std::move(text), {.isSelectable = true}).margin(0, 12)});
}

std::vector<View> legalLinks(AppEnvironment& env) {
    return {Link("Privacy Policy", [&env] { return PrivacyPolicyView(env); }),
            Link("Terms of Use", [&env] { return TermsOfUseView(env); }),
            Link("Licenses", [&env] { return LicensesView(env); })};
}

} // namespace

View PrivacyPolicyView(AppEnvironment& env) {
    return Document("Privacy Policy", env.information.legal.privacyPolicyPage());
}

View TermsOfUseView(AppEnvironment& env) {
    return Document("Terms of Use", env.information.legal.termsOfUsePage());
}

View LicensesView(AppEnvironment& env) {
    return Document("Licenses", env.information.legal.licensesPage());
}

View LegalCopyView(AppEnvironment& env) {
    const auto& legal = env.information.legal;
    std::vector<View> lines;
    for (const auto& line : legal.nutritionLabels())
        lines.push_back(Label(line).margin(10, 12));
    return Form("Legal",
                {Section("", {FeatureStatusBanner("p6.legal")}),
                 Footnote(std::string("Counsel reviewed: ") + (legal.isCounselReviewed() ? "Yes" : "No")).margin(0, 12),
                 Section("", {std::move(lines)}), Section("", {legalLinks(env)})});
}

View AboutView(AppEnvironment& env) {
    const auto& bundle = AppBundle::main();
    const auto version = "Version " + bundle.shortVersion.value_or("—") + " (" + bundle.buildNumber.value_or("—") + ")";
    const std::vector<std::string> limitations = {
        "Browsing data and downloaded models stay on this device.",
        "You can download a local model in Settings → Local Models. AI answers can be wrong; check the original "
        "sources.",
        "Ad and tracker blocking uses WebKit content rules from a built-in host list and optional filter lists such as "
        "uBlock Origin and EasyList, plus hiding ad elements. Some ads, trackers and fingerprinting can still get "
        "through.",
        "Background page or price checks cannot run continuously.",
        "This browser does not save or fill passwords, and stores no raw passwords for the assistant.",
        "The assistant will not bypass CAPTCHAs, paywalls, DRM, or site security.",
        "Private Mode reduces local persistence. It does not make you anonymous.",
    };
    std::vector<View> column{
        Label("Veltrose").style("title-1"),
        Label(version).style("dim-label").identifier("appVersion"),
        Footnote("When reporting an issue, include the app version, your Linux distribution and its version, and the "
                 "steps that led to it. Do not include passwords or private browsing content."),
        Label("A browser that can think with you without requiring the internet to know everything you browse."),
        Heading("Limitations"),
    };
    for (const auto& line : limitations)
        column.push_back(Label(line));
    return Form("About", {VStack(16, {std::move(column)}).margin(0, 12), Section("", {legalLinks(env)})});
}

} // namespace Harnwick
