#pragma once

#include "Platform/Base/Subscription.h"
#include "Platform/Storage/File.h"

#include <cstdint>
#include <functional>
#include <optional>

/// What the computer has, and how it is doing now.
namespace Harnwick::Device {

std::uint64_t physicalMemory();
/// What programs can still take without swapping.
std::uint64_t availableMemory();
/// The processors that this process may run on.
int processorCount();

struct Battery {
    /// From 0 to 1.
    float level = 1;
    bool isOnExternalPower = true;
};

/// None on a computer without one; those of mice and headsets do not count.
std::optional<Battery> battery(const Path& powerSupplies = "/sys/class/power_supply");
bool isInLowPowerMode();

enum class ThermalState { nominal, fair, serious, critical };

/// That of the hottest zone, by its own trip points.
ThermalState thermalState(const Path& zones = "/sys/class/thermal");

/// Calls `warn` on the main thread when the system runs short of memory.
Subscription onMemoryWarning(std::function<void()> warn);

} // namespace Harnwick::Device
