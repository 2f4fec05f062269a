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
