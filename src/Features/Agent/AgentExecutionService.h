#pragma once

#include "Features/Supervision/AgentAuditService.h"
#include "Features/ToolCalling/ActionPreview.h"
#include "Platform/Async/Task.h"

#include <functional>
#include <string>
#include <utility>

namespace Harnwick {

class BrowserAgent;

/// Carries out a proposed call, or refuses it, and writes one row of the activity log either way.
class AgentExecutionService {
public:
    /// `grantInForce` tells whether the running task holds an allowance.
    AgentExecutionService(BrowserAgent& agent, AgentAuditService& audit, std::function<bool()> grantInForce)
        : agent_(agent), audit_(audit), grantInForce_(std::move(grantInForce)) {}

    /// The output for the model and whether the tool succeeded. A failed write of the log never replaces it.
    Task<std::pair<std::string, bool>> executeReportingOutcome(ActionPreview preview, bool allowed,
                                                               AgentAuditService::TaskContext context);

private:
    BrowserAgent& agent_;
    AgentAuditService& audit_;
    std::function<bool()> grantInForce_;
};

} // namespace Harnwick
