#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Features/Lifecycle/PerformanceBudgetService.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

struct LaunchCase {
    const char* name;
    bool marked;
    std::size_t restoredPublicTabs;
    bool announces;
};

class CrashRecoveryLaunch : public testing::TestWithParam<LaunchCase> {};

TEST_P(CrashRecoveryLaunch, AnnouncesOnlyAnExitWhileInUseThatLeftTabs) {
    const TemporaryDirectory folder;
    const auto marker = folder.path() / "in-use";
    if (GetParam().marked)
        Files::write(marker, "");
    CrashRecoveryService service(marker);
    service.noteLaunch(GetParam().restoredPublicTabs);

    EXPECT_EQ(service.restoreIfNeeded(), GetParam().announces);
    EXPECT_FALSE(service.restoreIfNeeded());
    EXPECT_TRUE(Files::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(, CrashRecoveryLaunch,
                         testing::Values(LaunchCase{"FirstRunOrCleanExit", false, 3, false},
                                         LaunchCase{"CrashWithTabs", true, 1, true},
                                         LaunchCase{"CrashWithoutPublicTabs", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashRecovery, MarkerFollowsUseAndLeaving) {
    const TemporaryDirectory folder;
    const auto marker = folder.path() / "in-use";
    CrashRecoveryService service(marker);
    service.noteLaunch(1);
    service.markCleanBackground();
    EXPECT_FALSE(Files::exists(marker));
    service.markActive();
    EXPECT_TRUE(Files::exists(marker));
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
