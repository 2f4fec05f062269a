#include "Features/Privacy/InjectionLogStore.h"

#include "Core/Persistence/RecordStore.h"
#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

constexpr auto injectionAction = "prompt_injection";

} // namespace

void InjectionLogStore::record(const std::vector<std::string>& matches, const std::optional<URL>& url) {
    if (matches.empty())
        return;
    try {
        const std::string detail = Text::join(matches, ", ") + " @ " + (url ? url->string() : "unknown");
        store_.table<AgentAuditEvent>().insert({.action = injectionAction, .detail = detail, .allowed = false});
    } catch (const DatabaseError&) {
        AppLog::privacy.failure("injectionRecord");
    }
}

std::vector<AgentAuditEvent> InjectionLogStore::recent(std::size_t limit) const {
    return store_.table<AgentAuditEvent>()
        .where(&AgentAuditEvent::action, injectionAction)
        .newestFirst(&AgentAuditEvent::createdAt)
        .limit(limit)
        .all();
}

} // namespace Harnwick
