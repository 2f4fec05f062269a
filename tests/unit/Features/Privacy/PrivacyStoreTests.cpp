#include "Core/Page/PageContent.h"
#include "Features/Privacy/PhishingHeuristics.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Platform/Base/Containers.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Privacy : public testing::Test {
protected:
    UserDefaults defaults;
};

TEST_F(Privacy, CountsTheRewritesAcrossLaunches) {
    const URL wrapper("https://www.google.com/url?q=http://a.example/?fbclid=1");
    for (int launch = 0; launch < 2; ++launch)
        PrivacyStats(defaults).count(PrivacyNavigation::sanitize(wrapper, {.stripTracking = false}));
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
