#include "Features/Supervision/AgentAuditService.h"

#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <map>

namespace Harnwick {
namespace {

constexpr std::size_t rowsLookedAt = 1'000;

std::optional<AgentAuditService::Marker> markerOf(std::string_view action) {
    using enum AgentAuditService::Marker;
    for (const auto marker : {started, finished, stopped, budget, failed, interrupted}) {
        if (AgentAuditService::actionOf(marker) == action)
            return marker;
    }
    return std::nullopt;
}

std::string stateOf(std::optional<AgentAuditService::Marker> end) {
    using enum AgentAuditService::Marker;
    if (!end)
        return "Running";
    switch (*end) {
    case finished: return "Finished";
    case stopped: return "Stopped";
    case budget: return "Out of steps";
    case failed: return "Failed";
    case interrupted: return "Interrupted";
    case started: break;
    }
    return "Running";
}

} // namespace

std::string AgentAuditService::actionOf(Marker marker) {
    switch (marker) {
    case Marker::started: return "task.started";
    case Marker::finished: return "task.finished";
    case Marker::stopped: return "task.stopped";
    case Marker::budget: return "task.budget";
    case Marker::failed: return "task.failed";
    case Marker::interrupted: break;
    }
    return "task.interrupted";
}

void AgentAuditService::record(std::string action, std::string detail, bool allowed,
                               const std::optional<TaskContext>& context, std::optional<std::string> outcome,
                               std::optional<bool> succeeded) {
    if (!*settings_.agentAuditLogEnabled)
        return;
    AgentTaskEvent event{.action = std::move(action), .allowed = allowed, .succeeded = succeeded};
    if (context) {
        event.taskID = context->taskID;
        event.source = context->source;
        event.isPrivate = context->isPrivate;
        if (!context->isPrivate) {
            event.detail = std::move(detail);
            event.outcome = std::move(outcome);
            event.goal = context->goal;
            event.tabTitle = context->tabTitle;
            event.tabURL = context->tabURL;
        }
    } else {
        event.detail = std::move(detail);
        event.outcome = std::move(outcome);
    }
    store_.table<AgentTaskEvent>().insert(std::move(event));
}

std::vector<AgentTaskEvent> AgentAuditService::events(std::size_t limit) const {
    return store_.table<AgentTaskEvent>().newestFirst(&AgentTaskEvent::createdAt).limit(limit).all();
}

std::vector<AgentAuditService::TimelineTask> AgentAuditService::tasks(std::size_t limit) const {
    auto rows = events(rowsLookedAt);
    std::ranges::reverse(rows);
    std::map<UUID, TimelineTask> byID;
    std::vector<UUID> order;
    std::map<UUID, std::optional<Marker>> ends;
    for (auto& row : rows) {
        if (!row.taskID)
            continue;
        const auto& id = *row.taskID;
        auto [found, isNew] = byID.try_emplace(id);
        auto& task = found->second;
        if (isNew) {
            task.taskID = id;
            task.startedAt = row.createdAt;
            order.push_back(id);
        }
        task.isPrivate = task.isPrivate || row.isPrivate.value_or(false);
        const auto marker = markerOf(row.action);
        if (marker == Marker::started) {
            task.title = row.goal.value_or("");
            task.startedAt = row.createdAt;
        } else if (marker) {
            ends[id] = marker;
        } else {
            if (!row.allowed)
                ++task.blockedSteps;
            task.steps.push_back(std::move(row));
        }
    }
    std::vector<TimelineTask> result;
    for (auto id = order.rbegin(); id != order.rend() && result.size() < limit; ++id) {
        auto& task = byID.at(*id);
        if (task.isPrivate || task.title.empty())
            task.title = task.isPrivate ? tr("Private task") : tr("Task");
        task.state = stateOf(ends[*id]);
        result.push_back(std::move(task));
    }
    return result;
}

void AgentAuditService::clear() {
    store_.table<AgentTaskEvent>().removeAll();
}

std::string AgentAuditService::interruptedDetail(std::size_t toolCalls) {
    return "Harnwick quit before this task finished; " + std::to_string(toolCalls) + " tool call" +
           (toolCalls == 1 ? "" : "s") + " had run.";
}

std::size_t AgentAuditService::closeInterruptedTasks() {
    if (!*settings_.agentAuditLogEnabled)
        return 0;
    const auto rows = events(rowsLookedAt);
    std::map<UUID, std::size_t> rowCounts;
    std::map<UUID, bool> ended;
    for (const auto& row : rows) {
        if (!row.taskID)
            continue;
        ++rowCounts[*row.taskID];
        const auto marker = markerOf(row.action);
        if (marker && marker != Marker::started)
            ended[*row.taskID] = true;
    }
    std::size_t closed = 0;
    std::map<UUID, bool> seen;
    for (const auto& start : rows) {
        if (start.action != actionOf(Marker::started) || !start.taskID || std::exchange(seen[*start.taskID], true) ||
            ended[*start.taskID])
            continue;
        const auto detail = interruptedDetail(rowCounts[*start.taskID] - 1);
        record(actionOf(Marker::interrupted), detail, true,
               TaskContext{.taskID = start.taskID,
                           .goal = start.goal,
                           .source = start.source.value_or("agent"),
                           .tabTitle = start.tabTitle,
                           .tabURL = start.tabURL,
                           .isPrivate = start.isPrivate.value_or(false)});
        ++closed;
    }
    return closed;
}

} // namespace Harnwick
