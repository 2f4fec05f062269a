#include "Platform/Storage/Directories.h"
#include "Platform/Web/EngineProcesses.h"
#include "support/TestSupport.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>

namespace Harnwick {
namespace {

// In a process of its own, as the engine starts each of its processes with our environment: asking GIO for a
// default, as the engine's network process does first thing on its main thread, registers the socket types.
TEST(EngineProcessesTest, AProcessThatInheritsTheEnvironmentRegistersTheSocketTypesAtItsFirstDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool registeredBefore = g_type_from_name("GInetSocketAddress") != 0;
            EngineProcesses::prepare(Directories::helpers() / "gio-modules");
            g_network_monitor_get_default();
            const bool registeredAfter = g_type_from_name("GInetSocketAddress") != 0 &&
                                         g_type_from_name("GUnixSocketAddress") != 0 &&
                                         g_type_from_name("GProxyAddress") != 0;
            std::exit(!registeredBefore && registeredAfter ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(EngineProcessesTest, TellsWhetherAFolderHoldsAModuleThatGIOLoads) {
    const TemporaryDirectory folder;
    const auto empty = folder.path() / "empty";
    const auto broken = folder.path() / "broken";
    const auto misnamed = folder.path() / "misnamed";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(broken);
    std::filesystem::create_directories(misnamed);
    std::ofstream(broken / "libSocketTypes.so") << "Not a library.";
    std::filesystem::copy_file(Directories::helpers() / "gio-modules/libSocketTypes.so", misnamed / "SocketTypes.so");

    EXPECT_TRUE(EngineProcesses::hasModules(Directories::helpers() / "gio-modules"));
    for (const auto& without :
         {folder.path() / "missing", empty, broken, misnamed, Directories::helpers() / "web-extension"})
        EXPECT_FALSE(EngineProcesses::hasModules(without)) << without;
}

TEST(EngineProcessesTest, KeepsTheFoldersThatTheEnvironmentNamedAlready) {
    g_setenv("GIO_EXTRA_MODULES", "/opt/modules", TRUE);
    EngineProcesses::prepare("/usr/lib/harnwick/gio-modules");
    EXPECT_STREQ(g_getenv("GIO_EXTRA_MODULES"), "/usr/lib/harnwick/gio-modules:/opt/modules");
    g_unsetenv("GIO_EXTRA_MODULES");
}

} // namespace
} // namespace Harnwick
