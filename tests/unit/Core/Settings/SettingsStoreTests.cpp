#include "Core/Settings/SettingsStore.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

TEST(SettingsStore, StartsANewUserWithoutHistoryOrSavedChats) {
    UserDefaults fresh;
    const SettingsStore firstLaunch(fresh);
    UserDefaults used;
    used.set("hwkx.unrelated", true);
    const SettingsStore later(used);

    EXPECT_FALSE(*firstLaunch.saveHistory);
    EXPECT_FALSE(*firstLaunch.saveAIChats);
    EXPECT_EQ(*firstLaunch.selectedPrivacyProfileID, "everyday");
    EXPECT_EQ(fresh.get<bool>("hwkx.history"), false);
    EXPECT_TRUE(*later.saveHistory);
    EXPECT_TRUE(*later.saveAIChats);
    EXPECT_EQ(*later.selectedPrivacyProfileID, "custom");

    // The preset changes nothing else that a key left absent would give.
    auto expected = later.profileSnapshot("", "").controls;
    expected["saveHistory"] = false;
    expected["saveAIChats"] = false;
    EXPECT_EQ(firstLaunch.profileSnapshot("", "").controls, expected);
    EXPECT_EQ(firstLaunch.activePrivacyProfileName(), "Everyday Private");
}

TEST(SettingsStore, ReadsAValueOfTheWrongKindAsTheDefault) {
    UserDefaults defaults;
    const std::vector<std::pair<std::string, JSON>> stored = {
        {"hwkx.history", "yes"},    {"hwkx.appearance", "purple"},
        {"hwkx.agentLevel", 7},     {"hwkx.temp", "warm"},
        {"hwkx.maxTokens", "many"}, {"hwkx.preset.custom", "[not json"},
        {"hwkx.model.default", 3},  {"hwkx.cloud", 3},
    };
    for (const auto& [key, value] : stored)
        defaults.set(key, value);
    const SettingsStore settings(defaults);
    EXPECT_TRUE(*settings.saveHistory);
    EXPECT_EQ(*settings.appearance, AppearanceMode::system);
    EXPECT_EQ(*settings.agentPermissionLevel, AgentPermissionLevel::readOnly);
    EXPECT_EQ(*settings.temperature, 0.4);
    EXPECT_EQ(*settings.maxResponseTokens, 1024);
    EXPECT_THAT(*settings.customPrivacyProfiles, IsEmpty());
    EXPECT_EQ(*settings.defaultModelID, std::nullopt);
    EXPECT_EQ(*settings.cloudPolicy, CloudAIPolicy::never);
}

TEST(SettingsStore, WritesEachChangeAtOnce) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "defaults.json";
    UserDefaults defaults(file);
    SettingsStore settings(defaults);
    settings.agentPermissionLevel.set(AgentPermissionLevel::automation);
    settings.appearance.set(AppearanceMode::oled);
    settings.defaultModelID.set("small");
    settings.temperature.set(0.75);

    const UserDefaults reread(file);
    EXPECT_EQ(reread.get<int>("hwkx.agentLevel"), 3);
    EXPECT_EQ(reread.get<std::string>("hwkx.appearance"), "oled");
    EXPECT_EQ(reread.get<std::string>("hwkx.model.default"), "small");
    UserDefaults rereadAgain(file);
    const SettingsStore later(rereadAgain);
    EXPECT_EQ(*later.agentPermissionLevel, AgentPermissionLevel::automation);
    EXPECT_EQ(*later.temperature, 0.75);

    settings.defaultModelID.set(std::nullopt);
    EXPECT_THAT(UserDefaults(file).keys(), Not(Contains("hwkx.model.default")));
}

TEST(SettingsStore, KeepsNoHistoryOnAFirstStartWhoseFileCannotBeWritten) {
    const TemporaryDirectory folder;
    // A file where its folder should be.
    Files::write(folder.path() / "config", "");
    UserDefaults defaults(folder.path() / "config/defaults.json");
    const SettingsStore settings(defaults);
    EXPECT_FALSE(*settings.saveHistory);
    EXPECT_EQ(*settings.selectedPrivacyProfileID, "everyday");
    EXPECT_EQ(settings.saveFailure(), std::string(SettingsStore::refusal));
}

TEST(SettingsStore, KeepsWhatTheFileHoldsWhenItRefusesAChange) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "defaults.json";
    UserDefaults defaults(file);
    SettingsStore settings(defaults);
    settings.appearance.set(AppearanceMode::light);
    const auto before = settings.profileSnapshot("", "");
    const auto selected = *settings.selectedPrivacyProfileID;
    Files::remove(file);
    Files::createDirectory(file);

    EXPECT_FALSE(settings.appearance.set(AppearanceMode::dark));
    EXPECT_EQ(*settings.appearance, AppearanceMode::light);
    EXPECT_FALSE(settings.blockTrackers.set(false));
    EXPECT_TRUE(*settings.blockTrackers);
    // A preset is kept whole or not at all.
    ASSERT_NE(PrivacyProfile::fortress().controls, before.controls);
    settings.applyPrivacyProfile(PrivacyProfile::fortress());
    EXPECT_EQ(settings.profileSnapshot("", ""), before);
    EXPECT_EQ(*settings.selectedPrivacyProfileID, selected);
    EXPECT_EQ(settings.saveFailure(), std::string(SettingsStore::refusal));

    Files::remove(file);
    EXPECT_TRUE(settings.appearance.set(AppearanceMode::dark));
    EXPECT_EQ(settings.saveFailure(), std::nullopt);
    UserDefaults reread(file);
    EXPECT_EQ(SettingsStore(reread).profileSnapshot("", ""), before);
}

TEST(SettingsStore, NotifiesOnlyOfChanges) {
    UserDefaults defaults;
    defaults.set("hwkx.unrelated", true);
    SettingsStore settings(defaults);
    int runs = 0;
    const auto watcher = effect([&] {
        settings.blockAds.get();
        ++runs;
    });
    settings.blockAds.set(true);
    flushEffects();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(defaults.get<bool>("hwkx.ads"), true);
    settings.blockAds.set(false);
    flushEffects();
    EXPECT_EQ(runs, 2);
}

TEST(SettingsStore, AppliesAndKeepsPresets) {
    const TemporaryDirectory folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    SettingsStore settings(defaults);
    int restarts = 0;
    const auto restart = settings.privacySessionRestarts.connect([&] { ++restarts; });

    settings.applyPrivacyProfile(PrivacyProfile::fortress());
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(*settings.blockAllScripts);
    EXPECT_EQ(settings.activePrivacyProfileName(), "Fortress Mode");
    settings.blockPopups.set(false);
    EXPECT_EQ(settings.activePrivacyProfileName(), "Custom Mode · Modified");

    auto mine = settings.profileSnapshot("mine", "  Mine  ");
    settings.saveCustomPrivacyProfile(mine);
    settings.saveCustomPrivacyProfile(settings.profileSnapshot("blank", " \n "));
    settings.saveCustomPrivacyProfile(settings.profileSnapshot("ghost", "Not a built-in"));
    mine.controls["blockAds"] = false;
    settings.saveCustomPrivacyProfile(mine);
    UserDefaults reread(folder.path() / "defaults.json");
    const SettingsStore later(reread);
    ASSERT_EQ(later.customPrivacyProfiles->size(), 1);
    EXPECT_EQ(later.customPrivacyProfiles->front().name, "Mine");
    EXPECT_FALSE(later.customPrivacyProfiles->front().controls.at("blockAds"));
    EXPECT_EQ(*later.selectedPrivacyProfileID, "fortress");
}

} // namespace
} // namespace Harnwick
