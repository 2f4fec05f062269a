#include "Core/Settings/SettingsStore.h"
#include "Features/AI/ThermalAIPauseService.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {
namespace {

TEST(ThermalAIPauseService, HeatAlwaysTellsAndTheBatteryOnlyBelowAFifthAwayFromPower) {
    using enum Device::ThermalState;
    constexpr std::string_view hot = "On-device AI is using a lighter path because the device is hot.";
    constexpr std::string_view low = "On-device AI is using a lighter path because the battery is under 20%.";
    struct Case {
        Device::ThermalState thermal;
        std::optional<Device::Battery> battery;
        bool pausesUnder20;
        std::string_view reason;
    };
    const Case cases[] = {
        {serious, Device::Battery{.level = 0.9f, .isOnExternalPower = true}, false, hot},
        {critical, std::nullopt, true, hot},
        {fair, Device::Battery{.level = 0.19f, .isOnExternalPower = false}, true, low},
        {nominal, Device::Battery{.level = 0.2f, .isOnExternalPower = false}, true, ""},
        {nominal, Device::Battery{.level = 0.19f, .isOnExternalPower = true}, true, ""},
        {nominal, Device::Battery{.level = 0.05f, .isOnExternalPower = false}, false, ""},
        {fair, std::nullopt, true, ""},
    };
    for (const auto& [thermal, battery, pausesUnder20, reason] : cases) {
        UserDefaults defaults;
        SettingsStore settings{defaults};
        settings.pauseAIUnder20Percent.set(pausesUnder20);
        const ThermalAIPauseService service(settings);
        EXPECT_EQ(service.reason(thermal, battery).value_or(""), reason)
            << static_cast<int>(thermal) << " " << (battery ? battery->level : -1) << " " << pausesUnder20;
    }
}

} // namespace
} // namespace Harnwick
