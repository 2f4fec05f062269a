#pragma once

#include "Platform/Device/Device.h"

namespace Harnwick {

class SettingsStore;

/// The notice that heat or a low battery has sent the assistant to a lighter model.
class ThermalAIPauseService {
public:
    explicit ThermalAIPauseService(const SettingsStore& settings) : settings_(settings) {}

    /// Looks at the device at each call; only the setting in it is observable.
    std::optional<std::string> reason() const { return reason(Device::thermalState(), Device::battery()); }
    std::optional<std::string> reason(Device::ThermalState, std::optional<Device::Battery>) const;
    bool isPaused() const { return reason().has_value(); }

private:
    const SettingsStore& settings_;
};

} // namespace Harnwick
