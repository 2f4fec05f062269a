#include "Features/AppInformation/AppStorePackageService.h"
#include "Features/AppInformation/LegalCopyService.h"
#include "Features/AppInformation/LocalizationService.h"
#include "Features/AppInformation/SchemaMigrationService.h"
#include "Features/AppInformation/WhatsNewService.h"
#include "support/TestSupport.h"

#include <map>

namespace Harnwick {
namespace {

AppBundle bundleWith(std::map<std::string, std::string> files, std::optional<std::string> version = std::nullopt) {
    return {.shortVersion = std::move(version), .resource = [files = std::move(files)](std::string_view path) {
                const auto found = files.find(std::string(path));
                return found == files.end() ? std::nullopt : std::optional(found->second);
            }};
}

TEST(WhatsNewService, ShowsUntilThisVersionIsPutAwayAndAgainForAnyOther) {
    UserDefaults defaults;
    const auto bundle = bundleWith({}, "2.1");
    WhatsNewService whatsNew(defaults, bundle);
    EXPECT_TRUE(whatsNew.shouldPresent());
    whatsNew.markSeen();
    EXPECT_FALSE(whatsNew.shouldPresent());
    EXPECT_EQ(defaults.get<std::string>("hwkx.lastSeenWhatsNew"), "2.1");
    // An older version counts as another one.
    defaults.set("hwkx.lastSeenWhatsNew", "2.0");
    EXPECT_TRUE(whatsNew.shouldPresent());
    EXPECT_EQ(whatsNew.notes("2.1"),
              "What’s New in 2.1\n\nLocal-first browser with on-device AI. Default remains Never "
              "Use Cloud. Private Mode is not anonymity.");

    const auto unversioned = bundleWith({{"WhatsNew.md", "# Notes"}});
    const WhatsNewService shipped(defaults, unversioned);
    EXPECT_EQ(shipped.currentVersion(), "1.0.0");
    EXPECT_EQ(shipped.notes("1.0.0"), "# Notes");
}

TEST(AppInformation, ReadsEachTextFromItsPlaceInOrderAndFallsBackToItsSentence) {
    const auto both = bundleWith({{"Legal/PrivacyPolicy.md", "legal policy"},
                                  {"PrivacyPolicy.md", "top policy"},
                                  {"AppStoreReviewNotes.md", "top notes"},
                                  {"Legal/AppStoreReviewNotes.md", "legal notes"},
                                  {"Legal/Licenses.md", "licences in the wrong place"}});
    EXPECT_EQ(LegalCopyService(both).privacyPolicy(), "legal policy");
    EXPECT_EQ(AppStorePackageService(both).reviewNotes(), "top notes");
    EXPECT_EQ(LegalCopyService(both).licensesPage(), "License file missing.");
    EXPECT_EQ(LegalCopyService(both).termsOfUse(), "Terms of Use missing from the bundle.");
    EXPECT_EQ(LegalCopyService(both).termsOfUsePage(), "Terms of Use are missing from the bundle.");

    const auto empty = bundleWith({});
    EXPECT_EQ(LegalCopyService(empty).privacyPolicy(), "Privacy policy missing from the bundle.");
    EXPECT_EQ(LegalCopyService(empty).privacyPolicyPage(), "Privacy policy is missing from the bundle.");
    EXPECT_EQ(AppStorePackageService(empty).reviewNotes(),
              "Review notes\nThe app is a WebKitGTK browser with on-device AI. There is no account. Default AI "
              "policy is Never Use Cloud. Private Mode is not anonymity.");
    EXPECT_FALSE(LocalizationService(empty).catalogReady());
    EXPECT_TRUE(LocalizationService(bundleWith({{"es.lproj", ""}})).catalogReady());
}

TEST(AppInformation, TheProgramShipsEveryTextItsScreensRead) {
    const auto& bundle = AppBundle::main();
    for (const auto* path :
         {"WhatsNew.md", "Legal/PrivacyPolicy.md", "Legal/Terms.md", "Licenses.md", "AppStoreReviewNotes.md"})
        EXPECT_TRUE(bundle.resource(path).has_value()) << path;
    EXPECT_FALSE(bundle.resource("Legal/Licenses.md").has_value());
    EXPECT_TRUE(bundle.supportsMultipleWindows);
}

TEST(SchemaMigrationService, TheCurrentSchemaIsPastTwoAndHoldsTheShareInbox) {
    const SchemaMigrationService schema;
    EXPECT_GE(schema.currentVersion()[0], 2);
    EXPECT_NO_THROW(schema.migrateToV2());
    EXPECT_TRUE(schema.includesShareInbox());
}

} // namespace
} // namespace Harnwick
