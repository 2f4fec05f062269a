#include "Features/Supervision/AdvancedInjectionDefense.h"

#include "Core/Persistence/RecordStore.h"
#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

void AdvancedInjectionDefense::recordBlocked(const std::vector<std::string>& matches, const std::optional<URL>& url,
                                             bool isPrivate) {
    if (matches.empty())
        return;
    isFrozen.set(true);
    if (isPrivate)
        return;
    try {
        store_.table<AgentAuditEvent>().insert(
            {.action = "blocked_injection",
             .detail = Text::join(matches, ", ") + " @ " + (url ? url->host() : std::string("unknown")),
             .allowed = false});
    } catch (const std::exception&) {
        AppLog::privacy.failure("injectionRecord");
    }
    isFrozen.set(true);
}

} // namespace Harnwick
