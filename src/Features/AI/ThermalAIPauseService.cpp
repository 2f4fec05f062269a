#include "Features/AI/ThermalAIPauseService.h"

#include "Core/Settings/SettingsStore.h"
#include "Platform/Text/Localization.h"

namespace Harnwick {

std::optional<std::string> ThermalAIPauseService::reason(Device::ThermalState thermal,
                                                         std::optional<Device::Battery> battery) const {
    if (thermal >= Device::ThermalState::serious)
        return tr("On-device AI is using a lighter path because the device is hot.");
    if (settings_.pauseAIUnder20Percent.get() && battery && battery->level < 0.2f && !battery->isOnExternalPower)
        return tr("On-device AI is using a lighter path because the battery is under 20%.");
    return std::nullopt;
}

} // namespace Harnwick
