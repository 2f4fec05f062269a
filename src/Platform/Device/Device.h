#pragma once

#include "Platform/Base/Subscription.h"
#include "Platform/Observation/Observable.h"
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

/// What the processors that this process may run on had done by a moment, summed over them, and what this process's
/// own threads had run, in seconds.
struct ProcessorTimes {
    double busy = 0;
    double total = 0;
    double own = 0;
    /// On the monotonic clock.
    double at = 0;
};
ProcessorTimes processorTimes(const Path& statistics = "/proc/stat");
/// How many of the `count` processors were free for this process between two readings: those that stood idle and
/// those that its own threads kept busy. At least one.
int freeProcessorsBetween(const ProcessorTimes& before, const ProcessorTimes& after, int count);
/// About how many processors this process can have now without taking them from other programs, from the last
/// moments. A call after a while without one waits 50 ms to measure. Safe on any thread; not on the main thread.
int freeProcessors();

struct Battery {
    /// From 0 to 1.
    float level = 1;
    bool isOnExternalPower = true;

    bool operator==(const Battery&) const = default;
};

/// None on a computer without one; those of mice and headsets do not count.
std::optional<Battery> battery(const Path& powerSupplies = "/sys/class/power_supply");
bool isInLowPowerMode();

enum class ThermalState { nominal, fair, serious, critical };

/// That of the hottest zone, by its own trip points.
ThermalState thermalState(const Path& zones = "/sys/class/thermal");

/// Calls `warn` on the main thread when the system runs short of memory.
Subscription onMemoryWarning(std::function<void()> warn);

/// How the computer is doing, kept up to date on the main thread for whoever reads it. The thermal zones have no
/// signal, so they are read every few seconds, off the main thread. The battery is UPower's while it runs on the
/// system bus, and else that of the power supplies, read with the zones.
struct Conditions {
    Observable<ThermalState> thermalState;
    Observable<std::optional<Battery>> battery;

    /// The process's own; the first call reads the computer and starts following it.
    static const Conditions& current();
};

} // namespace Harnwick::Device
