#include "Core/Persistence/AppDirectories.h"
#include "Environment/LaunchGate.h"
#include "Platform/Database/Database.h"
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

TEST(LaunchGate, OffersAResetOnlyForADamagedStore) {
    const auto damaged = [] { Files::write(AppDirectories::storeFile(), std::string(4096, 'x')); };
    const auto ofANewerVersion = [] { Database(AppDirectories::storeFile()).execute("PRAGMA user_version = 9999"); };
    for (const auto& [make, isOffered] :
         {std::pair{std::function<void()>(damaged), true}, std::pair{std::function<void()>(ofANewerVersion), false}}) {
        AppDirectories::prepare();
        for (const auto& file : Files::list(AppDirectories::store()))
            Files::remove(file);
        make();
        const auto held = Files::read(AppDirectories::storeFile());
        UserDefaults defaults;
        ProcessStore process(defaults);
        LaunchGate gate(process);
        gate.boot();
        ASSERT_TRUE(gate.launchError());
        EXPECT_EQ(gate.canResetStore(), isOffered) << *gate.launchError();

        gate.resetStore();
        EXPECT_EQ(gate.didResetStore(), isOffered);
        EXPECT_EQ(bool(gate.environment()), isOffered);
        // What was not offered leaves the store as it was.
        if (!isOffered)
            EXPECT_EQ(Files::read(AppDirectories::storeFile()), held);
    }
}

} // namespace
} // namespace Harnwick
