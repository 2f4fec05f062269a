#include "Features/AppInformation/AppStorePackageService.h"
#include "Features/AppInformation/LegalCopyService.h"
#include "Features/AppInformation/LocalizationService.h"
#include "Features/AppInformation/SchemaMigrationService.h"
#include "Features/AppInformation/WhatsNewService.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Text/Localization.h"
#include "support/TestSupport.h"

#include <clocale>
#include <map>
#include <set>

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
}

TEST(LocalizationService, IsReadyWithTheSpanishCatalogAlone) {
    EXPECT_FALSE(LocalizationService(bundleWith({})).catalogReady());
    const auto catalogs = [](std::set<std::string, std::less<>> languages) {
        return AppBundle{.hasCatalog = [languages](std::string_view language) { return languages.contains(language); }};
    };
    const auto english = catalogs({"en"});
    EXPECT_FALSE(LocalizationService(english).catalogReady());
    const auto spanish = catalogs({"es"});
    EXPECT_TRUE(LocalizationService(spanish).catalogReady());
}

/// Switches the process to `locale`, with `languages` ahead of it as a desktop's language list puts them.
void useLocale(const char* locale, const char* languages = nullptr) {
    if (languages)
        setenv("LANGUAGE", languages, 1);
    else
        unsetenv("LANGUAGE");
    // Through another locale, so that the translations looked up before are looked up again.
    setlocale(LC_ALL, "C");
    ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale << " is not installed (scripts/install-packages test)";
}

TEST(LocalizationService, GivesEachKeyInTheLocalesLanguageAndTheKeyWhereItHasNone) {
    Localization::bindCatalogs(Directories::locales());
    ScopeExit restore([] { useLocale("C.UTF-8"); });
    useLocale("es_ES.UTF-8");
    EXPECT_EQ(LocalizationService::spanishSend(), "Enviar");
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"Send", "Enviar"},
             {"Source {} — {}", "Fuente {} — {}"},
             {"A text that no catalog holds", "A text that no catalog holds"},
             {"send", "send"},
             // The empty key is where a catalog keeps its header.
             {"", ""},
         })
        EXPECT_EQ(LocalizationService::string(key), text) << key;

    // One English text that means two things is told apart by its context.
    EXPECT_EQ(tr(Context{"command"}, "Bookmark"), "Añadir a marcadores");
    EXPECT_EQ(tr("Bookmark"), "Marcador");
    EXPECT_EQ(tr(Context{"command"}, "A text that no catalog holds"), "A text that no catalog holds");
    // A translation's places are filled as the key's would be.
    EXPECT_EQ(tr("Close {}", "Hoy"), "Cerrar Hoy");

    // The English catalog gives the ids their texts, and English keys stay as they are.
    useLocale("es_ES.UTF-8", "en");
    EXPECT_EQ(LocalizationService::string("assistant.send"), "Send");
    EXPECT_EQ(LocalizationService::string("Send"), "Send");
    // Without a language, as under the C locale, every key is its own text.
    useLocale("C.UTF-8");
    EXPECT_EQ(LocalizationService::string("Send"), "Send");
    EXPECT_EQ(LocalizationService::string("Ask about this page"), "Ask about this page");
    EXPECT_EQ(tr(Context{"command"}, "Bookmark"), "Bookmark");
}

TEST(AppInformation, TheProgramShipsEveryTextItsScreensRead) {
    const auto& bundle = AppBundle::main();
    for (const auto* path :
         {"WhatsNew.md", "Legal/PrivacyPolicy.md", "Legal/Terms.md", "Licenses.md", "AppStoreReviewNotes.md"})
        EXPECT_TRUE(bundle.resource(path).has_value()) << path;
    EXPECT_FALSE(bundle.resource("Legal/Licenses.md").has_value());
    EXPECT_TRUE(bundle.supportsMultipleWindows);
    Localization::bindCatalogs(Directories::locales());
    EXPECT_TRUE(LocalizationService().catalogReady());
}

TEST(SchemaMigrationService, TheCurrentSchemaIsPastTwoAndHoldsTheShareInbox) {
    const SchemaMigrationService schema;
    EXPECT_GE(schema.currentVersion()[0], 2);
    EXPECT_NO_THROW(schema.migrateToV2());
    EXPECT_TRUE(schema.includesShareInbox());
}

} // namespace
} // namespace Harnwick
