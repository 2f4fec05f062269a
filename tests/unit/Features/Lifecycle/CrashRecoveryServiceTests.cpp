#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Features/Lifecycle/PerformanceBudgetService.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

struct LaunchCase {
    const char* name;
    JSON marker;
    std::size_t restoredPublicTabs;
    bool announces;
};

class CrashRecoveryLaunch : public testing::TestWithParam<LaunchCase> {};

TEST_P(CrashRecoveryLaunch, AnnouncesOnlyAnExitWhileInUseThatLeftTabs) {
    UserDefaults defaults;
    defaults.set(CrashRecoveryService::cleanKey, GetParam().marker);
    CrashRecoveryService service(defaults);
    service.noteLaunch(GetParam().restoredPublicTabs);

    EXPECT_EQ(service.restoreIfNeeded(), GetParam().announces);
    EXPECT_FALSE(service.restoreIfNeeded());
    EXPECT_EQ(defaults.get<bool>(CrashRecoveryService::cleanKey), false);
}

INSTANTIATE_TEST_SUITE_P(, CrashRecoveryLaunch,
                         testing::Values(LaunchCase{"FirstRun", nullptr, 3, false},
                                         LaunchCase{"CleanExit", true, 3, false},
                                         LaunchCase{"CrashWithTabs", false, 1, true},
                                         LaunchCase{"CrashWithoutPublicTabs", false, 0, false},
                                         LaunchCase{"MarkerOfAnotherType", "false", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashRecovery, MarkerFollowsUseAndLeaving) {
    UserDefaults defaults;
    CrashRecoveryService service(defaults);
    service.noteLaunch(1);
    service.markCleanBackground();
    EXPECT_EQ(defaults.get<bool>(CrashRecoveryService::cleanKey), true);
    service.markActive();
    EXPECT_EQ(defaults.get<bool>(CrashRecoveryService::cleanKey), false);
}

TEST(PerformanceBudget, PressureLowersTheCapsUntilItPasses) {
    PerformanceBudgetService budget;
    EXPECT_EQ(budget.liveWebViewCap(), 6U);
    EXPECT_EQ(budget.generationTokenLimit(10), 64);
    EXPECT_EQ(budget.generationTokenLimit(5000), 2048);

    budget.noteMemoryWarning();
    EXPECT_EQ(budget.liveWebViewCap(), 2U);
    EXPECT_EQ(budget.generationTokenLimit(5000), 384);
    EXPECT_EQ(budget.generationTokenLimit(300), 300);
}

} // namespace
} // namespace Harnwick
