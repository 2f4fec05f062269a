#pragma once

#include "Platform/Base/UUID.h"
#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The steps of one run, under the message that carried its goal; for the running task also what it does, Stop and
/// the approval it waits for.
UI::View AgentActivityView(AppEnvironment&, UUID runID);
/// The action the running task waits to be allowed.
UI::View AgentApprovalCard(AppEnvironment&);
/// Above the page: the running or last task, its progress and Stop; its approval while the assistant is closed.
UI::View AgentTaskDock(AppEnvironment&);

} // namespace Harnwick

namespace Harnwick {

/// The agent's tasks from its activity log, newest first, with "Clear log".
UI::View AgentTimelineList(AppEnvironment&);
/// Over the window's content while `showAgentTimeline`.
UI::View AgentTimelinePanel(AppEnvironment&);
/// Settings, "Agent Log".
UI::View AgentAuditLogView(AppEnvironment&);
/// Settings, "Agent": the sites a task may reach, the injection freeze, and one tool run by hand.
UI::View AgentWorkbenchView(AppEnvironment&);
/// Settings, "Form Assistant": the fields of the selected page, filled one at a time after a confirmation.
UI::View FormAssistantView(AppEnvironment&);

} // namespace Harnwick
