#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/UUID.h"
#include "Platform/Observation/Observable.h"

#include <functional>
#include <optional>

namespace Harnwick {

/// "Allow for this task": the user's allowance of further such actions within one task, for ten minutes.
class TaskScopedAgentGrant {
public:
    static constexpr auto lifetime = std::chrono::seconds(600);

    explicit TaskScopedAgentGrant(std::function<Date()> clock = Date::now) : clock_(std::move(clock)) {}

    Observable<std::optional<UUID>> taskID;
    Observable<std::optional<Date>> expiresAt;
    Observable<std::optional<UUID>> tabID;

    /// A fresh task on `tab`, with no allowance.
    void beginTask(std::optional<UUID> tab);
    /// An allowance for the task until ten minutes from now.
    void allow(const UUID& task, std::optional<UUID> tab);
    /// Only for the very task that was allowed, and before the expiry, which it clears once passed.
    bool isAllowed(const UUID& task);
    /// Closing the grant's tab ends the allowance.
    void noteTabClosed(const UUID& tab);

private:
    std::function<Date()> clock_;
};

} // namespace Harnwick
