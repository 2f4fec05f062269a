#include "Platform/Device/Device.h"
#include "Platform/Device/Subprocess.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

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
