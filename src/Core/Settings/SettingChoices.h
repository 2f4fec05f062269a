#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Enumeration.h"

namespace Harnwick {

enum class AIExecutionMode { localOnly, privateNetwork, cloudWithConfirmation };

constexpr auto casesOf(AIExecutionMode) {
    using enum AIExecutionMode;
    return std::to_array<Case<AIExecutionMode>>({
        {localOnly, "localOnly", "Local Only"},
        {privateNetwork, "privateNetwork", "Private Network"},
        {cloudWithConfirmation, "cloudWithConfirmation", "Cloud with Confirmation"},
    });
}

enum class CloudAIPolicy { never, askEveryTime, complexTasks, cloudFirst };

constexpr auto casesOf(CloudAIPolicy) {
    using enum CloudAIPolicy;
    return std::to_array<Case<CloudAIPolicy>>({
        {never, "never", "Never Use Cloud"},
        {askEveryTime, "askEveryTime", "Ask Every Time"},
        {complexTasks, "complexTasks", "Use Cloud for Complex Tasks"},
        {cloudFirst, "cloudFirst", "Cloud First"},
    });
}

/// Which speech model hears spoken input, of the two installed with the program.
enum class SpeechModelChoice { accurate, quick };

constexpr auto casesOf(SpeechModelChoice) {
    using enum SpeechModelChoice;
    return std::to_array<Case<SpeechModelChoice>>({
        {accurate, "accurate", "More Accurate"},
        {quick, "quick", "Quicker"},
    });
}

enum class AIPerformanceMode { batterySaver, balanced, maximumIntelligence };

constexpr auto casesOf(AIPerformanceMode) {
    using enum AIPerformanceMode;
    return std::to_array<Case<AIPerformanceMode>>({
        {batterySaver, "batterySaver", "Battery Saver"},
        {balanced, "balanced", "Balanced"},
        {maximumIntelligence, "maximumIntelligence", "Maximum Intelligence"},
    });
}

enum class AppLockTimeout { immediately = 0, oneMinute = 60, fiveMinutes = 300, fifteenMinutes = 900 };

constexpr auto casesOf(AppLockTimeout) {
    using enum AppLockTimeout;
    return std::to_array<Case<AppLockTimeout>>({
        {immediately, "immediately", "Immediately"},
        {oneMinute, "oneMinute", "After 1 minute"},
        {fiveMinutes, "fiveMinutes", "After 5 minutes"},
        {fifteenMinutes, "fifteenMinutes", "After 15 minutes"},
    });
}

constexpr Duration durationOf(AppLockTimeout timeout) {
    return std::chrono::seconds(static_cast<int>(timeout));
}

/// Each level allows what the lower ones do. It is stored as its number.
enum class AgentPermissionLevel { readOnly = 1, assisted = 2, automation = 3 };

constexpr auto casesOf(AgentPermissionLevel) {
    using enum AgentPermissionLevel;
    return std::to_array<Case<AgentPermissionLevel>>({
        {readOnly, "1", "Level 1 — Read only"},
        {assisted, "2", "Level 2 — Assisted actions"},
        {automation, "3", "Level 3 — User-authorized automation"},
    });
}

/// The sites that an agent's task may reach.
enum class AgentEgressScope { currentSite, currentSiteAndSearch, anywhere };

constexpr auto casesOf(AgentEgressScope) {
    using enum AgentEgressScope;
    return std::to_array<Case<AgentEgressScope>>({
        {currentSite, "currentSite", "This site only"},
        {currentSiteAndSearch, "currentSiteAndSearch", "This site and web search"},
        {anywhere, "anywhere", "Any public website"},
    });
}

} // namespace Harnwick
