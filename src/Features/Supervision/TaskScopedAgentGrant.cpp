#include "Features/Supervision/TaskScopedAgentGrant.h"

namespace Harnwick {

void TaskScopedAgentGrant::beginTask(std::optional<UUID> tab) {
    taskID.set(UUID::generate());
    expiresAt.set(std::nullopt);
    tabID.set(tab);
}

void TaskScopedAgentGrant::allow(const UUID& task, std::optional<UUID> tab) {
    taskID.set(task);
    tabID.set(tab);
    expiresAt.set(clock_() + lifetime);
}

bool TaskScopedAgentGrant::isAllowed(const UUID& task) {
    const auto expiry = expiresAt.get();
    if (!expiry)
        return false;
    if (*expiry <= clock_()) {
        expiresAt.set(std::nullopt);
        return false;
    }
    return taskID.get() == task;
}

void TaskScopedAgentGrant::noteTabClosed(const UUID& tab) {
    if (tabID.get() == tab)
        expiresAt.set(std::nullopt);
}

} // namespace Harnwick
