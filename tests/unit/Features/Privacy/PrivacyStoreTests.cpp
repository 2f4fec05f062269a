#include "Core/Page/PageContent.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/InjectionLogStore.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Privacy/PhishingHeuristics.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/RewritePolicy.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Platform/Base/Containers.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Capture = PermissionManager::Capture;
using enum PermissionManager::Decision;
using enum PermissionChoice;

class Privacy : public testing::Test {
protected:
    UserDefaults defaults;
    SettingsStore settings{defaults};
};

TEST_F(Privacy, CountsTheRewritesThatTheSettingsAllowAcrossLaunches) {
    settings.stripTrackingParameters.set(false);
    const URL wrapper("https://www.google.com/url?q=http://a.example/?fbclid=1");
    for (int launch = 0; launch < 2; ++launch)
        PrivacyStats(defaults).count(PrivacyNavigation::sanitize(wrapper, rewritePolicy(settings)));
    EXPECT_EQ(defaults.value("hwkx.privacyStats.v1"), R"({"httpsUpgrades": 2, "redirectsDebounced": 2})"_json);

    PrivacyStats stats(defaults);
    stats.reset();
    EXPECT_EQ(stats.value(PrivacyCounter::httpsUpgrades), 0);
    EXPECT_TRUE(defaults.value("hwkx.privacyStats.v1").is_null());
}

TEST_F(Privacy, StoredCountsAreTakenWholeOrNotAtAllAndNeverOverflow) {
    defaults.set("hwkx.privacyStats.v1", R"({"httpsUpgrades": 2, "sitesForgotten": 1.5})"_json);
    PrivacyStats stats(defaults);
    EXPECT_EQ(stats.value(PrivacyCounter::httpsUpgrades), 0);

    stats.increment(PrivacyCounter::httpsUpgrades, INT64_MAX);
    stats.increment(PrivacyCounter::httpsUpgrades);
    EXPECT_EQ(stats.value(PrivacyCounter::httpsUpgrades), INT64_MAX);
}

TEST_F(Privacy, ShieldsHoldForAWholeSiteAndOnlyExceptionsAreStored) {
    SiteSettingsStore sites(defaults);
    sites.update("WWW.example.org.", [](auto& site) { site.blockScripts = true; });
    sites.update("8.8.4.4", [](auto& site) { site.shieldsDown = true; });
    sites.update(" ", [](auto& site) { site.shieldsDown = true; });
    EXPECT_TRUE(SiteSettingsStore(defaults).settings("mail.example.org").blockScripts);
    EXPECT_TRUE(sites.settings("1.2.4.4").isDefault());

    sites.update("8.8.4.4", [](auto& site) { site.shieldsDown = false; });
    JSON stored = R"({"example.org": {"shieldsDown": false, "blockScripts": true, "forgetOnClose": false}})"_json;
    EXPECT_EQ(defaults.value("hwkx.siteShields.v1"), stored);

    stored["other.example"] = {{"shieldsDown", true}};
    defaults.set("hwkx.siteShields.v1", stored);
    EXPECT_THAT(SiteSettingsStore(defaults).sites(), IsEmpty());
}

