#include "Features/Agent/AgentExecutionService.h"

#include "Core/Utilities/AppLog.h"
#include "Features/Agent/BrowserAgent.h"
#include "Features/Agent/ToolRegistry.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

Task<std::pair<std::string, bool>>
AgentExecutionService::executeReportingOutcome(ActionPreview preview, bool allowed,
                                               AgentAuditService::TaskContext context) {
    std::string output;
    bool succeeded = false;
    if (allowed) {
        output = co_await agent_.executeIfAllowed(preview, true);
        succeeded = !agent_.lastExecutionFailed;
    } else {
        const auto text = preview.action + " " + preview.arguments.significantText();
        output = ToolRegistry::containsSensitiveName(text) && grantInForce_()
                     ? "Submit, purchase, and account actions still need a one-off confirmation."
                     : "Cancelled by user.";
    }
    try {
        audit_.record(preview.action, preview.dataInvolved, allowed, context, std::string(Text::prefix(output, 200)),
                      succeeded);
    } catch (const std::exception&) {
        AppLog::persistence.failure("agentAuditRecord");
    }
    co_return std::pair(std::move(output), succeeded);
}

} // namespace Harnwick
