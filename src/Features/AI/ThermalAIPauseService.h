#pragma once

#include "Platform/Device/Device.h"

namespace Harnwick {

class SettingsStore;

/// The notice that heat or a low battery has sent the assistant to a lighter model.
class ThermalAIPauseService {
public:
    explicit ThermalAIPauseService(const SettingsStore& settings) : settings_(settings) {}

    /// Follows the device and the setting: a view that shows it changes with them.
    std::optional<std::string> reason() const {
        const auto& device = Device::Conditions::current();
        return reason(*device.thermalState, *device.battery);
    }
    std::optional<std::string> reason(Device::ThermalState, std::optional<Device::Battery>) const;
    bool isPaused() const { return reason().has_value(); }

private:
    const SettingsStore& settings_;
};

} // namespace Harnwick
