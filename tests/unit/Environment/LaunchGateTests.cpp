#include "Core/Persistence/AppDirectories.h"
#include "Environment/LaunchGate.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(LaunchGate, WindowsShareOneStoreThatCannotBeResetUnderThem) {
    UserDefaults defaults;
    ProcessStore process(defaults);
    auto running = std::make_unique<LaunchGate>(process);
    running->boot();
    ASSERT_TRUE(running->environment());
    EXPECT_EQ(AppEnvironment(process).container, running->environment()->container);

    LaunchGate other(process);
    other.resetStore();
    EXPECT_TRUE(other.launchError());
    EXPECT_FALSE(other.didResetStore());
    EXPECT_TRUE(Files::exists(AppDirectories::storeFile()));

    running.reset();
    other.resetStore();
    EXPECT_TRUE(other.didResetStore());
    EXPECT_TRUE(other.environment());
    EXPECT_FALSE(other.launchError());
}

} // namespace
} // namespace Harnwick
