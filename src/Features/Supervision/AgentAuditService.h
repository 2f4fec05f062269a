#pragma once

#include "Core/Persistence/Records.h"

#include <optional>
#include <string>
#include <vector>

namespace Harnwick {

class RecordStore;
class SettingsStore;

/// The agent's activity log: one row for each action, grouped into tasks by their lifecycle markers.
class AgentAuditService {
public:
    struct TaskContext {
        std::optional<UUID> taskID;
        std::optional<std::string> goal;
        std::string source;
        std::optional<std::string> tabTitle;
        std::optional<std::string> tabURL;
        bool isPrivate = false;

        /// A call made by hand on the Agent screen; private in a private window.
        static TaskContext workbench(bool isPrivate = false) { return {.source = "workbench", .isPrivate = isPrivate}; }
    };

    enum class Marker { started, finished, stopped, budget, failed, interrupted };

    /// One task of the timeline, built from its rows.
    struct TimelineTask {
        UUID taskID;
        /// The goal, or "Private task".
        std::string title;
        /// "Running", "Finished", "Stopped", "Out of steps", "Failed" or "Interrupted".
        std::string state;
        Date startedAt;
        /// The task's rows other than its markers, oldest first.
        std::vector<AgentTaskEvent> steps;
        std::size_t blockedSteps = 0;
        bool isPrivate = false;

        bool operator==(const TimelineTask&) const = default;
    };

    AgentAuditService(RecordStore& store, const SettingsStore& settings) : store_(store), settings_(settings) {}

    /// Writes nothing while the log is off. A private context keeps only the action, the decision, the task, the
    /// success, the source and that it was private. Throws the store's error.
    void record(std::string action, std::string detail, bool allowed, const std::optional<TaskContext>& context = {},
                std::optional<std::string> outcome = {}, std::optional<bool> succeeded = {});

    /// Newest first. Observable.
    std::vector<AgentTaskEvent> events(std::size_t limit) const;
    /// Newest first, from the newest 1,000 rows.
    std::vector<TimelineTask> tasks(std::size_t limit) const;
    /// Removes every task row; the injection rows stay.
    void clear();
    /// Ends with "task.interrupted" each task that a start left without an end. Returns how many.
    std::size_t closeInterruptedTasks();

    static std::string actionOf(Marker marker);
    /// "Harnwick quit before this task finished; 2 tool calls had run."
    static std::string interruptedDetail(std::size_t toolCalls);

private:
    RecordStore& store_;
    const SettingsStore& settings_;
};

} // namespace Harnwick