TEST_F(Privacy, AnEntryStoredForAWholeSuffixKeepsItsHostsUntilTheirOwnersHaveTheirs) {
    const auto entry = [](bool shieldsDown, bool blockScripts) {
        return JSON{{"shieldsDown", shieldsDown}, {"blockScripts", blockScripts}, {"forgetOnClose", false}};
    };
    // As stored when the last two labels made a site, and when "w.x.co.zz" had an entry of its own.
    defaults.set(
        "hwkx.siteShields.v1",
        JSON{{"github.io", entry(true, false)}, {"co.zz", entry(false, true)}, {"x.co.zz", entry(true, false)}});
    SiteSettingsStore sites(defaults);
    EXPECT_EQ(sites.entryName("alice.github.io"), "github.io");
    EXPECT_TRUE(sites.settings("alice.github.io").shieldsDown);
    EXPECT_EQ(sites.settings("w.x.co.zz"), (SiteShieldSettings{.shieldsDown = true}));
    EXPECT_EQ(sites.settings("co.zz"), (SiteShieldSettings{.blockScripts = true}));

    // A change on such a host is made where it was made before: turned back on, protection holds for it again.
    sites.update("alice.github.io", [](auto& site) { site.shieldsDown = false; });
    EXPECT_FALSE(sites.sites().contains("github.io"));
    EXPECT_TRUE(sites.settings("alice.github.io").isDefault());

    // Once the old entry has gone, each owner under the suffix has a site of its own.
    sites.update("alice.github.io", [](auto& site) { site.blockScripts = true; });
    EXPECT_TRUE(sites.settings("www.alice.github.io").blockScripts);
    EXPECT_TRUE(sites.settings("mallory.github.io").isDefault());
    EXPECT_TRUE(sites.settings("github.io").isDefault());
    // And a site's own entry stands before one that is later made for the whole suffix.
    sites.update("github.io", [](auto& site) { site.shieldsDown = true; });
    EXPECT_EQ(sites.settings("alice.github.io"), (SiteShieldSettings{.blockScripts = true}));
    // That one was made for the suffix's own host, and speaks for no other owner, now or after a restart.
    EXPECT_TRUE(sites.settings("github.io").shieldsDown);
    EXPECT_TRUE(sites.settings("mallory.github.io").isDefault());
    EXPECT_TRUE(SiteSettingsStore(defaults).settings("mallory.github.io").isDefault());
    // While an entry of the former reckoning that nothing has changed still speaks for its hosts after one.
    EXPECT_EQ(SiteSettingsStore(defaults).settings("w.x.co.zz"), (SiteShieldSettings{.shieldsDown = true}));
}

TEST_F(Privacy, ClosingThePrivateSessionChangesOnlyPrivateSeeds) {
    FingerprintProtection protection(settings);
    const std::string normal = protection.seed("a.example.org", false);
    const std::string hidden = protection.seed("a.example.org", true);
    EXPECT_THAT(normal, testing::MatchesRegex("[0-9a-f]{32}"));
    // Two owners of names under one shared domain are two sites.
    EXPECT_EQ(protection.seed("www.alice.github.io", false), protection.seed("alice.github.io", false));
    EXPECT_NE(protection.seed("mallory.github.io", false), protection.seed("alice.github.io", false));

    protection.rotate(true);
    EXPECT_EQ(protection.seed("B.example.org", false), normal);
    EXPECT_NE(protection.seed("a.example.org", true), hidden);
    protection.rotate(false);
    EXPECT_NE(protection.seed("a.example.org", false), normal);
    EXPECT_EQ(protection.generation(), 2);

    settings.fingerprintProtection.set(false);
    EXPECT_FALSE(protection.userScript("a.example.org", false));
}

