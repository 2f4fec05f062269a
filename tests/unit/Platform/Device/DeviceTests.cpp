#include "Platform/Device/Device.h"
#include "Platform/Device/Subprocess.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <sched.h>
#include <unistd.h>

#include <map>

namespace Harnwick {
namespace {

void writeAttributes(const Path& folder, const std::map<std::string, std::string>& attributes) {
    Files::createDirectory(folder);
    for (const auto& [name, value] : attributes)
        Files::write(folder / name, value + "\n");
}

TEST(Device, AMouseIsNoBattery) {
    const TemporaryDirectory supplies;
    writeAttributes(supplies.path() / "mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});
    EXPECT_FALSE(Device::battery(supplies.path()));

    writeAttributes(supplies.path() / "BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "20"}});
    const auto battery = Device::battery(supplies.path()).value();
    EXPECT_EQ(battery.level, 0.2F);
    EXPECT_FALSE(battery.isOnExternalPower);
}

TEST(Device, HeatGoesByTripPoints) {
    using enum Device::ThermalState;
    const TemporaryDirectory zones;
    for (const auto& [temperature, state] :
         {std::pair("60000", nominal), {"75000", fair}, {"85000", serious}, {"100000", critical}}) {
        writeAttributes(zones.path() / "thermal_zone0", {{"temp", temperature},
                                                         {"trip_point_0_type", "active"},
                                                         {"trip_point_0_temp", "50000"},
                                                         {"trip_point_1_type", "passive"},
                                                         {"trip_point_1_temp", "80000"},
                                                         {"trip_point_2_type", "critical"},
                                                         {"trip_point_2_temp", "100000"}});
        EXPECT_EQ(Device::thermalState(zones.path()), state) << temperature;
    }
}

TEST(Device, FreeProcessorsAreTheIdleAndOurOwn) {
    // Four processors over one second: what they were busy with in all, and what of it were this process's threads.
    struct Case {
        double busy;
        double own;
        int free;
    };
    for (const auto& [busy, own, free] : {Case{0, 0, 4}, Case{4, 0, 1}, Case{2, 0, 2}, Case{4, 4, 4}, Case{3, 2, 3},
                                          Case{2.6, 0, 1}, Case{0.3, 0.5, 4}}) {
        const Device::ProcessorTimes before{.busy = 10, .total = 40, .own = 1, .at = 100};
        const Device::ProcessorTimes after{.busy = 10 + busy, .total = 44, .own = 1 + own, .at = 101};
        EXPECT_EQ(Device::freeProcessorsBetween(before, after, 4), free) << busy << " " << own;
    }
    // A reading without time in between says nothing; one processor is always there.
    EXPECT_EQ(Device::freeProcessorsBetween({.at = 1}, {.at = 1}, 4), 4);
    EXPECT_EQ(Device::freeProcessorsBetween({}, {.busy = 1, .total = 1, .at = 1}, 1), 1);
}

TEST(Device, ReadsTheTimesOfTheProcessorsItMayUse) {
    const TemporaryDirectory folder;
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int ours = 0;
    while (!CPU_ISSET(ours, &allowed))
        ++ours;
    // The line of all processors and that of one that is not among ours do not count.
    Files::write(folder.path() / "stat", fmt::format("cpu  900 0 100 9000 0 0 0 0 0 0\n"
                                                     "cpu{} 100 0 100 700 100 0 0 0 0 0\n"
                                                     "cpu{} 5000 0 0 0 0 0 0 0 0 0\n"
                                                     "intr 12345\n",
                                                     ours, CPU_SETSIZE + 1));
    const auto times = Device::processorTimes(folder.path() / "stat");
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    EXPECT_DOUBLE_EQ(times.busy, 200 / tick);
    EXPECT_DOUBLE_EQ(times.total, 1000 / tick);
    EXPECT_GT(times.own, 0);
}

TEST(Subprocess, FeedsAndCollects) {
    const std::string input(1'000'000, 'x');
    const auto result = wait(runProcess("/bin/sh", {"-c", "cat; exit 3"}, input));
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_TRUE(result.output == input);
    EXPECT_THROW(wait(runProcess("/missing", {})), std::runtime_error);
    // What the child needs to end with us.
    const auto parent = wait(runProcess("/bin/sh", {"-c", "printf %s \"$HARNWICK_PARENT_PROCESS\""}));
    EXPECT_EQ(parent.output, std::to_string(getpid()));
}

} // namespace
} // namespace Harnwick
