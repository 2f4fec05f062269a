#include "Platform/Device/Device.h"

#include "Platform/GLib/GRef.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace Harnwick::Device {
namespace {

std::string attribute(const Path& file) {
    return std::string(Text::trim(Files::tryRead(file).value_or("")));
}

ThermalState stateOfZone(const Path& zone) {
    constexpr std::int64_t tenDegrees = 10'000;
    const auto temperature = Text::toInteger(attribute(zone / "temp")).value_or(0);
    auto state = ThermalState::nominal;
    for (int trip = 0;; ++trip) {
        const auto type = attribute(zone / fmt::format("trip_point_{}_type", trip));
        if (type.empty())
            return state;
        const auto limit = Text::toInteger(attribute(zone / fmt::format("trip_point_{}_temp", trip))).value_or(0);
        // An "active" point only starts a fan.
        if (limit <= 0 || type == "active")
            continue;
        if (temperature >= limit)
            state = std::max(state, type == "passive" ? ThermalState::serious : ThermalState::critical);
        else if (temperature >= limit - tenDegrees)
            state = std::max(state, type == "passive" ? ThermalState::fair : ThermalState::serious);
    }
}

} // namespace

std::uint64_t physicalMemory() {
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

std::uint64_t availableMemory() {
    static const Regex line(R"(MemAvailable: *(\d+) kB)");
    const auto report = attribute("/proc/meminfo");
    const auto match = line.firstMatch(report);
    return match ? Text::toInteger((*match)[1]).value_or(0) * 1024 : physicalMemory();
}

int processorCount() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

std::optional<Battery> battery(const Path& powerSupplies) {
    float percentSum = 0;
    float count = 0;
    bool isDischarging = false;
    for (const auto& supply : Files::list(powerSupplies)) {
        if (attribute(supply / "type") != "Battery" || attribute(supply / "scope") == "Device")
            continue;
        if (const auto percent = Text::toInteger(attribute(supply / "capacity"))) {
            percentSum += static_cast<float>(*percent);
            ++count;
            isDischarging |= attribute(supply / "status") == "Discharging";
        }
    }
    if (count == 0)
        return std::nullopt;
    return Battery{.level = std::clamp(percentSum / count / 100, 0.0F, 1.0F), .isOnExternalPower = !isDischarging};
}

bool isInLowPowerMode() {
    static auto* const monitor = g_power_profile_monitor_dup_default();
    return g_power_profile_monitor_get_power_saver_enabled(monitor);
}

ThermalState thermalState(const Path& zones) {
    auto state = ThermalState::nominal;
    for (const auto& zone : Files::list(zones)) {
        if (zone.filename().native().starts_with("thermal_zone"))
            state = std::max(state, stateOfZone(zone));
    }
    return state;
}

Subscription onMemoryWarning(std::function<void()> warn) {
    static auto* const monitor = g_memory_monitor_dup_default();
    return subscribe(monitor, "low-memory-warning", [warn = std::move(warn)](GMemoryMonitorWarningLevel) { warn(); });
}

} // namespace Harnwick::Device
