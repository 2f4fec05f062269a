#pragma once

#include "Core/Settings/SettingChoices.h"
#include "Features/AI/GenerationRequest.h"
#include "Platform/Device/Device.h"

namespace Harnwick {

struct RouterInputs {
    AIPerformanceMode performanceMode = AIPerformanceMode::balanced;
    Device::ThermalState thermal = Device::ThermalState::nominal;
    float batteryLevel = 1;
    bool isCharging = true;
    bool pauseUnder20 = true;
    bool heavyOnlyCharging = false;
    std::optional<std::string> defaultModelID;
    std::optional<std::string> lightweightModelID;
    std::optional<std::string> reasoningModelID;
    std::optional<std::string> embeddingModelID;
};

struct RouteDecision {
    std::string providerID;
    /// For the user.
    std::string reason;

    bool operator==(const RouteDecision&) const = default;
};

namespace LocalModelRouter {

/// Which of the models on this device should answer. `installedIDs` are those that also fit in memory.
RouteDecision route(AITaskKind task, std::int64_t estimatedTokens, const RouterInputs& inputs,
                    const std::vector<std::string>& installedIDs);

} // namespace LocalModelRouter

} // namespace Harnwick
