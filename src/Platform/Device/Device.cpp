#include "Platform/Device/Device.h"

#include "Platform/Async/Background.h"
#include "Platform/Async/MainLoop.h"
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
#include <cmath>
#include <mutex>
#include <thread>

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

using VariantHandle = Handle<GVariant, g_variant_unref>;

constexpr Duration readingInterval = 5s;

/// What UPower says of the batteries as one, or nothing while it does not run. Its numbers are those of its
/// interface: a device of type 2 is a battery, and states 2 and 6 are those of discharging.
std::optional<std::optional<Battery>> batteryOfUPower(GDBusProxy* display) {
    if (!display || !Handle<char, g_free>(g_dbus_proxy_get_name_owner(display)))
        return std::nullopt;
    const auto property = [display](const char* name, const GVariantType* type) {
        VariantHandle value(g_dbus_proxy_get_cached_property(display, name));
        return value && g_variant_is_of_type(value.get(), type) ? std::move(value) : VariantHandle();
    };
    const auto isPresent = property("IsPresent", G_VARIANT_TYPE_BOOLEAN);
    const auto type = property("Type", G_VARIANT_TYPE_UINT32);
    const auto percentage = property("Percentage", G_VARIANT_TYPE_DOUBLE);
    const auto state = property("State", G_VARIANT_TYPE_UINT32);
    if (!isPresent || !type || !percentage || !g_variant_get_boolean(isPresent.get()) ||
        g_variant_get_uint32(type.get()) != 2)
        return std::optional<Battery>();
    const auto stateNumber = state ? g_variant_get_uint32(state.get()) : 0;
    return Battery{.level = static_cast<float>(std::clamp(g_variant_get_double(percentage.get()) / 100, 0.0, 1.0)),
                   .isOnExternalPower = stateNumber != 2 && stateNumber != 6};
}

/// Keeps `Conditions` up to date. It lasts as long as the process.
class ConditionsWatch {
public:
    ConditionsWatch() {
        conditions.thermalState.set(thermalState());
        conditions.battery.set(battery());
        g_dbus_proxy_new_for_bus(G_BUS_TYPE_SYSTEM, G_DBUS_PROXY_FLAGS_NONE, nullptr, "org.freedesktop.UPower",
                                 "/org/freedesktop/UPower/devices/DisplayDevice", "org.freedesktop.UPower.Device",
                                 nullptr, &ConditionsWatch::didConnect, this);
        readings_ = Timer::repeating(readingInterval, [this] { read(); });
    }

    Conditions conditions;

private:
    static void didConnect(GObject*, GAsyncResult* result, gpointer data) {
        auto& watch = *static_cast<ConditionsWatch*>(data);
        // Without a system bus, the power supplies tell.
        watch.display_ = adopt(g_dbus_proxy_new_for_bus_finish(result, nullptr));
        if (!watch.display_)
            return;
        const auto update = [&watch] {
            if (const auto battery = batteryOfUPower(watch.display_.get()))
                watch.conditions.battery.set(*battery);
        };
        connect(watch.display_.get(), "g-properties-changed", [update](GVariant*, GStrv) { update(); });
        connect(watch.display_.get(), "notify::g-name-owner", [update](GParamSpec*) { update(); });
        update();
    }

    void read() {
        if (std::exchange(isReading_, true))
            return;
        const bool readsSupplies = !batteryOfUPower(display_.get());
        WorkQueue::shared().post([this, readsSupplies] {
            const auto thermal = thermalState();
            const auto supplies = readsSupplies ? battery() : std::nullopt;
            MainLoop::post([this, thermal, supplies, readsSupplies] {
                isReading_ = false;
                conditions.thermalState.set(thermal);
                // UPower may have come meanwhile, and then its word counts.
                if (readsSupplies && !batteryOfUPower(display_.get()))
                    conditions.battery.set(supplies);
            });
        });
    }

    GRef<GDBusProxy> display_;
    Subscription readings_;
    bool isReading_ = false;
};

} // namespace

const Conditions& Conditions::current() {
    static auto* const watch = new ConditionsWatch();
    return watch->conditions;
}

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

ProcessorTimes processorTimes(const Path& statistics) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        CPU_ZERO(&allowed);
    static const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    ProcessorTimes times;
    // "cpuN user nice system idle iowait irq softirq steal …", in ticks.
    const auto text = Files::tryRead(statistics).value_or("");
    for (const auto line : Text::lines(text)) {
        const auto fields = Text::words(line);
        if (fields.size() < 9 || !fields[0].starts_with("cpu") || fields[0].size() == 3)
            continue;
        const auto number = Text::toInteger(fields[0].substr(3));
        if (!number || *number < 0 || *number >= CPU_SETSIZE || !CPU_ISSET(static_cast<int>(*number), &allowed))
            continue;
        std::array<double, 9> ticks{};
        for (std::size_t index = 1; index < ticks.size(); ++index)
            ticks[index] = static_cast<double>(Text::toInteger(fields[index]).value_or(0));
        const double idle = ticks[4] + ticks[5];
        const double busy = ticks[1] + ticks[2] + ticks[3] + ticks[6] + ticks[7] + ticks[8];
        times.busy += busy / tick;
        times.total += (busy + idle) / tick;
    }
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    times.own = static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    times.at = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return times;
}

int freeProcessorsBetween(const ProcessorTimes& before, const ProcessorTimes& after, int count) {
    const double total = after.total - before.total;
    const double elapsed = after.at - before.at;
    if (count <= 1 || total <= 0 || elapsed <= 0)
        return std::max(count, 1);
    const double busy = std::clamp((after.busy - before.busy) / total, 0.0, 1.0) * count;
    const double own = std::max(after.own - before.own, 0.0) / elapsed;
    const double others = std::max(busy - own, 0.0);
    return std::clamp(static_cast<int>(std::lround(count - others)), 1, count);
}

int freeProcessors() {
    using namespace std::chrono_literals;
    // Shorter readings say more of chance than of load.
    constexpr double shortest = 0.05;
    constexpr double longest = 5;
    static std::mutex guard;
    static std::optional<ProcessorTimes> last;
    static int estimate = 1;
    const std::scoped_lock lock(guard);
    auto now = processorTimes();
    if (!last || now.at - last->at > longest) {
        last = now;
        std::this_thread::sleep_for(std::chrono::duration<double>(shortest));
        now = processorTimes();
    } else if (now.at - last->at < shortest) {
        return estimate;
    }
    estimate = freeProcessorsBetween(*last, now, processorCount());
    last = now;
    return estimate;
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
