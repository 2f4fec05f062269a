#include "Features/AI/LocalModelRouter.h"

#include "Features/AI/Providers/MockLLMProvider.h"
#include "Platform/Base/Containers.h"

namespace Harnwick::LocalModelRouter {

RouteDecision route(AITaskKind task, std::int64_t estimatedTokens, const RouterInputs& inputs,
                    const std::vector<std::string>& installedIDs) {
    using Choice = std::optional<std::string>;
    const auto installedOr = [&](const Choice& id, std::string other) {
        return id && contains(installedIDs, *id) ? *id : other;
    };
    const auto chosenOr = [&](const Choice& id, std::string other) {
        return id == MockLLMProvider::id ? *id : installedOr(id, std::move(other));
    };
    const auto any = installedIDs.empty() ? std::string(MockLLMProvider::id) : installedIDs.front();
    const auto standard = chosenOr(inputs.defaultModelID, chosenOr(inputs.lightweightModelID, any));
    const auto lightweight = installedOr(inputs.lightweightModelID, chosenOr(inputs.defaultModelID, any));
    const auto reasoning = installedOr(inputs.reasoningModelID, standard);
    const bool isHeavy = task == AITaskKind::compare || task == AITaskKind::research;

    if (inputs.thermal >= Device::ThermalState::serious)
        return {lightweight, "Device is hot — using the lightest available model."};
    if (inputs.pauseUnder20 && inputs.batteryLevel < 0.2f && !inputs.isCharging)
        return {lightweight, "Battery is under 20% — using a lightweight model."};
    if (inputs.heavyOnlyCharging && isHeavy && !inputs.isCharging)
        return {lightweight, "Heavy tasks wait for charging in your settings."};
    if (inputs.performanceMode == AIPerformanceMode::batterySaver)
        return {lightweight, "Battery Saver"};
    if (inputs.performanceMode == AIPerformanceMode::maximumIntelligence)
        return {reasoning, "Maximum Intelligence"};
    if (task == AITaskKind::classify)
        return {lightweight, "Simple classification"};
    if (task == AITaskKind::embed)
        return {inputs.embeddingModelID.value_or("nl.embedding"), "Embeddings"};
    if (isHeavy)
        return {reasoning, "Multi-source analysis"};
    if (estimatedTokens > 6000)
        return {reasoning, "Long context"};
    return {standard, "Balanced"};
}

} // namespace Harnwick::LocalModelRouter
