#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Sync/SyncViews.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

View SecondaryNote(std::string text) {
    return Footnote(std::move(text)).margin(0, 12);
}

std::string yesOrNo(bool value) {
    return value ? "Yes" : "No";
}

Children lines(const std::vector<std::string>& texts) {
    std::vector<View> rows;
    for (const auto& text : texts)
        rows.push_back(Label(text).margin(10, 12));
    return {std::move(rows)};
}

} // namespace

View PerformanceBudgetView(AppEnvironment& env) {
    // The cap that the tabs keep, which a memory warning lowers for good, and not the budget's own of the moment.
    const auto liveViews = [&env] {
        return std::ranges::count_if(env.tabs.tabs(), [&env](const auto& tab) { return env.tabs.view(*tab); });
    };
    return Form(
        "Performance",
        {Section("", {FeatureStatusBanner("p6.performance")}),
         Section("", {Value("Live web view cap", [&env] { return std::to_string(*env.tabs.liveWebViewCap); }),
                      Value("Live now", [liveViews] { return std::to_string(liveViews()); }),
                      Value("Memory pressure",
                            [&env] {
                                return env.performance.isUnderMemoryPressure() ? "Tabs frozen, AI shortened" : "Normal";
                            })}),
         SecondaryNote("Inactive unpinned tabs sleep when the cap is exceeded (6 live views, 2 under memory pressure). "
                       "Stop cancels inference immediately. Generation is capped at 2,048 tokens so the browser does "
                       "not run out of memory.")});
}

View MultiWindowStatusView(AppEnvironment& env) {
    const auto& windows = env.information.windows;
    return Form("Windows",
                {Section("", {FeatureStatusBanner("p6.multiWindow")}),
                 Section("", {Value("Multiple scenes", windows.supportsMultipleScenes() ? "Enabled" : "Off")}),
                 SecondaryNote(std::string(MultiWindowService::note))});
}

View LocalizationStatusView(AppEnvironment& env) {
    const auto& localization = env.information.localization;
    return Form(
        "Localization",
        {Section("", {FeatureStatusBanner("p6.localization")}),
         Section("", {Value("Catalog ready", yesOrNo(localization.catalogReady()))}),
         Section("", lines(localization.supportedLanguageCodes())),
         SecondaryNote("English is the source language. Spanish is included for chrome keys such as Send. Additional "
                       "locales can be added in the message catalogs without hard-coding copy.")});
}

View AccessibilityAuditView(AppEnvironment& env) {
    std::vector<View> rows;
    for (const auto& check : env.information.accessibility.checks()) {
        const auto title =
            HStack(8, {Label(check.title), Icon(check.passed ? Symbol("checkmark.circle.fill") : Symbol("xmark.circle"))
                                               .style(check.passed ? "success" : "error")});
        rows.push_back(
            VStack(4, {title, Footnote(check.detail)})
                .margin(10, 12)
                .spokenAs(fmt::format("{}. {}. {}", check.title, check.passed ? "Passed" : "Failed", check.detail)));
    }
    return Form("Accessibility", {Section("", {FeatureStatusBanner("p6.a11yPass")}), Section("", {std::move(rows)}),
                                  Section("", {Toggle("Prefer reduced motion", env.settings.reduceMotionOverride)})});
}

View AppStorePackageView(AppEnvironment& env) {
    const auto& store = env.information.appStore;
    return Form("App Store",
                {Section("", {FeatureStatusBanner("p6.appStore")}),
                 Section("Privacy claims", lines(store.privacyClaims())),
                 Section("Screenshots", lines(store.screenshotChecklist())),
                 Section("Binary", {Footnote(store.binaryBudgetNote()).margin(10, 12)}),
                 Section("Review notes", {Footnote(store.reviewNotes(), {.isSelectable = true}).margin(10, 12)})});
}

View SchemaMigrationView(AppEnvironment& env) {
    const auto& schema = env.information.schema;
    const auto [major, minor, patch] = schema.currentVersion();
    const auto message = makeState<std::string>();
    const auto verify = [&schema, message] {
        try {
            schema.migrateToV2();
            message.set("Schema v2 is registered. Cloud sync stays off.");
        } catch (const std::exception& error) {
            message.set(error.what());
        }
    };
    return Form("Schema", {Section("", {FeatureStatusBanner("p6.schemaV2")}),
                           Section("", {Value("Current", fmt::format("{}.{}.{}", major, minor, patch)),
                                        Value("Share inbox model", yesOrNo(schema.includesShareInbox())),
                                        ButtonRow("Verify v2 migration plan", verify)}),
                           Footnote(message).margin(0, 12)});
}

View MacOSLaterView(AppEnvironment& env) {
    const auto& macos = env.information.macos;
    return Form(
        "macOS",
        {Section("", {FeatureStatusBanner("p6.macos")}),
         Section("", {Value("Available in this scheme", yesOrNo(macos.isAvailable()))}),
         SecondaryNote(std::string(MacOSTargetStub::note)),
         Section("", {Value("Sync format", fmt::format("v{}", macos.syncFormatVersion)),
                      Value("Reserved container id", std::string(macos.reservedCloudKitContainer))}),
         Section("", {Link("Encrypted backup (a file you save)", [&env] { return EncryptedBackupView(env); })}),
         SecondaryNote("Use a passphrase-protected Encrypted Backup to move supported data between your computers. "
                       "Use Library Sync for an encrypted, manual bookmark and note merge through a folder you "
                       "choose.")});
}

} // namespace Harnwick