TEST_F(Privacy, WindowsAddToOneDailyCountThatEndsAtMidnight) {
    Date now = Date::fromUnixTime(1'700'000'000);
    PrivacyManager first(settings, defaults, [&] { return now; });
    PrivacyManager second(settings, defaults, [&] { return now; });
    first.recordInference(InferenceLocation::onDevice, 3, 500);
    second.recordInference(InferenceLocation::linkedMac, 7, 1200);
    first.recordInference(InferenceLocation::demo, 1, 0);
    EXPECT_EQ(second.usageToday(), (AIUsage{2, 1, 4, 1200}));

    now = now + 25h;
    EXPECT_EQ(first.usageToday(), AIUsage{});
    first.recordInference(InferenceLocation::cloud, 1, 10);
    EXPECT_EQ(second.usageToday(), (AIUsage{0, 1, 0, 10}));
}

TEST_F(Privacy, RequestsLeaveTheDeviceOnlyWhereTheUserAllows) {
    using enum InferenceLocation;
    PrivacyManager privacy(settings, defaults);
    const auto allowed = [&] {
        return filtered(std::vector{onDevice, privateNetwork, linkedMac, cloud}, [&](InferenceLocation location) {
            try {
                privacy.authorizeCloudIfNeeded(location);
                return true;
            } catch (const HarnwickError& error) {
                EXPECT_EQ(error, HarnwickError::cloudNotAuthorized());
                return false;
            }
        });
    };

    privacy.grantSessionCloudAuthorization();
    EXPECT_THAT(allowed(), ElementsAre(onDevice));
    settings.cloudPolicy.set(CloudAIPolicy::askEveryTime);
    EXPECT_THAT(allowed(), ElementsAre(onDevice, cloud));
    settings.cloudBaseURL.set("https://elsewhere.example");
    settings.computerLinkEnabled.set(true);
    EXPECT_THAT(allowed(), ElementsAre(onDevice, linkedMac));
    privacy.grantSessionCloudAuthorization();
    privacy.revokeSessionCloudAuthorization();
    settings.executionMode.set(AIExecutionMode::privateNetwork);
    EXPECT_THAT(allowed(), ElementsAre(onDevice, privateNetwork, linkedMac));
}

TEST_F(Privacy, NothingPrivateMayBeKept) {
    const PrivacyManager privacy(settings, defaults);
    for (auto* setting : {&settings.saveHistory, &settings.saveAIChats, &settings.allowMemory, &settings.indexHistory,
                          &settings.storeEmbeddings})
        setting->set(true);
    for (const auto may : {&PrivacyManager::canIndex, &PrivacyManager::canPersistChats,
                           &PrivacyManager::canPersistHistory, &PrivacyManager::canUpdateMemory}) {
        EXPECT_TRUE((privacy.*may)(false));
        EXPECT_FALSE((privacy.*may)(true));
    }
    settings.storeEmbeddings.set(false);
    EXPECT_FALSE(privacy.canIndex(false));
}

TEST(NetworkTransparencyLog, ListsTheNewestAndNothingPrivate) {
    RecordStore store;
    NetworkTransparencyLog log(store);
    for (int number = 1; number <= 250; ++number)
        log.record({.destination = std::to_string(number)});
    log.record({.destination = "secret", .isPrivate = true});

    const auto recent = log.recent();
    ASSERT_EQ(recent.size(), 200u);
    EXPECT_EQ(recent.front().destination, "250");
    EXPECT_EQ(store.table<NetworkEvent>().count(), 250u);
    log.clear();
    EXPECT_THAT(log.recent(), IsEmpty());
}

TEST(InjectionLogStore, ListsOnlyItsOwnEntries) {
    RecordStore store;
    InjectionLogStore log(store);
    log.record({"jailbreak", "exfiltrate"}, URL("https://a.example/p"));
    log.record({}, URL("https://b.example/"));
    log.record({"you are now"}, std::nullopt);
    store.table<AgentAuditEvent>().insert({.action = "click"});
    EXPECT_THAT(mapped(log.recent(50), &AgentAuditEvent::detail),
                ElementsAre("you are now @ unknown", "jailbreak, exfiltrate @ https://a.example/p"));
}

class Permissions : public Privacy {
protected:
    void choose(PermissionChoice camera, PermissionChoice microphone) {
        permissions.update(permissions.all().at(0), [&](PermissionRecord& record) {
            record.camera = record.location = record.aiInteract = camera;
            record.microphone = microphone;
        });
    }

    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    PermissionManager permissions{store, settings};
};

TEST_F(Permissions, CameraAndMicrophoneTogetherNeedBoth) {
    EXPECT_EQ(permissions.decision(Capture::camera, "a.example", false), prompt);
    const std::tuple<PermissionChoice, PermissionChoice, PermissionManager::Decision> rows[] = {
        {allow, allow, grant}, {allow, ask, prompt}, {ask, allow, prompt}, {allow, never, deny}, {never, ask, deny}};
    for (const auto& [camera, microphone, expected] : rows) {
        choose(camera, microphone);
        EXPECT_EQ(permissions.decision(Capture::cameraAndMicrophone, "a.example", false), expected);
    }
}

TEST_F(Permissions, OnlyRefusalsCarryIntoPrivateTabs) {
    const URL page("https://a.example/page");
    EXPECT_FALSE(permissions.aiMayInteract(page, false));
    choose(allow, never);
    EXPECT_EQ(permissions.geolocationDecision("a.example", false), grant);
    EXPECT_EQ(permissions.decision(Capture::other, "a.example", false), prompt);
    EXPECT_TRUE(permissions.aiMayInteract(page, false));

    EXPECT_EQ(permissions.decision(Capture::camera, "a.example", true), prompt);
    EXPECT_EQ(permissions.decision(Capture::microphone, "a.example", true), deny);
    EXPECT_FALSE(permissions.aiMayInteract(page, true));
    EXPECT_TRUE(permissions.aiMayRead(URL("https://secret.example/"), true));

    settings.denyWebsitePermissions.set(true);
    EXPECT_EQ(permissions.decision(Capture::camera, "a.example", false), deny);
    EXPECT_EQ(permissions.geolocationDecision("new.example", false), deny);
    EXPECT_EQ(permissions.all().size(), 1u);
}

TEST_F(Permissions, EachHostGetsOneRecordAndSensitiveSitesAreNotRead) {
    EXPECT_FALSE(permissions.aiMayRead(URL("https://bank10.example/"), false));
    EXPECT_FALSE(permissions.aiMayRead(URL("http://BANK9.example/a"), false));
    for (const auto* host : {"bank9.example", "www.bank9.example", "::1", "not a host"})
        permissions.geolocationDecision(host, false);
    EXPECT_THAT(mapped(permissions.all(), &PermissionRecord::host),
                ElementsAre("::1", "about:blank", "bank9.example", "bank10.example", "www.bank9.example"));
}

TEST_F(Permissions, RecordsThatCannotBeReadRefuseEverything) {
    Database(folder.path() / "store").execute("DROP TABLE PermissionRecord");
    EXPECT_EQ(permissions.decision(Capture::camera, "a.example", false), deny);
    EXPECT_FALSE(permissions.aiMayRead(URL("https://a.example/"), false));
}

TEST(PhishingHeuristics, JudgesTheAddress) {
    const auto titles = [](std::string_view address) {
        return mapped(PhishingHeuristics::analyze(URL(address), nullptr), &PhishingFinding::title);
    };
    EXPECT_THAT(titles("https://bank0.example/a--b@c"), IsEmpty());
    EXPECT_THAT(titles("https://аррӏе.example/"), ElementsAre("Lookalike domain"));
    EXPECT_THAT(titles("http://a.example@paypal-bank0.example/"),
                ElementsAre("Unencrypted form page", "Lookalike domain", "Unusual hostname"));
}

TEST(PhishingHeuristics, NamesEachLoginLinkThatLeavesTheHost) {
    const PageContent page{.url = URL("http://a.example/"),
                           .links = {{"Log in", URL("https://A.example/login")},
                                     {"Login help", URL("https://b.example/")},
                                     {" Sign in to your bank\n", URL("https://id.a.example/")},
                                     {"SECURE LOGIN.", URL("javascript:go()")}},
                           .readerText = "Enter your PASSWORD"};
    EXPECT_THAT(mapped(PhishingHeuristics::analyze(page.url, &page), &PhishingFinding::detail),
                ElementsAre(testing::StartsWith("This page uses HTTP."),
                            "A control labeled “ Sign in to your bank\n” goes to id.a.example, not a.example.",
                            "A control labeled “SECURE LOGIN.” goes to javascript:go(), not a.example."));
}

} // namespace
} // namespace Harnwick
